/*
 * Hands `body` to a thread that nothing joins; `std::thread` throws when none can start, and
 * `fail` gets the message.
 */
#include "zvk_launcher/app/job.hpp"

#include <system_error>
#include <thread>

#include "zvk_launcher/main.hpp"

namespace zvk_launcher::app {

void run_detached(std::function<void()> body) {
    try {
        std::thread(std::move(body)).detach();
    } catch (const std::system_error&) {
        fail("failed to spawn thread");
    }
}

}  // namespace zvk_launcher::app

/*
 * Takes the same mutex for writing and for copying the stage text, so a reader never sees a
 * half-replaced one.
 */
#include "zvk_launcher/setup/progress.hpp"

namespace zvk_launcher::setup {

void Progress::on(std::string_view text) {
    const std::lock_guard<std::mutex> held(lock);
    stage.assign(text);
}

std::string Progress::stage_text() {
    const std::lock_guard<std::mutex> held(lock);
    return stage;
}

}  // namespace zvk_launcher::setup

#pragma once
// A background job: one detached worker thread that yields a value or an
// error text, and the progress record it shares with the window.
//
// The window's thread starts a job and polls it with `take`, which never
// waits beyond the instant the worker holds the result's lock. The worker
// touches only the progress record, the result slot and the wake-up
// function, which must be safe to call from any thread.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "gui/context.hpp"
#include "zvk_launcher/error.hpp"
#include "zvk_launcher/setup/progress.hpp"

namespace zvk_launcher::app {

// Runs `body` on a new detached thread; a thread that cannot be made ends
// the program with "failed to spawn thread".
void run_detached(std::function<void()> body);

// The bar's text: "{label} {percent}%  {stage}", the percentage of done
// over total rounded half to even (0 when total is 0).
std::string bar_text(setup::Progress& progress, std::string_view label);
// The progress bar over the row's width, filled gold.
void draw_bar(gui::Context& context, setup::Progress& progress, std::string_view label);

template <class T>
class Job {
public:
    using Outcome = Result<T>;
    using Work = std::function<Outcome(setup::Progress&)>;

    // `wake` is called once the result is in (the window's redraw request).
    static Job start(std::function<void()> wake, Work work) {
        Job job;
        run_detached([progress = job.progress_, slot = job.slot_, wake = std::move(wake), work = std::move(work)] {
            std::optional<Outcome> outcome;
            // A work that throws leaves the job unfinished, as if it never ended.
            try {
                outcome.emplace(work(*progress));
            } catch (...) {
            }
            if (outcome) {
                const std::lock_guard<std::mutex> held(slot->lock);
                slot->outcome = std::move(outcome);
            }
            if (wake) wake();
        });
        return job;
    }

    // The same, waking the window's frame loop once the result is in.
    static Job start(const gui::Repainter& window, Work work) {
        return start([window] { window.request_repaint(); }, std::move(work));
    }

    // The result once the work has ended, exactly once; never waits.
    std::optional<Outcome> take() {
        const std::lock_guard<std::mutex> held(slot_->lock);
        return std::exchange(slot_->outcome, std::nullopt);
    }

    const std::shared_ptr<setup::Progress>& progress() const { return progress_; }
    void bar(gui::Context& context, std::string_view label) const { draw_bar(context, *progress_, label); }

private:
    struct Slot {
        std::mutex lock;
        std::optional<Outcome> outcome;
    };
    Job() = default;
    std::shared_ptr<setup::Progress> progress_ = std::make_shared<setup::Progress>();
    std::shared_ptr<Slot> slot_ = std::make_shared<Slot>();
};

}  // namespace zvk_launcher::app

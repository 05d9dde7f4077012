// The memory card's state machine: one state per frame. Operation k owns
// states 3k - 1 (start), 3k (work) and 3k + 1 (report).

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "zvk_vrell/frontend/front_end.hpp"
#include "zvk_vrell/memcard/image.hpp"

namespace zvk_vrell::frontend {

namespace {

using Words = std::array<std::uint32_t, 7>;
// Each frame advances at most one state: memcard_frame splits the state number into an operation
// and a phase, and Machine runs that phase. The work phase can last many frames, with sub as its
// inner step, and polls for the reply to a question instead of blocking. What must survive between
// frames lives in the MemCard, including result, sub, waiting and the buffers. The report phase
// passes result to the state callback and returns to state 1, unless the callback has picked
// another state.
constexpr std::uint32_t kNone = 0xFFFFFFFF;
constexpr Words kRetry{2, kNone, kNone, 0, 2, 0, 0};
constexpr Words kBadSave{17, kNone, kNone, 0, 2, 0, 0};
// Reply 0 selects this value from the answers that question sets up, and reply 1 selects 4.
constexpr std::uint32_t kYes = 3;

// Holds references only, so it can be built anew each frame without losing progress.
struct Machine {
    FrontEnd& fe;
    vm::Vm& vm;
    memcard::MemCard& mc;

    // A failed callback is noted and the machine goes on as if it returned.
    void call(const std::optional<memcard::CardCallback>& cb, std::span<const std::uint32_t> words) {
        // A callback that is unset, or whose layer is gone or inactive, is skipped without a
        // message.
        if (!cb || cb->function == 0 || cb->layer >= fe.layers.size() || !fe.layers[cb->layer].active) return;
        // The layer's address comes first, ahead of the message words: layer 2 is passed as the
        // base plus 128.
        std::vector<std::uint32_t> args{kLayerBase + 64 * static_cast<std::uint32_t>(cb->layer)};
        args.insert(args.end(), words.begin(), words.end());
        if (auto r = fe.call_in_layer(vm, cb->layer, cb->function, args); !r)
            fe.message(fmt::format("memcard callback {:08x}: {}", cb->function, r.error().text()));
    }
    void message(const Words& words) { call(mc.message_callback, words); }
    // `early`: the wait begins before the callback, so a reply given from
    // inside it is taken.
    void question(const Words& words, bool early) {
        mc.answers = {3, 4, 0, 0};
        if (early) mc.waiting = true;
        message(words);
        // Set after the callback has returned, so the machine waits from here whatever happened
        // inside the callback.
        if (!early) mc.waiting = true;
    }
    // The answer once the reply is in.
    std::optional<std::optional<std::uint32_t>> awaited() const {
        // Two levels: an empty outer value means still waiting, while an empty inner one means the
        // reply was outside the four answers. The latter compares unequal to any answer and so
        // counts as not "yes".
        if (mc.waiting) return std::nullopt;
        if (mc.reply >= mc.answers.size()) return std::optional<std::uint32_t>{};
        return std::optional<std::uint32_t>{mc.answers[mc.reply]};
    }
    void go(std::uint32_t state) { mc.state = state; }
    // Once the reply is in: "yes" goes back to sub-step `again`, anything
    // else ends the operation with `result`.
    void again_or_end(std::uint32_t again, std::uint32_t result, std::uint32_t done) {
        if (auto a = awaited()) {
            if (*a == kYes) {
                mc.sub = again;
            } else {
                mc.result = result;
                go(done);
            }
        }
    }

    void start(std::uint32_t k) {
        const std::uint32_t work = 3 * k;
        switch (k) {
        case 1: case 3: case 12: mc.sub = 0; mc.result = 0; go(work); return;
        case 2: case 11: mc.result = 0; go(work); return;
        case 4: case 5:
            mc.sub = 0;
            mc.result = kNone;
            // The card is read into a separate buffer, so a failed load leaves the image as it
            // was.
            mc.read_buffer.emplace(mc.image.size(), 0);
            go(work);
            return;
        case 6: case 7:
            // Packed once per operation: retries write this same snapshot, even if the datastore
            // changes while the question is open.
            memcard::pack(mc.image, fe.datastore, vm.memory);
            mc.result = 0;
            mc.sub = 0;
            go(work);
            return;
        case 10:
            // The state changes before the callback here, so an operation started from inside the
            // callback is not overwritten.
            go(work);
            mc.result = 0;
            mc.waiting = false;
            mc.countdown = 96;
            message({12, kNone, kNone, kNone, kNone, kNone, 0});
            return;
        default: {  // the questions of operations 8, 9, 13, 14 and 15
            const std::uint32_t m = k == 8 ? 10 : k == 9 ? 11 : k == 13 ? 13 : k == 14 ? 14 : 20;
            mc.result = 0;
            question({m, 15, 16, kNone, kNone, 1, 2}, true);
            // After the question: its callback may start another operation,
            // and this one still goes on to its await state.
            go(work);
            return;
        }
        }
    }

    void work(std::uint32_t k) {
        const std::uint32_t report = 3 * k + 1;
        switch (k) {
        case 1: check_space(report); return;
        case 2: case 11: mc.result = 0; go(report); return;
        case 3: delete_save(report); return;
        case 4: case 5: load(k == 4, report); return;
        case 6: case 7: save(report); return;
        case 10: countdown(report); return;
        case 12: mc.result = mc.card->exists() ? 0 : 10; go(report); return;
        default:
            if (auto a = awaited()) {
                // "Yes" gives 1 in operation 8, but in the others it is the answer 4 that gives 1.
                // A reply out of range gives 0.
                mc.result = *a == (k == 8 ? 3u : 4u) ? 1 : 0;
                go(report);
            }
            return;
        }
    }

    void check_space(std::uint32_t done) {
        switch (mc.sub) {
        case 0: {
            const auto free = mc.card->free_bytes();
            // Unknown free space is treated like too little. The full image size is required even
            // when a save already exists; result 10 reports that there is none yet.
            if (free && mc.image.size() <= *free) {
                mc.result = mc.card->exists() ? 0 : 10;
                go(done);
            } else {
                mc.sub = 1;
            }
            return;
        }
        case 1: question({4, 1, 2, kNone, kNone, 0, 2}, false); mc.sub = 2; return;
        // "Yes" measures the space again, and any other answer ends with 20.
        case 2: again_or_end(0, 20, done); return;
        }
    }

    void delete_save(std::uint32_t done) {
        switch (mc.sub) {
        case 0: question(kBadSave, false); mc.sub = 1; return;
        case 1:
            if (auto a = awaited()) {
                // Here "yes" ends the operation with 1 and leaves the save in place; any other
                // reply, even one out of range, goes on to the removal.
                if (*a == kYes) {
                    mc.result = 1;
                    go(done);
                } else {
                    mc.sub = 2;
                }
            }
            return;
        case 2:
            if (mc.card->remove()) {
                mc.result = 0;
                go(done);
            } else {
                mc.sub = 3;
            }
            return;
        case 3: question(kRetry, false); mc.sub = 4; return;
        // "Yes" repeats the removal without asking the first question again.
        case 4: again_or_end(2, 1, done); return;
        }
    }

    void load(bool delete_bad, std::uint32_t done) {
        switch (mc.sub) {
        case 0: {
            auto data = mc.card->read(mc.image.size());
            if (!data) {
                // An absent save ends at once with 10, while one that is present but unreadable
                // leads to a question.
                if (!data.error().present) {
                    mc.result = 10;
                    go(done);
                } else {
                    mc.sub = 1;
                }
                return;
            }
            std::vector<std::uint8_t>& buffer = mc.read_buffer ? *mc.read_buffer : mc.read_buffer.emplace();
            buffer.resize(mc.image.size(), 0);
            const std::size_t n = std::min(data->size(), buffer.size());
            std::copy(data->begin(), data->begin() + static_cast<std::ptrdiff_t>(n), buffer.begin());
            // The size is tested first so that header word 0 can be read. The data must match its
            // own checksum, and its header word 8 must equal that of the current image.
            const bool accepted = buffer.size() >= 4 && memcard::checksum(buffer) == memcard::header_word(buffer, 0) &&
                                  memcard::header_word(buffer, 8) == memcard::header_word(mc.image, 8);
            if (accepted) {
                mc.result = 0;
                go(done);
            } else {
                mc.sub = 3;
            }
            return;
        }
        // Stepping from 1 to 2 or from 3 to 4 keeps the reason for the question: 2 is a failed
        // read, 4 a rejected save.
        case 1: case 3: question(kBadSave, false); ++mc.sub; return;
        case 2: case 4:
            if (auto a = awaited()) {
                if (*a == kYes) {
                    mc.sub = 0;
                    return;
                }
                if (mc.sub == 2) {
                    mc.result = 1;
                } else {
                    // Operation 4 removes the rejected save and operation 5 keeps it. The result
                    // is 14 even if the removal fails.
                    if (delete_bad) (void)mc.card->remove();
                    mc.result = 14;
                }
                go(done);
            }
            return;
        }
    }

    void save(std::uint32_t done) {
        switch (mc.sub) {
        case 0: {
            const std::uint8_t status = mc.card->write(mc.image);
            // A completed write goes on to the closing message. Both kinds of failure lead to the
            // same retry question, and "yes" writes again from step 0.
            mc.sub = status == memcard::kWritten ? 4 : status == memcard::kWriteNotOpened ? 1 : 3;
            return;
        }
        case 1: case 3: question(kRetry, false); mc.sub = 2; return;
        case 2: again_or_end(0, 1, done); return;
        case 4:
            mc.countdown = 96;
            mc.sub = 5;
            message({kNone, kNone, kNone, 0, 0, 0, 0});
            return;
        case 5: countdown(done); return;
        }
    }

    void countdown(std::uint32_t done) {
        // The end is noticed one call after the counter drops below zero: from 96 it takes 97
        // calls to reach -1, and the 98th finishes.
        if (mc.countdown < 0) {
            mc.result = 0;
            go(done);
        } else {
            --mc.countdown;
        }
    }

    void report(std::uint32_t k) {
        const std::uint32_t state = mc.state;
        if (k == 4 || k == 5) {
            std::optional<std::vector<std::uint8_t>> buffer = std::move(mc.read_buffer);
            // Moving from an optional leaves it engaged, so the reset is what empties it.
            mc.read_buffer.reset();
            // Only a load that ended with 0 replaces the image, and this happens before the
            // callback so that it sees the new data.
            if (buffer && mc.result == 0) {
                const std::size_t n = std::min(buffer->size(), mc.image.size());
                std::copy(buffer->begin(), buffer->begin() + static_cast<std::ptrdiff_t>(n), mc.image.begin());
                (void)memcard::summaries(mc.image, fe.datastore, vm.memory);
            }
        }
        const std::uint32_t words[] = {mc.result, k};
        call(mc.state_callback, words);
        // A changed state means the callback has started something else, which must not be
        // cancelled.
        if (mc.state == state) mc.state = 1;
    }
};

}  // namespace

void FrontEnd::memcard_frame(vm::Vm& vm) {
    memcard::MemCard& mc = memory_card;
    if (!mc.enabled) return;
    // With the variable set, a line is printed when the state differs from the last one logged,
    // not on every frame.
    if (std::getenv("ZVK_MC_LOG") && mc.last_logged != mc.state) {
        fmt::print(stderr, "memcard: state {:#x} (result {}, sub {})\n", mc.state, mc.result, mc.sub);
        mc.last_logged = mc.state;
    }
    // State 46 is the report of operation 15, the last one; states outside this range do nothing.
    if (mc.state < 2 || mc.state > 46) return;
    Machine m{*this, vm, mc};
    // State 11 gives 12 / 3 = 4 with remainder 0, the start of operation 4; states 12 and 13 give
    // its work and its report.
    const std::uint32_t k = (mc.state + 1) / 3;
    switch ((mc.state + 1) % 3) {
    case 0: m.start(k); break;
    case 1: m.work(k); break;
    default: m.report(k); break;
    }
}

}  // namespace zvk_vrell::frontend

#pragma once
// One playing HD replacement movie: its whole sound, and its pictures as a
// thread of its own decodes them, handed out one at a time when they fall
// due.
//
// Threads: an HdMovie belongs to the thread that calls `picture` (the main
// thread). The picture thread shares nothing with it but the channel and
// is never joined: once the HdMovie is gone its next send fails and it ends.

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zvk_core/channel.hpp"
#include "zvk_core/result.hpp"
#include "zvk_formats/ovra_audio.hpp"

namespace zvk_video {

// BGRA bytes (B, G, R, 255), picture width x height x 4, rows from the top.
struct Picture {
    std::vector<std::uint8_t> bgra;
    double time = 0;  // presentation time, seconds
};

// What the picture thread sends: a picture, or the text of the error that
// ended it.
using Message = std::variant<Picture, std::string>;

// The picture thread's work; it returns when it is done or its send fails.
using Worker = std::function<void(zvk_core::Sender<Message>)>;

// Messages that may wait between the picture thread and the display.
constexpr std::size_t picture_queue = 4;

class HdMovie {
public:
    // Starts `worker` on the thread "movie" with the channel's sending end;
    // the system's text when the thread cannot start.
    static zvk_core::Result<HdMovie, std::string> start(std::uint32_t source_width, std::uint32_t source_height,
                                                        std::uint32_t width, std::uint32_t height,
                                                        std::shared_ptr<const zvk_formats::ovra_audio::Pcm> sound,
                                                        std::string decoder, Worker worker);

    // The newest picture due at `seconds` not handed out before, if any.
    // Never waits; an error of the picture thread is printed once as
    // "movie: {}" and then nothing new comes.
    std::optional<Picture> picture(double seconds);

    // The sound's length; 0 without sound.
    double seconds() const;
    // The picture track's length as the file gives it; 0 when it gives none.
    double video_seconds() const { return video_seconds_; }
    void set_video_seconds(double seconds) { video_seconds_ = std::isfinite(seconds) && seconds > 0 ? seconds : 0; }

    const std::shared_ptr<const zvk_formats::ovra_audio::Pcm>& sound() const { return sound_; }
    const std::string& decoder() const { return decoder_; }
    std::uint32_t source_width() const { return source_width_; }
    std::uint32_t source_height() const { return source_height_; }
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    double last_time() const { return last_time_; }
    bool finished() const { return finished_; }

private:
    explicit HdMovie(zvk_core::Receiver<Message> receiver) : receiver_(std::move(receiver)) {}

    // The next message, or nothing when none is queued or the channel has
    // finished (which it then records).
    std::optional<Picture> next();

    zvk_core::Receiver<Message> receiver_;
    std::shared_ptr<const zvk_formats::ovra_audio::Pcm> sound_;
    std::optional<Picture> pending_;
    std::string decoder_;
    std::uint32_t source_width_ = 0;
    std::uint32_t source_height_ = 0;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    double last_time_ = 0;
    double video_seconds_ = 0;
    bool finished_ = false;
};

}  // namespace zvk_video

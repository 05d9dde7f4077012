/*
 * Runs a worker on a detached thread and takes its pictures from a bounded channel without
 * waiting. `start` gives the sending end to the thread and the receiving end to the movie.
 * `picture` pulls messages through `next` until one is not due yet and keeps that one in
 * `pending_` for a later call. Once `next` meets an error or a closed channel, `finished_` stays
 * set and the channel is not read again.
 */
#include "zvk_video/hd_movie.hpp"

#include <pthread.h>

#include <cstdio>
#include <system_error>
#include <thread>

#include <fmt/core.h>

namespace zvk_video {

zvk_core::Result<HdMovie, std::string> HdMovie::start(std::uint32_t source_width, std::uint32_t source_height,
                                                      std::uint32_t width, std::uint32_t height,
                                                      std::shared_ptr<const zvk_formats::ovra_audio::Pcm> sound,
                                                      std::string decoder, Worker worker) {
    auto [sender, receiver] = zvk_core::channel<Message>(picture_queue);
    try {
        // The closure must be `mutable`: it moves its sender on to the worker, and a const member
        // could not be moved from.
        std::thread([worker = std::move(worker), sender = std::move(sender)]() mutable {
            pthread_setname_np(pthread_self(), "movie");
            worker(std::move(sender));
        }).detach();
    } catch (const std::system_error& e) {
        return zvk_core::fail(e.code().message());
    }
    HdMovie movie(std::move(receiver));
    movie.sound_ = std::move(sound);
    movie.decoder_ = std::move(decoder);
    movie.source_width_ = source_width;
    movie.source_height_ = source_height;
    movie.width_ = width;
    movie.height_ = height;
    return movie;
}

std::optional<Picture> HdMovie::next() {
    if (finished_) return std::nullopt;
    auto message = receiver_.try_receive();
    if (!message) {
        if (message.error() == zvk_core::TryReceiveError::Closed) finished_ = true;
        return std::nullopt;
    }
    if (auto* error = std::get_if<std::string>(&*message)) {
        fmt::print(stderr, "movie: {}\n", *error);
        finished_ = true;
        return std::nullopt;
    }
    return std::get<Picture>(std::move(*message));
}

std::optional<Picture> HdMovie::picture(double seconds) {
    if (!pending_) pending_ = next();
    if (!pending_ || pending_->time > seconds) return std::nullopt;
    Picture candidate = std::move(*pending_);
    pending_.reset();
    last_time_ = candidate.time;
    // `candidate` is always due, and each newer due picture replaces it. With 0.1, 0.2 and 1.5
    // queued, a call at 1.0 returns 0.2 and keeps 1.5 pending.
    for (;;) {
        auto following = next();
        if (!following) return candidate;
        if (following->time > seconds) {
            pending_ = std::move(following);
            return candidate;
        }
        candidate = std::move(*following);  // the older one is dropped
        last_time_ = candidate.time;
    }
}

double HdMovie::seconds() const {
    if (!sound_ || sound_->rate == 0) return 0;
    return static_cast<double>(sound_->frames()) / sound_->rate;
}

}  // namespace zvk_video

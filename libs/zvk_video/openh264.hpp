#pragma once
// HD movies over FFmpeg's MP4 demuxer and OpenH264: opening a file, and the
// picture thread's work.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "zvk_core/channel.hpp"
#include "zvk_core/result.hpp"
#include "zvk_video/hd_movie.hpp"

struct AVFormatContext;
struct AVIOContext;

namespace zvk_video::openh264 {

// The MP4 demuxer over one open file, read through a 64 KiB buffer.
class Demuxer {
public:
    Demuxer() = default;
    Demuxer(Demuxer&& other) noexcept;
    Demuxer& operator=(Demuxer&& other) noexcept;
    ~Demuxer();

    AVFormatContext* format() const { return format_; }

private:
    friend zvk_core::Result<Demuxer, std::string> reader(const std::string& path);
    std::FILE* file_ = nullptr;
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
};

// The system's text when the file cannot be opened, the demuxer's when it
// is no MP4 file.
zvk_core::Result<Demuxer, std::string> reader(const std::string& path);

// What the picture thread is given.
struct Handover {
    std::string path;
    std::vector<std::uint8_t> setup;  // the parameter sets, Annex B
    double time_base = 0;             // seconds per timestamp unit
    std::uint32_t width = 0;          // the track's
    std::uint32_t height = 0;
    unsigned nal_length_size = 4;
    int track = 0;  // the demuxer's stream index
    unsigned step = 0;
    double seconds = 0;     // the track's length, 0 when the file gives none
    bool decodable = true;  // avc::decodable of the track's avcC
    std::uint8_t profile = 0;
};

// The picture thread's hand-over for the file's first H.264 track, at
// the strongest reduction that still covers the fitted size; the reason
// when there is none ("no H.264 track", "bad avcC", ...).
zvk_core::Result<Handover, std::string> prepare(const std::string& path, std::uint32_t max_width,
                                                std::uint32_t max_height);

// Opens the movie, decodes its whole sound and starts its picture thread;
// errors read "{path}: OpenH264: {reason}". A sound that cannot be decoded
// is reported on standard error and the movie plays silently.
zvk_core::Result<HdMovie, std::string> open(const std::filesystem::path& path, std::uint32_t max_width,
                                            std::uint32_t max_height);

// The picture thread: decodes the track and sends each picture at the
// hand-over's reduction step, then the rest the decoder holds; an error is
// sent as "{path}: {reason}" and ends it, as does a send that fails.
void pictures(const Handover& handover, zvk_core::Sender<Message> sender);

}  // namespace zvk_video::openh264

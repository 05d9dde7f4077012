#pragma once
// HD movie fixtures made at test time with the system's ffmpeg from its own
// test sources (colour pattern pictures, a sine tone) or from pictures
// painted by the caller, and what ffprobe and
// ffmpeg say of them, for comparing a decoder against.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace zvk_testing::mp4 {

struct Options {
    std::uint32_t width = 320;
    std::uint32_t height = 180;
    unsigned fps = 24;
    double seconds = 2;
    std::string video_codec = "libx264";  // `profile`, with b_frames, 16x16 partitions
    std::string profile = "main";         // libx264's: "baseline" takes no B-frames
    unsigned b_frames = 2;
    bool sound = true;  // stereo AAC at 44100 Hz
    std::string sound_source = "sine=frequency=440:sample_rate=44100";  // an ffmpeg lavfi source
};

// Whether ffmpeg and ffprobe are there to make and measure fixtures.
bool available();

// Writes the movie; the tool's output when it fails, nothing on success.
std::optional<std::string> make(const std::filesystem::path& path, const Options& options = {});

// The movie made of the caller's pictures, `picture` (0 to seconds x fps
// - 1) giving each as RGBA rows of the options' size; as `make`.
std::optional<std::string> make_from_pictures(const std::filesystem::path& path, const Options& options,
                                              const std::function<std::span<const std::uint8_t>(unsigned)>& picture);

// The presentation times of the first video track's pictures, in order.
std::vector<double> picture_times(const std::filesystem::path& path);

// The first video track's width and height, as ffprobe reports them.
std::optional<std::pair<std::uint32_t, std::uint32_t>> picture_size(const std::filesystem::path& path);

// The first audio track's duration in seconds, as ffprobe reports it.
std::optional<double> sound_seconds(const std::filesystem::path& path);

// Every picture as ffmpeg decodes it, 4:2:0 planes one after the other
// (Y, then U, then V, each tightly packed), picture after picture.
std::vector<std::uint8_t> yuv420p_pictures(const std::filesystem::path& path);

// The payload of the first box of this four-letter type found anywhere in
// the file (searched as bytes), with the offset of its first byte.
struct Box {
    std::size_t offset = 0;  // of the payload, after the 8-byte header
    std::size_t size = 0;
};
std::optional<Box> find_box(const std::vector<std::uint8_t>& file, const char (&type)[5]);

}  // namespace zvk_testing::mp4

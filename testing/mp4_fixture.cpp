/*
 * Builds shell commands for ffmpeg and ffprobe, runs them, and turns their exit status and text
 * output into values. Both ways of making a movie differ just in their picture input and share
 * encoding() for the rest of the command and failure() for the result. The measuring functions
 * report a failed tool as an empty result, so a test should check available() first to tell
 * missing tools from a bad movie. find_box() needs no tool and searches bytes already loaded.
 */
#include "testing/mp4_fixture.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include <fmt/core.h>

#include "testing/run_command.hpp"

namespace zvk_testing::mp4 {

bool available() { return have_program("ffmpeg") && have_program("ffprobe"); }

namespace {

// The sound input, and the output's length, codecs and path.
std::string encoding(const std::filesystem::path& path, const Options& o) {
    // This text is appended after the picture input, so the sound becomes the second input and the
    // options that follow apply to the output file.
    std::string command = o.sound ? " -f lavfi -i " + shell_quoted(o.sound_source) : "";
    // The length limit is what ends the movie when the inputs are generated sources, which have no
    // end of their own by default.
    command += fmt::format(" -t {} -pix_fmt yuv420p -c:v {}", o.seconds, o.video_codec);
    // Without sub-macroblock partitions: the system's OpenH264 (2.3.1) decodes
    // B-frames that use them to other pictures than ffmpeg does.
    if (o.video_codec == "libx264")
        command += fmt::format(" -profile:v {} -bf {} -x264-params partitions=none", o.profile, o.b_frames);
    command += o.sound ? " -c:a aac -ac 2 -ar 44100" : " -an";
    return command + " " + shell_quoted(path.string());
}

std::optional<std::string> failure(const CommandResult& r, const std::string& command) {
    // A tool that fails silently is reported by its command line, so the message is not blank.
    if (r.status != 0) return r.output.empty() ? command : r.output;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> make(const std::filesystem::path& path, const Options& o) {
    const std::string command = fmt::format("ffmpeg -nostdin -y -v error -f lavfi -i testsrc2=size={}x{}:rate={}",
                                            o.width, o.height, o.fps) +
                                encoding(path, o);
    return failure(run_command(command), command);
}

std::optional<std::string> make_from_pictures(const std::filesystem::path& path, const Options& o,
                                              const std::function<std::span<const std::uint8_t>(unsigned)>& picture) {
    // There is no -nostdin here, unlike in make(), because the pictures arrive on standard input.
    // Raw video has no header, so format, size and rate must stand before the input, and a picture
    // must hold width x height x 4 bytes.
    const std::string command =
        fmt::format("ffmpeg -y -v error -f rawvideo -pix_fmt rgba -s {}x{} -r {} -i -", o.width, o.height, o.fps) +
        encoding(path, o);
    // With the default options 2 x 24 gives 48 pictures, numbered 0 to 47. Rounding keeps a
    // product just below a whole number from losing the last one.
    const auto count = static_cast<unsigned>(std::lround(o.seconds * o.fps));
    unsigned next = 0;
    return failure(run_command_feeding(command, [&] {
                       // Once the count is reached, an empty span marks the end of the pictures. A
                       // span owns no memory, so the caller's buffer must outlive the return from
                       // `picture`.
                       return next < count ? picture(next++) : std::span<const std::uint8_t>();
                   }),
                   command);
}

std::vector<double> picture_times(const std::filesystem::path& path) {
    const CommandResult r = run_command("ffprobe -v error -select_streams v:0 -show_entries frame=pts_time -of csv=p=0 " +
                                        shell_quoted(path.string()));
    std::vector<double> out;
    if (r.status != 0) return out;
    std::istringstream lines(r.output);
    // The conversion reads the leading number and ignores what follows it, such as a trailing
    // comma.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) out.push_back(std::stod(line));
    return out;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> picture_size(const std::filesystem::path& path) {
    const CommandResult r = run_command("ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 " +
                                        shell_quoted(path.string()));
    unsigned width = 0, height = 0;
    // Both numbers must be read; output with one or none counts as no size.
    if (r.status != 0 || std::sscanf(r.output.c_str(), "%u,%u", &width, &height) != 2) return std::nullopt;
    return std::pair{width, height};
}

std::optional<double> sound_seconds(const std::filesystem::path& path) {
    const CommandResult r = run_command("ffprobe -v error -select_streams a:0 -show_entries stream=duration -of csv=p=0 " +
                                        shell_quoted(path.string()));
    if (r.status != 0 || r.output.empty()) return std::nullopt;
    return std::stod(r.output);
}

std::vector<std::uint8_t> yuv420p_pictures(const std::filesystem::path& path) {
    // The decoded copy is a temporary file beside the movie, so that directory must be writable. A
    // 320x180 picture takes 57600 + 2 x 14400 = 86400 bytes.
    const std::filesystem::path raw = path.string() + ".yuv";
    const CommandResult r = run_command("ffmpeg -nostdin -y -v error -i " + shell_quoted(path.string()) +
                                        " -f rawvideo -pix_fmt yuv420p " + shell_quoted(raw.string()));
    if (r.status != 0) return {};
    std::ifstream in(raw, std::ios::binary);
    std::vector<std::uint8_t> out{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::error_code ignored;
    // The overload with an error code does not throw, so a failed removal leaves the pictures
    // usable.
    std::filesystem::remove(raw, ignored);
    return out;
}

std::optional<Box> find_box(const std::vector<std::uint8_t>& file, const char (&type)[5]) {
    // `at` points to the type, which has the four size bytes before it, so the search starts at 4.
    for (std::size_t at = 4; at + 4 <= file.size(); ++at) {
        if (std::memcmp(file.data() + at, type, 4) != 0) continue;
        const std::size_t start = at - 4;
        const std::size_t size = std::size_t{file[start]} << 24 | std::size_t{file[start + 1]} << 16 |
                                 std::size_t{file[start + 2]} << 8 | file[start + 3];
        // The four letters may also turn up inside other data, so a size smaller than the header
        // or reaching past the end rejects the match and the search goes on. A box at 100 with
        // size 16 gives offset 108 and size 8.
        if (size < 8 || size > file.size() - start) continue;
        return Box{start + 8, size - 8};
    }
    return std::nullopt;
}

}  // namespace zvk_testing::mp4

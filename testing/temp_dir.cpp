/*
 * Gives tests a private folder to write files into, and reads files back unchanged as strings.
 */
#include "testing/temp_dir.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace zvk_testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zvk_test.XXXXXX").string();
    // `mkdtemp` replaces the X's in place, so it needs the string's own writable buffer; a failure
    // ends the test program.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
}

TempDir::~TempDir() {
    // With an error code, `remove_all` reports a failed removal here instead of throwing out of a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::write(std::string_view relative, std::span<const std::uint8_t> bytes) const {
    // An absolute `relative` would replace `path_` altogether.
    const std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file;
}

std::filesystem::path TempDir::write(std::string_view relative, std::string_view text) const {
    return write(relative, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string text_of(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace zvk_testing

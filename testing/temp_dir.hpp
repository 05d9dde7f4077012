#pragma once
// A fresh folder under the system's temporary folder, removed with its
// contents when the value goes away; and files read back as text.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace zvk_testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes a file below the folder, making its parent folders.
    std::filesystem::path write(std::string_view relative, std::span<const std::uint8_t> bytes) const;
    std::filesystem::path write(std::string_view relative, std::string_view text) const;

private:
    std::filesystem::path path_;
};

// The whole of a file as text; empty when it cannot be read.
std::string text_of(const std::filesystem::path& path);

}  // namespace zvk_testing

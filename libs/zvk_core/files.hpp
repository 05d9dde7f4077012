#pragma once
// Whole-file reads and crash-safe writes. Errors are the system's own text
// (strerror), without the path: callers put the path in front.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "zvk_core/result.hpp"

namespace zvk_core {

struct IoError {
    int code = 0;  // errno value, 0 when the failure had none
    std::string message;
    std::string text() const { return message; }
};

IoError io_error_from_errno(int code);

Result<std::vector<std::uint8_t>, IoError> read_file(const std::filesystem::path& path);

// As read_file, for files named by outside data: only a regular file (not a
// device, pipe or folder, which could block or never end) of at most
// `max_bytes` bytes is read.
Result<std::vector<std::uint8_t>, IoError> read_regular_file(const std::filesystem::path& path,
                                                             std::uint64_t max_bytes);

// Writes `bytes` to `temp`, flushes it to disk, then renames it over `path`,
// so a reader sees either the old file or the whole new one. The temporary
// is removed on failure.
Result<void, IoError> write_atomic(const std::filesystem::path& path,
                                   const std::filesystem::path& temp,
                                   std::span<const std::uint8_t> bytes);

// `path` with its extension replaced (".ron" -> ".ron.part" style names).
std::filesystem::path with_extension(const std::filesystem::path& path, const std::string& ext);

}  // namespace zvk_core

#pragma once
// Where the areas put their files: a game-data name and its bytes.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "zvk_core/result.hpp"

namespace zvk_testing::game_data {

class Sink {
public:
    explicit Sink(std::filesystem::path root) : root_(std::move(root)) {}

    // Writes `name` (slash-separated, relative) under the root; the first
    // failure is kept and later writes do nothing.
    void put(std::string_view name, std::span<const std::uint8_t> bytes);
    void put_text(std::string_view name, std::string_view text);
    // Keeps `message` as the first failure, when there is none yet.
    void fail(std::string message);

    zvk_core::Result<void, std::string> status() const;

private:
    std::filesystem::path root_;
    std::string error_;
};

}  // namespace zvk_testing::game_data

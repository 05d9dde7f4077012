#pragma once
// Names that records point at by offset. Nothing stops many records of a
// file from pointing at one long name, so each offset is decoded once and
// every record that takes a name spends its length from one budget for the
// whole file: a small file cannot expand into many copies of a long name.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

#include "zvk_formats/budget.hpp"
#include "zvk_formats/util.hpp"

namespace zvk_formats::util {

class SharedNames {
public:
    // `what` starts the error text: "{what} expand past {} bytes".
    SharedNames(std::uint64_t file_size, std::string what);

    // The zero-terminated name at `offset` of `bytes` (the errors of
    // `cstr_at`, then the budget's). Every call passes the same `bytes`.
    Result<std::string> take(std::span<const std::uint8_t> bytes, std::uint64_t offset);

    // As `take`, but no zero-terminated name at `offset` is none rather
    // than an error, for readers that give that case their own text.
    Result<std::optional<std::string>> find(std::span<const std::uint8_t> bytes, std::uint64_t offset);

    const Budget& budget() const { return budget_; }

private:
    Result<std::string> spend(const std::string& name);

    std::unordered_map<std::uint64_t, std::string> decoded_;
    Budget budget_;
    std::string what_;
};

}  // namespace zvk_formats::util

#pragma once
// Writer of synthetic .btf trigger lists for the tests.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zvk_testing::btf {

struct Trigger {
    std::uint32_t id = 0;
    std::string label;  // written when id is not 0
    std::optional<std::string> name;
    std::vector<float> values{0.0f};  // at least one
};

struct List {
    std::optional<std::string> name;
    std::vector<Trigger> triggers;
};

struct Btf {
    std::vector<List> lists;
    std::uint32_t magic = 0xD9CE785F;
    std::uint32_t flags = 0x400;
    std::vector<std::uint8_t> data;        // the skipped data block
    std::vector<std::uint8_t> table_tail;  // bytes after the last list
};

std::vector<std::uint8_t> write(const Btf& btf);

}  // namespace zvk_testing::btf

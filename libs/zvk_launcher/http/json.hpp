#pragma once
// Reading the store's JSON answers: the text parsed with a bound on its
// nesting (so that no answer can exhaust the stack), and records read
// member by member by the store's rules, the first fault kept as text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "zvk_launcher/error.hpp"

namespace zvk_launcher::http {

inline constexpr int kMaxDepth = 64;

// The reader's own text on failure, also for nesting deeper than 64.
Result<nlohmann::json> parse_json(std::string_view text);

// One JSON object's members. A missing member that is required, or a
// member of the wrong type, leaves the first fault in `fault` and gives a
// default value, so that a record is read in one pass and judged at the end.
class Fields {
public:
    Fields(const nlohmann::json& value, std::string where, std::optional<std::string>& fault);

    std::string text(const char* key);
    std::string text_or_empty(const char* key);
    std::uint64_t u64(const char* key);
    std::uint64_t u64_or_zero(const char* key);
    std::uint32_t u32(const char* key);
    bool flag(const char* key);
    std::optional<float> number_or_null(const char* key);
    // The member itself; null (and a fault) when it is missing.
    const nlohmann::json& member(const char* key);
    // For nested records: where a member stands, for fault texts.
    std::string at(const char* key) const;

    void fault(const std::string& where, const std::string& what);

private:
    const nlohmann::json* find(const char* key, bool required);
    const nlohmann::json& value_;
    std::string where_;
    std::optional<std::string>& fault_;
};

// `read(value, where, fault)` for each element of a JSON list.
template <class T, class Read>
std::vector<T> list_of(const nlohmann::json& value, const std::string& where, std::optional<std::string>& fault,
                       Read read) {
    std::vector<T> out;
    if (!value.is_array()) {
        if (!fault) fault = where + ": not a list";
        return out;
    }
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size() && !fault; ++i)
        out.push_back(read(value[i], where + "[" + std::to_string(i) + "]", fault));
    return out;
}

}  // namespace zvk_launcher::http

/*
 * Text becomes a JSON tree in two passes: the first builds nothing and stops at bad syntax or too
 * deep nesting, the second builds the tree. Records are then read through Fields, whose readers
 * look a member up, check its type and hand back a default if it does not fit. A fault does not
 * interrupt the reading; it lands in an optional owned by the caller, which must look there before
 * using the values.
 */
#include "zvk_launcher/http/json.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace zvk_launcher::http {
namespace {

using nlohmann::json;

// A first pass that builds nothing: it counts the nesting and keeps the
// reader's text, so that the tree is only built for text that passes.
class DepthCheck : public nlohmann::json_sax<json> {
public:
    std::optional<std::string> fault;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return deeper(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return --depth_, true; }
    bool start_array(std::size_t) override { return deeper(); }
    bool end_array() override { return --depth_, true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        fault = e.what();
        return false;
    }

private:
    bool deeper() {
        // The 64th nested level still passes and the 65th ends the parse, since returning false
        // stops the reader.
        if (++depth_ <= kMaxDepth) return true;
        fault = fmt::format("nested deeper than {} levels", kMaxDepth);
        return false;
    }
    int depth_ = 0;
};

}  // namespace

Result<json> parse_json(std::string_view text) {
    DepthCheck check;
    const bool ok = json::sax_parse(text, &check);
    if (!ok || check.fault) return failure(check.fault.value_or("the text does not read as JSON"));
    // The last argument turns exceptions off, so a failure comes back as a discarded value and not
    // as a throw.
    json value = json::parse(text, nullptr, false);
    if (value.is_discarded()) return failure("the text does not read as JSON");
    return value;
}

Fields::Fields(const json& value, std::string where, std::optional<std::string>& fault)
    : value_(value), where_(std::move(where)), fault_(fault) {
    if (!value_.is_object()) this->fault(where_.empty() ? "the answer" : where_, "not an object");
}

void Fields::fault(const std::string& where, const std::string& what) {
    // The optional is shared by every Fields made over it, so a fault in a nested record also
    // silences later ones in its parent.
    if (!fault_) fault_ = fmt::format("{}: {}", where, what);
}

// With where_ "items[2]" and key "id" this gives "items[2].id", and with an empty where_ just
// "id".
std::string Fields::at(const char* key) const { return where_.empty() ? std::string(key) : where_ + "." + key; }

const json* Fields::find(const char* key, bool required) {
    if (!value_.is_object()) return nullptr;
    const auto it = value_.find(key);
    if (it == value_.end()) {
        if (required) fault(at(key), "missing");
        return nullptr;
    }
    return &*it;
}

std::string Fields::text(const char* key) {
    const json* v = find(key, true);
    if (v && v->is_string()) return v->get<std::string>();
    if (v) fault(at(key), "not text");
    return {};
}

std::string Fields::text_or_empty(const char* key) {
    const json* v = find(key, false);
    if (v && v->is_string()) return v->get<std::string>();
    if (v) fault(at(key), "not text");
    return {};
}

std::uint64_t Fields::u64(const char* key) {
    const json* v = find(key, true);
    // The parser stores whole numbers from zero up as unsigned, so -1, 1.0 and anything above
    // 2^64-1 are faults.
    if (v && v->is_number_unsigned()) return v->get<std::uint64_t>();
    if (v) fault(at(key), "not an unsigned 64-bit integer");
    return 0;
}

std::uint64_t Fields::u64_or_zero(const char* key) {
    const json* v = find(key, false);
    if (v && v->is_number_unsigned()) return v->get<std::uint64_t>();
    if (v) fault(at(key), "not an unsigned 64-bit integer");
    return 0;
}

std::uint32_t Fields::u32(const char* key) {
    const json* v = find(key, true);
    // Compared at 64 bits before narrowing, so that 4294967296 is a fault and does not turn into
    // 0.
    if (v && v->is_number_unsigned() && v->get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max())
        return static_cast<std::uint32_t>(v->get<std::uint64_t>());
    if (v) fault(at(key), "not an unsigned 32-bit integer");
    return 0;
}

bool Fields::flag(const char* key) {
    const json* v = find(key, true);
    if (v && v->is_boolean()) return v->get<bool>();
    if (v) fault(at(key), "not true or false");
    return false;
}

std::optional<float> Fields::number_or_null(const char* key) {
    const json* v = find(key, false);
    if (!v || v->is_null()) return std::nullopt;
    if (v->is_number()) {
        const double d = v->get<double>();
        // 1e39 fits a double but not a float, and converting it would be undefined, so it is a
        // fault.
        if (std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max()) return static_cast<float>(d);
    }
    fault(at(key), "not a number");
    return std::nullopt;
}

const json& Fields::member(const char* key) {
    // The returned reference needs something to point at when the member is missing; this shared
    // null outlives the call.
    static const json null_value;
    const json* v = find(key, true);
    return v ? *v : null_value;
}

}  // namespace zvk_launcher::http

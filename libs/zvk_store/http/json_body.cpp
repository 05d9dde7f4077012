/*
 * Parses a body in two passes. The first runs DepthCheck over the parser's events and stops at the
 * first bracket too many or the first syntax error. The second builds the value and runs only for
 * text that passed. The body is thus read twice, but no value is built for one that is refused by
 * the first pass.
 */
#include "zvk_store/http/json_body.hpp"

#include <fmt/format.h>

namespace zvk_store::http {
namespace {

// Accepts everything but nesting beyond the limit; returning false stops
// the parser at once.
struct DepthCheck {
    using json = nlohmann::json;
    std::uint32_t max_depth;
    std::uint32_t depth = 0;
    bool too_deep = false;
    std::string error_text;

    // Counts the brackets now open, objects and arrays alike. With a limit of 2, "[[[" stops at
    // the third, while "[[],[]]" passes, since each end lowers the count.
    bool open() {
        if (++depth > max_depth) {
            too_deep = true;
            return false;
        }
        return true;
    }
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(json::number_integer_t) { return true; }
    bool number_unsigned(json::number_unsigned_t) { return true; }
    bool number_float(json::number_float_t, const json::string_t&) { return true; }
    bool string(json::string_t&) { return true; }
    bool binary(json::binary_t&) { return true; }
    bool start_object(std::size_t) { return open(); }
    bool key(json::string_t&) { return true; }
    bool end_object() { --depth; return true; }
    bool start_array(std::size_t) { return open(); }
    bool end_array() { --depth; return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        error_text = e.what();
        return false;
    }
};

}  // namespace

zvk_core::Result<nlohmann::json, std::string> read_json(std::string_view body, std::uint32_t max_depth) {
    DepthCheck check{max_depth, 0, false, {}};
    const bool ok = nlohmann::json::sax_parse(body.begin(), body.end(), &check, nlohmann::json::input_format_t::json,
                                              /*strict=*/true, /*ignore_comments=*/false);
    // Asked before ok, which is false in this case too but comes without an error text, as open
    // stopped the parser and not a syntax error.
    if (check.too_deep) return zvk_core::fail(fmt::format("The body is nested more than {} deep.", max_depth));
    if (!ok) return zvk_core::fail(fmt::format("The body is not JSON: {}", check.error_text));
    auto value = nlohmann::json::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return zvk_core::fail(std::string("The body is not JSON."));
    return value;
}

}  // namespace zvk_store::http

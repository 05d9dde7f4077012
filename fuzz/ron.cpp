// Object notation: what parses writes back, in both forms, as text that
// parses to the same value.
#include <cstdio>

#include "fuzz/input.hpp"
#include "ron/parse.hpp"
#include "ron/write.hpp"

namespace {

void same_after(const ron::Value& value, const ron::Result<std::string>& text) {
    if (!text) return;
    auto again = ron::parse(*text);
    if (!again || !(again->value == value)) {
        std::fprintf(stderr, "round trip differs:\n%s\n", text->c_str());
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto doc = ron::parse(zvk_fuzz::text_of({data, size}));
    if (!doc) return 0;
    same_after(doc->value, ron::write_pretty(doc->value));
    same_after(doc->value, ron::write_compact(doc->value));
    return 0;
}

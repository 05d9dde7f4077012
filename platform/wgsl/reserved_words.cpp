/*
 * Answers whether a word is reserved by binary search in a constant table. The table must stay in
 * byte order, where capitals come before lower case and `_` before lower-case letters, or the
 * search can miss words that are present. Its length is written out in the array type: too many
 * words fail to compile, while too few leave empty entries at the end, which break the order.
 */
#include "wgsl/reserved_words.hpp"

#include <algorithm>
#include <array>

namespace wgsl {

namespace {

// Sorted, for the binary search below.
constexpr std::array<std::string_view, 145> kReserved = {
    "NULL", "Self", "abstract", "active", "alignas", "alignof", "as", "asm", "asm_fragment", "async", "attribute",
    "auto", "await", "become", "binding_array", "cast", "catch", "class", "co_await", "co_return", "co_yield",
    "coherent", "column_major", "common", "compile", "compile_fragment", "concept", "const_cast", "consteval",
    "constexpr", "constinit", "crate", "debugger", "decltype", "delete", "demote", "demote_to_helper", "do",
    "dynamic_cast", "enum", "explicit", "export", "extends", "extern", "external", "fallthrough", "filter", "final",
    "finally", "friend", "from", "fxgroup", "get", "goto", "groupshared", "highp", "impl", "implements", "import",
    "inline", "instanceof", "interface", "layout", "lowp", "macro", "macro_rules", "match", "mediump", "meta", "mod",
    "module", "move", "mut", "mutable", "namespace", "new", "nil", "noexcept", "noinline", "nointerpolation",
    "noperspective", "null", "nullptr", "of", "operator", "package", "packoffset", "partition", "pass", "patch",
    "pixelfragment", "precise", "precision", "premerge", "priv", "protected", "pub", "public", "readonly", "ref",
    "regardless", "register", "reinterpret_cast", "require", "resource", "restrict", "self", "set", "shared",
    "sizeof", "smooth", "snorm", "static", "static_assert", "static_cast", "std", "subroutine", "super", "target",
    "template", "this", "thread_local", "throw", "trait", "try", "type", "typedef", "typeid", "typename", "typeof",
    "union", "unless", "unorm", "unsafe", "unsized", "use", "using", "varying", "virtual", "volatile", "wgsl",
    "where", "with", "writeonly", "yield"};

}  // namespace

// The match is exact and case-sensitive: `NULL` and `null` are separate entries, and `Null` is not
// found. It takes a logarithmic number of comparisons and allocates nothing.
bool is_reserved_word(std::string_view word) {
    return std::binary_search(kReserved.begin(), kReserved.end(), word);
}

}  // namespace wgsl

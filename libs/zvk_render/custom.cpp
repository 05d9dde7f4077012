/*
 * Checks a pack's WGSL and decides which custom shader a material gets. `check` joins the engine's
 * interface and the pack's source into one module, parses and validates it, and gives error lines
 * in the pack's own numbering. `Shaders::material_for` runs the material name and the texture path
 * through `glob`, which compares lowered code points.
 */
#include "zvk_render/custom.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "wgsl/parser.hpp"
#include "wgsl/reflect.hpp"
#include "wgsl/validator.hpp"
#include "zvk_core/unicode_case.hpp"
#include "zvk_core/utf8_decode.hpp"
#include "zvk_render/shader_text.hpp"

namespace zvk_render::custom {

namespace {

// Working in code points lets "?" stand for one character, however many bytes it takes in UTF-8.
std::u32string lowered(std::string_view text) {
    const std::string lower = zvk_core::unicode_lower(text);
    std::u32string out;
    for (std::size_t pos = 0; pos < lower.size();) {
        const char32_t c = zvk_core::decode_utf8(lower, pos);
        // Final sigma counts as sigma, as case folding has it: lowering by
        // word position would break a pattern whose word goes on after a "*".
        out.push_back(c == 0x3C2 ? char32_t{0x3C3} : c);
    }
    return out;
}

bool any_matches(const std::vector<std::string>& patterns, std::string_view text) {
    for (const std::string& p : patterns)
        if (glob(p, text)) return true;
    return false;
}

// Where an error lies, in the pack's lines when it is past the interface.
std::string placed(const wgsl::Error& e, std::size_t offset) {
    if (e.span.line == 0) return e.message;
    if (e.span.line > offset) return fmt::format("line {}:{}: {}", e.span.line - offset, e.span.column, e.message);
    return fmt::format("(the engine's interface, line {}) {}", e.span.line, e.message);
}

}  // namespace

zvk_core::Result<void, std::string> check(std::string_view interface, std::string_view source) {
    std::string text(interface);
    text += '\n';
    text += source;
    // The source's first line follows the interface's lines and the joining
    // line feed's own line.
    const std::size_t offset = static_cast<std::size_t>(std::count(interface.begin(), interface.end(), '\n')) + 1;
    auto module = wgsl::parse(text);
    if (!module) return zvk_core::fail(placed(module.error(), offset));
    if (auto ok = wgsl::validate(*module); !ok) {
        const wgsl::Error& e = ok.error();
        std::string out = placed(e, offset);
        if (!e.label.empty()) out += fmt::format(" ({})", e.label);
        return zvk_core::fail(std::move(out));
    }
    const wgsl::Reflection reflection = wgsl::reflect(*module);
    // Valid WGSL may still lack the entry point, or have the name on a function of another stage,
    // so both are tested here.
    const wgsl::EntryPoint* entry = wgsl::find_entry_point(reflection, "fs_main");
    if (!entry || entry->stage != wgsl::Stage::Fragment) return zvk_core::fail(std::string("no `@fragment fn fs_main`"));
    return {};
}

zvk_core::Result<void, std::string> check_material(std::string_view source) { return check(remaster_wgsl, source); }

zvk_core::Result<void, std::string> check_post(std::string_view source) { return check(post_wgsl, source); }

bool glob(std::string_view pattern_text, std::string_view text_text) {
    const std::u32string pattern = lowered(pattern_text);
    const std::u32string text = lowered(text_text);
    std::size_t p = 0;
    std::size_t t = 0;
    // Only the last "*" met is remembered; backtracking to it is enough
    // for patterns of "*" and "?".
    std::size_t star = std::u32string::npos;
    std::size_t star_text = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == U'*') {
            star = p;
            star_text = t;
            ++p;
        } else if (star != std::u32string::npos) {
            // On a mismatch the last "*" takes one more character and matching resumes after it.
            // For "*ab" on "aab", the "b" fails against the second "a"; the star then takes the
            // first "a", and "ab" matches the rest.
            p = star + 1;
            t = ++star_text;
        } else {
            return false;
        }
    }
    // Stars left over match the empty rest of the text; anything else left in the pattern means no
    // match.
    while (p < pattern.size() && pattern[p] == U'*')
        ++p;
    return p == pattern.size();
}

std::uint16_t Shaders::material_for(std::string_view material, std::optional<std::string_view> texture) const {
    std::string path;
    if (texture) {
        path.assign(*texture);
        // The patterns are not changed in this way, so they have to use "/" between folders.
        for (char& c : path)
            if (c == '\\') c = '/';
    }
    // The result is the index plus one, with 0 for no match. The cap keeps it in 16 bits: the last
    // index tried is 65534, which gives 65535.
    const std::size_t count = std::min<std::size_t>(materials.size(), std::numeric_limits<std::uint16_t>::max());
    for (std::size_t k = 0; k < count; ++k) {
        const MaterialShader& shader = materials[k];
        // The first shader in list order with a matching pattern wins, whether it matched by
        // material or by texture.
        if (any_matches(shader.materials, material) || (texture && any_matches(shader.textures, path)))
            return static_cast<std::uint16_t>(k + 1);
    }
    return 0;
}

}  // namespace zvk_render::custom

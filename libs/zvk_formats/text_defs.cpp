#include "zvk_formats/text_defs.hpp"

#include <fmt/format.h>

#include "zvk_core/rust_fmt.hpp"
#include "zvk_core/text.hpp"
#include "zvk_core/utf8_decode.hpp"

// The three dialects were first described as fixed regular expressions; they
// are read here by small scanners that accept exactly what those expressions
// match (leftmost first, greedy unless noted), with no regex engine.

namespace zvk_formats::text_defs {

namespace {

struct CodePoint {
    char32_t c;
    std::size_t len;
};

// The code point at byte `i` of UTF-8 text and its length in bytes.
CodePoint code_point_at(std::string_view t, std::size_t i) {
    std::size_t next = i;
    const char32_t c = zvk_core::decode_utf8(t, next);
    return {c, next - i};
}

// Unicode White_Space: the `\s` class of the original expressions. Unlike
// `py_space` it leaves out U+001C to U+001F.
bool regex_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// The `\w` class, exact over U+0000..U+00FF, which is all that decoded files
// hold; beyond that any non-space character counts as a word character.
bool word_char(char32_t c) {
    if (c < 0x80) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    }
    if (c <= 0xFF) {
        return c == 0xAA || c == 0xB5 || c == 0xBA || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
    }
    return !regex_space(c);
}

// Byte position after the run of characters at `i` that satisfy `pred`.
template <class Pred>
std::size_t skip_while(std::string_view t, std::size_t i, Pred pred) {
    while (i < t.size()) {
        const CodePoint cp = code_point_at(t, i);
        if (!pred(cp.c)) break;
        i += cp.len;
    }
    return i;
}

std::string_view trim(std::string_view t) {
    const std::size_t start = skip_while(t, 0, py_space);
    std::size_t end = start;
    std::size_t i = start;
    while (i < t.size()) {
        const CodePoint cp = code_point_at(t, i);
        i += cp.len;
        if (!py_space(cp.c)) end = i;
    }
    return t.substr(start, end - start);
}

// Full case mappings, exact over Latin-1; other characters stay as they are.
std::string to_lower(std::string_view t) {
    std::string out;
    out.reserve(t.size());
    for (std::size_t i = 0; i < t.size();) {
        const CodePoint cp = code_point_at(t, i);
        char32_t c = cp.c;
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c += 0x20;
        if (cp.c == 0xFFFD && cp.len == 1) {
            out.push_back(t[i]);
        } else {
            zvk_core::append_utf8(out, c);
        }
        i += cp.len;
    }
    return out;
}

std::string to_upper(std::string_view t) {
    std::string out;
    out.reserve(t.size());
    for (std::size_t i = 0; i < t.size();) {
        const CodePoint cp = code_point_at(t, i);
        const char32_t c = cp.c;
        if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
            zvk_core::append_utf8(out, c - 0x20);
        } else if (c == 0xDF) {
            out += "SS";
        } else if (c == 0xFF) {
            zvk_core::append_utf8(out, 0x178);
        } else if (c == 0xB5) {
            zvk_core::append_utf8(out, 0x39C);
        } else if (c == 0xFFFD && cp.len == 1) {
            out.push_back(t[i]);
        } else {
            zvk_core::append_utf8(out, c);
        }
        i += cp.len;
    }
    return out;
}

bool starts_with_ascii_nocase(std::string_view t, std::size_t i, std::string_view word) {
    if (t.size() - i < word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k) {
        char c = t[i + k];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
        if (c != word[k]) return false;
    }
    return true;
}

// One match of the block head and body, the part of
//   (?si)<\s*(\w+)\s+name\s*=\s*"([^"]*)"\s*>\s*\{(.*?)\}
// that starts at the "<" at `at`.
struct BlockMatch {
    std::string_view kind, name, body;
    std::size_t end = 0;
};

enum class Scan { Matched, NoMatchHere, NoMatchLater };

Scan match_block(std::string_view t, std::size_t at, BlockMatch& m) {
    std::size_t i = skip_while(t, at + 1, regex_space);
    const std::size_t kind_start = i;
    i = skip_while(t, i, word_char);
    if (i == kind_start) return Scan::NoMatchHere;
    m.kind = t.substr(kind_start, i - kind_start);
    const std::size_t after_kind = i;
    i = skip_while(t, i, regex_space);
    if (i == after_kind || !starts_with_ascii_nocase(t, i, "name")) return Scan::NoMatchHere;
    i = skip_while(t, i + 4, regex_space);
    if (i >= t.size() || t[i] != '=') return Scan::NoMatchHere;
    i = skip_while(t, i + 1, regex_space);
    if (i >= t.size() || t[i] != '"') return Scan::NoMatchHere;
    const std::size_t close_quote = t.find('"', i + 1);
    // With no second quote after this one, no later head can have two either.
    if (close_quote == std::string_view::npos) return Scan::NoMatchLater;
    m.name = t.substr(i + 1, close_quote - i - 1);
    i = skip_while(t, close_quote + 1, regex_space);
    if (i >= t.size() || t[i] != '>') return Scan::NoMatchHere;
    i = skip_while(t, i + 1, regex_space);
    if (i >= t.size() || t[i] != '{') return Scan::NoMatchHere;
    const std::size_t close_brace = t.find('}', i + 1);
    if (close_brace == std::string_view::npos) return Scan::NoMatchLater;
    m.body = t.substr(i + 1, close_brace - i - 1);
    m.end = close_brace + 1;
    return Scan::Matched;
}

// The tokens of `"[^"\n]*"|[^\s,"]+`, each with its surrounding quotes removed.
std::vector<std::string> value_tokens(std::string_view t) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < t.size()) {
        if (t[i] == '"') {
            const std::size_t stop = t.find_first_of("\"\n", i + 1);
            if (stop != std::string_view::npos && t[stop] == '"') {
                out.emplace_back(t.substr(i + 1, stop - i - 1));
                i = stop + 1;
            } else {
                ++i;
            }
            continue;
        }
        const auto in_run = [](char32_t c) { return !regex_space(c) && c != ',' && c != '"'; };
        const CodePoint cp = code_point_at(t, i);
        if (!in_run(cp.c)) {
            i += cp.len;
            continue;
        }
        const std::size_t end = skip_while(t, i, in_run);
        out.emplace_back(t.substr(i, end - i));
        i = end;
    }
    return out;
}

FxBlock read_block(const BlockMatch& m) {
    FxBlock block;
    block.kind = to_upper(m.kind);
    block.name = std::string(m.name);
    for (std::string_view raw : util::split_lines(m.body)) {
        const std::string_view line = trim(raw);
        if (line.empty()) continue;
        const std::size_t eq = line.find('=');
        const std::string_view key = eq == std::string_view::npos ? std::string_view{} : trim(line.substr(0, eq));
        if (key.empty()) {
            block.lines.emplace_back(line);
            continue;
        }
        std::vector<std::string> tokens = value_tokens(line.substr(eq + 1));
        FxValue value = tokens.size() == 1 ? FxValue(FxSingle{std::move(tokens[0])}) : FxValue(FxList{std::move(tokens)});
        block.values.emplace_back(to_lower(key), std::move(value));
    }
    return block;
}

bool is_brace(char32_t c) { return c == '{' || c == '}'; }
bool in_word(char32_t c) { return !regex_space(c) && !is_brace(c); }

// The tokens of `\{|\}|[^\s{}]+(?:[ \t]+[^\s{}]+)*`.
std::vector<std::string_view> gro_tokens(std::string_view t) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < t.size()) {
        const CodePoint cp = code_point_at(t, i);
        if (is_brace(cp.c)) {
            out.push_back(t.substr(i, 1));
            ++i;
            continue;
        }
        if (regex_space(cp.c)) {
            i += cp.len;
            continue;
        }
        const std::size_t start = i;
        i = skip_while(t, i, in_word);
        for (;;) {
            std::size_t j = i;
            while (j < t.size() && (t[j] == ' ' || t[j] == '\t')) ++j;
            if (j == i || j >= t.size() || !in_word(code_point_at(t, j).c)) break;
            i = skip_while(t, j, in_word);
        }
        out.push_back(t.substr(start, i - start));
    }
    return out;
}

std::string expected_name_error(const std::vector<std::string_view>& tokens, std::size_t pos) {
    std::string list = "[";
    for (std::size_t k = pos; k < tokens.size() && k < pos + 3; ++k) {
        if (k > pos) list += ", ";
        list += zvk_core::debug_str(tokens[k]);
    }
    list += "]";
    return fmt::format("expected 'name {{' at token {}: {}", pos, list);
}

std::string normalize_line_ends(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

}  // namespace

bool py_space(char32_t c) { return regex_space(c) || (c >= 0x1C && c <= 0x1F); }

std::vector<std::string_view> split_words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = skip_while(line, 0, regex_space);
    while (i < line.size()) {
        const std::size_t end = skip_while(line, i, [](char32_t c) { return !regex_space(c); });
        words.push_back(line.substr(i, end - i));
        i = skip_while(line, end, regex_space);
    }
    return words;
}

std::optional<Kind> kind_of(std::string_view file_name) {
    const std::size_t slash = file_name.find_last_of("/\\");
    if (slash != std::string_view::npos) file_name.remove_prefix(slash + 1);
    const std::size_t dot = file_name.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string ext = zvk_core::ascii_lower(file_name.substr(dot + 1));
    if (ext == "pot") return Kind::Pot;
    if (ext == "lot") return Kind::Lot;
    if (ext == "trl") return Kind::Trl;
    if (ext == "got") return Kind::Got;
    if (ext == "cli") return Kind::Cli;
    if (ext == "gro") return Kind::Gro;
    return std::nullopt;
}

std::string strip_comments(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const bool starts = text[i] == '#' || (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '/');
        if (!starts) {
            out.push_back(text[i++]);
            continue;
        }
        const std::size_t nl = text.find('\n', i);
        if (nl == std::string_view::npos) break;
        i = nl;
    }
    return out;
}

std::vector<FxBlock> parse_fx(std::string_view text) {
    const std::string t = strip_comments(text);
    std::vector<FxBlock> blocks;
    std::size_t i = 0;
    while (i < t.size()) {
        const std::size_t at = t.find('<', i);
        if (at == std::string::npos) break;
        BlockMatch m;
        const Scan scan = match_block(t, at, m);
        if (scan == Scan::NoMatchLater) break;
        if (scan == Scan::NoMatchHere) {
            i = at + 1;
            continue;
        }
        blocks.push_back(read_block(m));
        i = m.end;
    }
    return blocks;
}

std::vector<CliLine> parse_cli(std::string_view text) {
    const std::string t = strip_comments(text);
    std::vector<CliLine> out;
    for (std::string_view raw : util::split_lines(t)) {
        const std::string_view line = trim(raw);
        if (line.empty()) continue;
        const std::size_t name_end = skip_while(line, 0, [](char32_t c) { return !py_space(c); });
        CliLine cli{std::string(line.substr(0, name_end)), std::nullopt};
        if (name_end < line.size()) cli.args = std::string(line.substr(skip_while(line, name_end, py_space)));
        out.push_back(std::move(cli));
    }
    return out;
}

zvk_core::Result<std::vector<GroStage>, std::string> parse_gro(std::string_view text) {
    const std::string t = strip_comments(text);
    const std::vector<std::string_view> tokens = gro_tokens(t);
    const auto is = [&](std::size_t k, char brace) { return tokens[k].size() == 1 && tokens[k][0] == brace; };
    const auto is_word = [&](std::size_t k) { return !is(k, '{') && !is(k, '}'); };
    const std::string unterminated = "unterminated .gro block";

    std::vector<GroStage> stages;
    std::size_t pos = 0;
    while (pos < tokens.size()) {
        if (!is_word(pos) || pos + 1 >= tokens.size() || !is(pos + 1, '{')) {
            return zvk_core::fail(expected_name_error(tokens, pos));
        }
        GroStage stage{std::string(tokens[pos]), {}};
        pos += 2;
        for (;;) {
            if (pos >= tokens.size()) return zvk_core::fail(unterminated);
            if (is(pos, '}')) {
                ++pos;
                break;
            }
            if (!is(pos, '{')) {
                stage.groups.push_back({std::string(tokens[pos++])});
                continue;
            }
            ++pos;
            std::vector<std::string> group;
            for (;;) {
                if (pos >= tokens.size()) return zvk_core::fail(unterminated);
                if (is(pos, '}')) {
                    ++pos;
                    break;
                }
                if (is(pos, '{')) return zvk_core::fail(fmt::format("nested block in stage of {}", stage.name));
                group.emplace_back(tokens[pos++]);
            }
            stage.groups.push_back(std::move(group));
        }
        stages.push_back(std::move(stage));
    }
    return stages;
}

util::Result<Parsed> parse(Kind kind, std::span<const std::uint8_t> bytes) {
    const std::string text = normalize_line_ends(util::latin1(bytes));
    switch (kind) {
        case Kind::Cli:
            return Parsed(parse_cli(text));
        case Kind::Gro: {
            auto stages = parse_gro(text);
            if (!stages) return util::fail(util::Error::msg(stages.error()));
            return Parsed(std::move(*stages));
        }
        case Kind::Pot:
        case Kind::Lot:
        case Kind::Trl:
        case Kind::Got:
            break;
    }
    return Parsed(parse_fx(text));
}

}  // namespace zvk_formats::text_defs

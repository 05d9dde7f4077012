/*
 * Turns the bytes of a definition file into effect blocks, console lines or render stages. `parse`
 * decodes the bytes, makes the line ends uniform and picks a reader by kind. The readers strip
 * comments before they look at structure, so a `#` inside quotes still cuts its line. Effect
 * blocks are located by the shared block scanner and then split by line, console lines are split
 * at their first white space, and stage text becomes a token list walked by one cursor. Tokens and
 * matches are views into a reader's stripped copy, while the results own their strings.
 */
#include "zvk_formats/text_defs.hpp"

#include <fmt/format.h>

#include "zvk_core/rust_fmt.hpp"
#include "zvk_core/text.hpp"
#include "zvk_formats/text_scan.hpp"

// The three dialects were first described as fixed regular expressions; they
// are read here by small scanners that accept exactly what those expressions
// match (leftmost first, greedy unless noted), with no regex engine.

namespace zvk_formats::text_defs {

namespace {

using text_scan::code_point_at;
using text_scan::CodePoint;
using text_scan::regex_space;
using text_scan::skip_while;
using text_scan::to_lower;
using text_scan::to_upper;

// Also removes U+001C..U+001F, which the token scanners below treat as ordinary characters.
std::string_view trim(std::string_view t) { return text_scan::trim(t, py_space); }

// The tokens of `"[^"\n]*"|[^\s,"]+`, each with its surrounding quotes removed.
std::vector<std::string> value_tokens(std::string_view t) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < t.size()) {
        if (t[i] == '"') {
            const std::size_t stop = t.find_first_of("\"\n", i + 1);
            // The quote must close before a line feed. `"big one"` yields one token and `""` an
            // empty one, but an unclosed `"big one` loses just its quote and yields `big` and
            // `one`.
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
            // A separator can be several bytes long, as U+00A0 is, so the step follows the decoded
            // length.
            i += cp.len;
            continue;
        }
        const std::size_t end = skip_while(t, i, in_run);
        out.emplace_back(t.substr(i, end - i));
        i = end;
    }
    return out;
}

// Copies everything out of the match, whose views last no longer than the caller's text. Repeated
// keys stay as separate entries.
FxBlock read_block(const text_scan::BlockMatch& m) {
    FxBlock block;
    block.kind = to_upper(m.kind);
    block.name = std::string(m.name);
    for (std::string_view raw : util::split_lines(m.body)) {
        const std::string_view line = trim(raw);
        if (line.empty()) continue;
        const std::size_t eq = line.find('=');
        // A line without `=` and one that starts with `=` both get an empty key and are kept whole
        // in `lines`.
        const std::string_view key = eq == std::string_view::npos ? std::string_view{} : trim(line.substr(0, eq));
        if (key.empty()) {
            block.lines.emplace_back(line);
            continue;
        }
        std::vector<std::string> tokens = value_tokens(line.substr(eq + 1));
        // `rate = 5, 10` gives a list of `5` and `10`. Nothing after the `=` gives an empty list,
        // which differs from `""`, a single empty text.
        FxValue value = tokens.size() == 1 ? FxValue(FxSingle{std::move(tokens[0])}) : FxValue(FxList{std::move(tokens)});
        block.values.emplace_back(to_lower(key), std::move(value));
    }
    return block;
}

bool is_brace(char32_t c) { return c == '{' || c == '}'; }
bool in_word(char32_t c) { return !regex_space(c) && !is_brace(c); }

// The tokens of `\{|\}|[^\s{}]+(?:[ \t]+[^\s{}]+)*`.
std::vector<std::string_view> gro_tokens(std::string_view t) {
    // These views point into `t`, which has to outlive them.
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
            // Blanks join two words only if another word follows; otherwise `i` stays at the
            // word's end and the blanks drop out. `map  wood01 }` gives `map  wood01` and `}`.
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

// Comment removal stops at a line feed, so a lone CR left in place would let a comment swallow the
// lines after it. `a\r\r\nb` becomes `a\n\nb`.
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

// Each round starts on a word's first byte, so no empty word can arise. The views point into
// `line`.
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
    // The directory goes first, or `dir.gro/readme` would be searched for its extension in the
    // wrong part.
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

std::string strip_comments(std::string_view text) { return text_scan::strip_comments(text, true); }

std::vector<FxBlock> parse_fx(std::string_view text) {
    const std::string t = strip_comments(text);
    std::vector<FxBlock> blocks;
    text_scan::for_each_block(t, true, [&](const text_scan::BlockMatch& m) { blocks.push_back(read_block(m)); });
    return blocks;
}

std::vector<CliLine> parse_cli(std::string_view text) {
    const std::string t = strip_comments(text);
    std::vector<CliLine> out;
    for (std::string_view raw : util::split_lines(t)) {
        const std::string_view line = trim(raw);
        if (line.empty()) continue;
        // `line` is trimmed and not empty, so the name has at least one character.
        const std::size_t name_end = skip_while(line, 0, [](char32_t c) { return !py_space(c); });
        CliLine cli{std::string(line.substr(0, name_end)), std::nullopt};
        // Trimming also means that text after the name ends in a non-space, so `args` is never
        // present but empty. `set  speed   1` gives `speed   1`.
        if (name_end < line.size()) cli.args = std::string(line.substr(skip_while(line, name_end, py_space)));
        out.push_back(std::move(cli));
    }
    return out;
}

zvk_core::Result<std::vector<GroStage>, std::string> parse_gro(std::string_view text) {
    const std::string t = strip_comments(text);
    const std::vector<std::string_view> tokens = gro_tokens(t);
    // A word never contains a brace, so one byte decides. `k` is not checked here; callers compare
    // it with the token count first.
    const auto is = [&](std::size_t k, char brace) { return tokens[k].size() == 1 && tokens[k][0] == brace; };
    const auto is_word = [&](std::size_t k) { return !is(k, '{') && !is(k, '}'); };
    const std::string unterminated = "unterminated .gro block";

    std::vector<GroStage> stages;
    std::size_t pos = 0;
    while (pos < tokens.size()) {
        // The bound on `pos + 1` has to come before the look at that token.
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
                // Groups go one level deep. A second opening brace ends the whole read, and the
                // stages collected so far are dropped.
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

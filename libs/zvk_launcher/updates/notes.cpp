#include "zvk_launcher/updates/notes.hpp"

#include <algorithm>

#include "zvk_core/text.hpp"

namespace zvk_launcher::updates {
namespace {

std::string without(std::string_view text, std::string_view mark) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0;;) {
        const auto next = text.find(mark, at);
        out.append(text.substr(at, next - at));
        if (next == std::string_view::npos) return out;
        at = next + mark.size();
    }
}

void join(std::string& to, std::string_view more) {
    if (!to.empty()) to += ' ';
    to += more;
}

}  // namespace

// Each round deletes the first "[" and the "](...)" after it. Done on the
// whole text again and again that is quadratic, so the text is kept as the
// finished part (which holds no "["), a middle built by the rounds (which
// holds no "](" of its own) and the untouched rest of the line: then each
// byte is looked at a bounded number of times.
std::string inline_text(std::string_view line) {
    const std::string plain = without(without(line, "**"), "`");
    std::string done;
    std::string mid;
    std::size_t from = 0;  // where `mid` begins
    std::string_view rest = plain;
    for (;;) {
        std::size_t open = mid.find('[', from);
        if (open == std::string::npos) {
            done.append(mid, from);
            mid.clear();
            from = 0;
            const auto at = rest.find('[');
            if (at == std::string_view::npos) break;
            done.append(rest.substr(0, at));
            mid.push_back('[');  // `mid` is empty here
            rest.remove_prefix(at + 1);
            open = 0;
        }
        done.append(mid, from, open - from);
        from = open;
        // The first "](" after the "[": where the middle ends in "]" and the
        // rest begins with "(", else in the rest.
        if (mid.back() == ']' && rest.starts_with('(')) {
            const auto close = rest.find(')', 1);
            if (close == std::string_view::npos) break;
            mid.pop_back();
            rest.remove_prefix(close + 1);
        } else {
            const auto link = rest.find("](");
            if (link == std::string_view::npos) break;
            const auto close = rest.find(')', link + 2);
            if (close == std::string_view::npos) break;
            mid.append(rest.substr(0, link));
            rest.remove_prefix(close + 1);
        }
        from = open + 1;  // the "[" goes
    }
    done.append(mid, from);
    done.append(rest);
    return done;
}

std::vector<Block> notes(std::string_view body) {
    using Kind = Block::Kind;
    std::vector<Block> blocks;
    bool continues = false;
    while (!body.empty()) {
        const auto end = body.find('\n');
        std::string_view line = body.substr(0, end);
        body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        const std::string_view text = zvk_core::trim_white_space(line);
        const std::size_t indent = static_cast<std::size_t>(text.data() - line.data());
        if (text.empty()) {
            continues = false;
        } else if (text.starts_with('>')) {
            const std::string_view quote = zvk_core::trim_white_space(text.substr(1));
            if (quote.size() >= 2 && quote.starts_with("[!") && quote.ends_with(']')) {
                blocks.push_back({Kind::Quote, {}, 0});
                continues = true;
            } else if (!quote.empty()) {
                if (continues && !blocks.empty() && blocks.back().kind == Kind::Quote)
                    join(blocks.back().text, inline_text(quote));
                else
                    blocks.push_back({Kind::Quote, inline_text(quote), 0});
                continues = true;
            } else {
                continues = false;
            }
        } else if (text.starts_with('#')) {
            std::string_view heading = text;
            while (heading.starts_with('#')) heading.remove_prefix(1);
            blocks.push_back({Kind::Heading, inline_text(zvk_core::trim_white_space(heading)), 0});
            continues = false;
        } else if (text.starts_with("- ") || text.starts_with("* ")) {
            blocks.push_back({Kind::Bullet, inline_text(zvk_core::trim_white_space(text.substr(2))), indent / 2});
            continues = true;
        } else {
            if (continues && !blocks.empty() && blocks.back().kind != Kind::Heading)
                join(blocks.back().text, inline_text(text));
            else
                blocks.push_back({Kind::Paragraph, inline_text(text), 0});
            continues = true;
        }
    }
    std::erase_if(blocks, [](const Block& b) { return b.kind == Kind::Quote && b.text.empty(); });
    return blocks;
}

}  // namespace zvk_launcher::updates

/*
 * Walks the format once, copying plain bytes as Latin-1 and turning each conversion into text from
 * the next script word. Output is UTF-8, so a byte of 0x80 or more adds two bytes. Length is
 * tested only between items, so one long string can pass the limit, and the tail trims the excess.
 */
#include "zvk_vrell/frontend/printf.hpp"

#include <bit>
#include <string_view>

#include <fmt/format.h>

#include "zvk_core/rust_fmt.hpp"
#include "zvk_core/text.hpp"

namespace zvk_vrell::frontend {

std::string printf(const memory::Memory& memory, std::span<const std::uint8_t> format,
                   std::span<const std::uint32_t> args) {
    // Length letters are skipped too: "%lld" still takes one 32-bit word.
    constexpr std::string_view skipped = "-+ #0123456789.lh";
    std::string out;
    std::size_t next = 0;
    auto take = [&] { return next < args.size() ? args[next++] : 0u; };
    auto latin1 = [&](std::uint8_t b) { zvk_core::append_utf8(out, b); };
    for (std::size_t k = 0; k < format.size() && out.size() <= kPrintfLimit; ++k) {
        if (format[k] != '%') {
            latin1(format[k]);
            continue;
        }
        ++k;
        while (k < format.size() && skipped.find(static_cast<char>(format[k])) != std::string_view::npos) ++k;
        // A format ending inside a conversion, such as "50%", drops it and takes no word.
        if (k == format.size()) break;
        const auto c = static_cast<char>(format[k]);
        if (c == '%') {
            out += '%';
            continue;
        }
        // Taken before the letter is checked, so an unknown one uses a word too: "%q %d" with 1
        // and 2 gives "q 2".
        const std::uint32_t w = take();
        const float f = std::bit_cast<float>(w);
        switch (c) {
            case 'd':
            case 'i': out += fmt::format("{}", static_cast<std::int32_t>(w)); break;
            case 'u': out += fmt::format("{}", w); break;
            case 'x': out += fmt::format("{:x}", w); break;
            case 'X': out += fmt::format("{:X}", w); break;
            case 'c': latin1(static_cast<std::uint8_t>(w)); break;
            case 'f': out += zvk_core::fixed(f, 6); break;
            case 'e':
            case 'g': out += zvk_core::display(f); break;
            case 's':
                if (auto s = memory.cstr(w)) out += zvk_core::utf8_lossy(*s);
                break;
            default: latin1(format[k]); break;
        }
    }
    if (out.size() > kPrintfLimit) {
        // out[cut] is the first byte dropped; while it continues a character, the cut moves back
        // to that character's start.
        std::size_t cut = kPrintfLimit;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    return out;
}

}  // namespace zvk_vrell::frontend

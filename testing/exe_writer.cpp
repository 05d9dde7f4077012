/*
 * Produces 32-bit PE files in two stages: a game description is laid out as machine code and
 * read-only data at fixed addresses, then a general writer wraps sections in headers. Strings and
 * records are placed before the code is emitted, because the instructions embed their addresses.
 * The general writer likewise settles each section's file offset before writing the headers that
 * name it. Nothing checks that sections stay apart, so a larger layout must still fit between the
 * fixed addresses.
 */
#include "testing/exe_writer.hpp"

#include <algorithm>

#include "testing/byte_buffer.hpp"

namespace zvk_testing::exe {
namespace {

constexpr std::uint32_t kSectionAlignment = 0x1000;
constexpr std::uint32_t kPeOffset = 0x80;
constexpr std::uint16_t kOptionalHeaderSize = 224;

// These are absolute addresses, with the image base included; section headers and the entry point
// need them with kImageBase subtracted. The code's 20438 bytes end at 0x4C6346, well before
// .rdata, and .rdata has 0x9C000 bytes before .data begins.
constexpr std::uint32_t kCode = 0x4C1370;
constexpr std::uint32_t kCodeSize = 20438;
constexpr std::uint32_t kTextStart = 0x4C1000;
constexpr std::uint32_t kRdataStart = 0x5F1000;
constexpr std::uint32_t kCardTable = 0x5F1988;
constexpr std::uint32_t kStrings = 0x5F1A20;
constexpr std::uint32_t kDataStart = 0x68D000;
constexpr std::uint32_t kNameTable = 0x68D530;

// Gives the next multiple of `to`, leaving exact multiples alone: with 0x200, 0x201 becomes 0x400
// and 0x400 stays. `to` must not be zero, and a value within `to` of the 32-bit limit would wrap.
std::uint32_t round_up(std::uint32_t v, std::uint32_t to) { return (v + to - 1) / to * to; }

// The bytes of the load-set function and of ".rdata", laid out together
// because the code holds the addresses of the strings and records.
struct Layout {
    std::vector<std::uint8_t> code;
    std::vector<std::uint8_t> rdata;
};

Layout lay_out(const Game& game) {
    ByteBuffer rdata;
    rdata.zeros(kCardTable - kRdataStart);
    if (game.cards) rdata.append(*game.cards);
    // Pads up to the fixed start of the strings. The card table takes 150 of the 152 bytes between
    // the two addresses, so two zeros follow it; without cards the whole gap is zeros.
    rdata.zeros(kStrings - kRdataStart - rdata.size());
    // The address the next byte will get, so it has to be taken before that byte is appended.
    const auto here = [&] { return static_cast<std::uint32_t>(kRdataStart + rdata.size()); };
    const auto string = [&](const std::string& s) {
        const auto at = here();
        rdata.cstr(s);
        return at;
    };

    struct Addresses {
        std::uint32_t name = 0;
        std::uint32_t list = 0;
    };
    std::vector<Addresses> addresses;
    for (const auto& set : game.load_sets) {
        Addresses a;
        a.name = string(set.name);
        // The set's own string stays in .rdata even when its address is overridden, so an override
        // does not move anything placed after it.
        if (set.name_address) a.name = *set.name_address;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
        // Every string of the set goes in before its records, which must follow one another
        // without gaps.
        for (const auto& [first, second] : set.entries) pairs.emplace_back(string(first), string(second));
        while (rdata.size() % 16 != 0) rdata.u8(0);
        // The section starts on a multiple of 16, so aligning its size also aligns this address.
        // With an override the records are still written here, but the code points elsewhere.
        a.list = set.list_address.value_or(here());
        for (auto [first, second] : pairs) {
            rdata.u32(first);
            rdata.u32(second);
            rdata.u32(0xFFFFFFFF);  // the rest of a record is never read
            rdata.u32(0xFFFFFFFF);
        }
        rdata.zeros(16);  // a first value of 0 ends the list
        addresses.push_back(a);
    }

    // push ebp; mov ebp,esp; push esi; mov esi,[ebp+8]: the list table
    // comes in as the argument.
    ByteBuffer code;
    for (std::uint8_t b : {0x55, 0x8B, 0xEC, 0x56, 0x8B, 0x75, 0x08}) code.u8(b);
    for (std::size_t i = 0; i < game.load_sets.size(); ++i) {
        const auto& set = game.load_sets[i];
        // Name addresses are absolute and stored at an absolute slot, while list addresses go
        // through the table pointer in esi. Slot 2, for example, has its name at 0x68D538 and its
        // list at esi+12.
        code.u8(0xB8);  // mov eax, name
        code.u32(addresses[i].name);
        code.u8(0xA3);  // mov ds:[name slot], eax
        code.u32(kNameTable + 4 * set.slot);
        if (set.store_list) {
            const std::uint32_t d = 4 + 4 * set.slot;
            // The short form's displacement is a signed byte. Slot 30 gives 124 and fits; slot 31
            // gives 128, which would be read as -128, so it needs the 32-bit form.
            if (d < 0x80) {  // mov dword ptr [esi+d8], list
                for (std::uint8_t b : {0xC7, 0x46}) code.u8(b);
                code.u8(static_cast<std::uint8_t>(d));
            } else {  // mov dword ptr [esi+d32], list
                for (std::uint8_t b : {0xC7, 0x86}) code.u8(b);
                code.u32(d);
            }
            code.u32(addresses[i].list);
        }
        code.u8(0x68);  // push name
        code.u32(addresses[i].name);
        code.u8(0xE8);  // call back to the function's start
        // A call's operand counts from the instruction after it, hence the 4 bytes of the operand
        // itself. For a first set with a short list store, that is 34 bytes into the function, so
        // the operand is -34, written as 0xFFFFFFDE by unsigned wraparound.
        const auto next = static_cast<std::uint32_t>(kCode + code.size() + 4);
        code.u32(kCode - next);
    }
    const std::array<std::uint8_t, 3> epilogue{0x5E, 0x5D, 0xC3};  // pop esi; pop ebp; ret
    // Fills with nops up to the epilogue so that the function keeps its fixed length. A set takes
    // at most 30 bytes, so one for each of the 371 slots needs no more than 11137; resize would
    // cut off code beyond the limit.
    code.bytes.resize(kCodeSize - epilogue.size(), 0x90);
    code.append(epilogue);
    return {std::move(code.bytes), std::move(rdata.bytes)};
}

}  // namespace

std::vector<std::uint8_t> write(const Image& image) {
    const auto count = static_cast<std::uint16_t>(image.sections.size());
    // 24 is the PE signature and file header, 40 one section header. Three sections need 496 bytes
    // and fit in 0x200; a fourth makes 536 and moves the first raw data to 0x400.
    const std::uint32_t headers = round_up(kPeOffset + 24 + kOptionalHeaderSize + 40 * count, kFileAlignment);

    // Raw data places and sizes first: the headers name them.
    std::vector<std::uint32_t> raw_offset(count, 0), raw_size(count, 0);
    std::uint32_t file_end = headers;
    std::uint32_t image_end = kSectionAlignment;
    for (std::size_t i = 0; i < count; ++i) {
        const Section& s = image.sections[i];
        // The section referred to must come earlier, since its offset and size are read from
        // entries this loop has already filled.
        if (s.shares_raw_of) {
            raw_offset[i] = raw_offset[*s.shares_raw_of];
            raw_size[i] = s.raw_size.value_or(raw_size[*s.shares_raw_of]);
        } else if (!s.data.empty()) {
            raw_offset[i] = file_end;
            // An explicit raw size changes only the header. The file still advances by the real
            // data, so a header can claim more or less than is present without moving later
            // sections.
            raw_size[i] = s.raw_size.value_or(round_up(static_cast<std::uint32_t>(s.data.size()), kFileAlignment));
            file_end += round_up(static_cast<std::uint32_t>(s.data.size()), kFileAlignment);
        } else {
            raw_size[i] = s.raw_size.value_or(0);
        }
        const auto vsize = s.virtual_size.value_or(static_cast<std::uint32_t>(s.data.size()));
        // A section of size zero still occupies one page of the image, by counting as one byte.
        image_end = std::max(image_end, round_up(s.virtual_address + std::max(vsize, 1u), kSectionAlignment));
    }

    ByteBuffer out;
    out.u16(0x5A4D);  // "MZ"
    out.u16(0x90);    // bytes on the last page
    out.u16(3);       // pages
    out.u16(0);       // relocations
    out.u16(4);       // header paragraphs
    out.u16(0);
    out.u16(0xFFFF);
    out.u16(0);       // ss
    out.u16(0xB8);    // sp
    out.u16(0);       // checksum
    out.u16(0);       // ip
    out.u16(0);       // cs
    out.u16(0x40);    // relocation table
    out.zeros(60 - out.size());
    // The PE header's offset belongs at byte 60 of the DOS header, so the padding before it must
    // end exactly there.
    out.u32(kPeOffset);
    out.zeros(kPeOffset - out.size());

    out.text(std::string_view("PE\0\0", 4));
    out.u16(0x014C);  // i386
    out.u16(count);
    out.u32(0);  // time stamp
    out.u32(0);  // symbol table
    out.u32(0);  // symbols
    out.u16(kOptionalHeaderSize);
    out.u16(0x010F);  // executable, 32-bit, relocations and symbols stripped

    const std::size_t optional_start = out.size();
    out.u16(0x010B);  // PE32
    out.u8(6);
    out.u8(0);
    std::uint32_t code_size = 0, data_size = 0;
    for (std::size_t i = 0; i < count; ++i)
        ((image.sections[i].characteristics & 0x20) ? code_size : data_size) += raw_size[i];
    out.u32(code_size);
    out.u32(data_size);
    out.u32(0);                    // uninitialised data
    out.u32(kCode - kImageBase);   // entry point
    out.u32(kTextStart - kImageBase);
    out.u32(kRdataStart - kImageBase);
    out.u32(image.image_base);
    out.u32(kSectionAlignment);
    out.u32(kFileAlignment);
    for (std::uint16_t v : {4, 0, 0, 0, 4, 0}) out.u16(v);  // OS, image and subsystem versions
    out.u32(0);
    out.u32(image_end);
    out.u32(headers);
    out.u32(0);      // checksum
    out.u16(2);      // GUI subsystem
    out.u16(0);
    for (std::uint32_t v : {0x100000u, 0x1000u, 0x100000u, 0x1000u}) out.u32(v);  // stack and heap
    out.u32(0);
    out.u32(16);  // data directories, all empty
    out.zeros(16 * 8);
    // The fields above come to 96 bytes and the directories to 128, which is already the declared
    // 224, so this adds nothing unless a field is removed.
    out.zeros(kOptionalHeaderSize - (out.size() - optional_start));

    for (std::size_t i = 0; i < count; ++i) {
        const Section& s = image.sections[i];
        std::string name = s.name.substr(0, 8);
        // A name of eight characters fills the field with no terminating zero; shorter ones are
        // padded with zeros.
        name.resize(8, '\0');
        out.text(name);
        out.u32(s.virtual_size.value_or(static_cast<std::uint32_t>(s.data.size())));
        out.u32(s.virtual_address);
        out.u32(raw_size[i]);
        out.u32(raw_offset[i]);
        out.u32(0);
        out.u32(0);
        out.u16(0);
        out.u16(0);
        out.u32(s.characteristics);
    }
    out.zeros(headers - out.size());
    for (std::size_t i = 0; i < count; ++i) {
        const Section& s = image.sections[i];
        // Must skip the same sections, in the same order, as the pass that assigned offsets;
        // otherwise the data would not land where the headers say.
        if (s.shares_raw_of || s.data.empty()) continue;
        out.append(s.data);
        out.zeros(raw_offset[i] + round_up(static_cast<std::uint32_t>(s.data.size()), kFileAlignment) - out.size());
    }
    return out.bytes;
}

Image game_image(const Game& game) {
    Layout l = lay_out(game);
    // int3 before the function. Sized once: g++ 12 misreads an insert at
    // the end as a copy out of bounds.
    std::vector<std::uint8_t> text(kCode - kTextStart + l.code.size(), 0xCC);
    std::copy(l.code.begin(), l.code.end(), text.begin() + (kCode - kTextStart));
    Image image;
    image.sections.push_back({.name = ".text",
                              .virtual_address = kTextStart - kImageBase,
                              .data = std::move(text),
                              .characteristics = 0x60000020});  // code, executable, readable
    image.sections.push_back({.name = ".rdata", .virtual_address = kRdataStart - kImageBase, .data = std::move(l.rdata)});
    // The name table starts 0x530 into this section and slot 370 ends at 0xAFC, so one page holds
    // it.
    image.sections.push_back({.name = ".data",
                              .virtual_address = kDataStart - kImageBase,
                              .virtual_size = 0x1000,
                              .characteristics = 0xC0000080});  // uninitialised, readable, writable
    return image;
}

std::vector<std::uint8_t> game_exe(const Game& game) { return write(game_image(game)); }

std::vector<std::uint8_t> load_set_code(const Game& game) { return lay_out(game).code; }

Image shared_strings_image(const Game& game, std::uint32_t records, std::size_t length) {
    constexpr std::uint32_t kShared = 0x700000;
    Game g = game;
    // Each set points at the one shared list, so every set expands to all the records while the
    // file stores them once.
    for (auto& set : g.load_sets) set.list_address = kImageBase + kShared;
    Image image = game_image(g);
    ByteBuffer shared;
    // The string follows the records and their 16-byte terminator: with 2 records it starts 48
    // bytes into the section. With five or more records the length should be at least 4, so that
    // the largest offset still lands on the string or its final zero.
    const std::uint32_t text = kImageBase + kShared + 16 * records + 16;
    for (std::uint32_t r = 0; r < records; ++r)
        for (std::uint32_t word : {text, text + r % 5, 0u, 0u}) shared.u32(word);
    shared.zeros(16);  // the list's end
    shared.bytes.insert(shared.bytes.end(), length, 'e');
    shared.u8(0);
    image.sections.push_back({.name = ".shared", .virtual_address = kShared, .data = std::move(shared.bytes)});
    return image;
}

CardTable card_table() {
    CardTable t{};
    std::uint8_t card = 1;
    int empty = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        // Every third slot from 1 is empty until 46 are used, the last at slot 136. Without that
        // limit there would be 50, leaving only 100 slots for the 104 cards.
        if (i % 3 == 1 && empty < 46) {
            t[i] = 255;
            ++empty;
        } else {
            t[i] = card++;
        }
    }
    return t;
}

}  // namespace zvk_testing::exe

// The old executable's section table, load-set table and card table.
#include "fuzz/input.hpp"
#include "zvk_formats/exe.hpp"
#include "zvk_formats/loadset.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const zvk_fuzz::Bytes bytes{data, size};
    // Adding the image base turns a section's relative start into the full address that offset_of
    // is given. The two table readers below run even when no section table parses.
    if (auto sections = zvk_formats::exe::pe_sections(bytes))
        for (const auto& s : sections->sections) (void)sections->offset_of(sections->image_base + s.virtual_address);
    (void)zvk_formats::flow::loadset_table(bytes);
    (void)zvk_formats::exe::card_numbers(bytes);
    return 0;
}

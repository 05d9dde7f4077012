// Brace-block definition texts, read as every kind.
#include "fuzz/input.hpp"
#include "zvk_formats/text_defs.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using zvk_formats::text_defs::Kind;
    // Each kind reads the same bytes in its own call, and a parse error is dropped so the next
    // kind still runs.
    for (Kind kind : {Kind::Pot, Kind::Lot, Kind::Trl, Kind::Got, Kind::Cli, Kind::Gro})
        (void)zvk_formats::text_defs::parse(kind, {data, size});
    return 0;
}

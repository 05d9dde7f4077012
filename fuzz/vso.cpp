// Compiled script objects: the tables, the code check, the functions and
// the disassembly of each, and the layer and resource records.
#include "fuzz/input.hpp"
#include "zvk_formats/vso.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto object = zvk_formats::vso::Vso::parse({data, size});
    if (!object) return 0;
    (void)object->check_code();
    (void)object->layers();
    (void)object->resources();
    auto functions = object->functions();
    if (!functions) return 0;
    for (const auto& f : *functions) (void)object->disassemble(f.start, f.end);
    return 0;
}

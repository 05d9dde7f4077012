/*
 * Seeds an assembled program, an empty object, one holding layer data and one holding resource
 * records. The program comes from source text, the others from bytes or records.
 */
#include <cstdio>
#include <cstdlib>

#include "fuzz/seeds/seeds.hpp"
#include "testing/vso_assembler.hpp"

namespace zvk_fuzz {

std::vector<std::uint8_t> every_layer_record();  // seeds/fe_layer.cpp

std::vector<Seed> seeds_vso() {
    // In main, table is read for the address of msg, which is then passed to @Print, so a
    // reference runs from code through .data into .lit.
    constexpr const char* source = R"(
.header 0x12345678
.func main
    ENTER 8 4
    ADDRG table
    INDIRI4
    ARGI
    ADDRG @Print
    CALLI
    POP
    CNSTI4 0
    RETI
    END
.func loop
    ENTER 0 0
    CNSTF4 1.5
    CNSTI4 -3
    LTI done
    ADDRG @Print
    CALLV
done:
    RETV
    END
.data
table: .word msg
.global counter
    .word 7
.lit
msg: .string "hi"
.bss
.global buffer
    .space 16
)";
    std::vector<Seed> out;
    auto obj = zvk_testing::vso::assemble(source);
    // The source is fixed, so a failure here means that it no longer suits the assembler; stopping
    // keeps the seed from going missing unnoticed.
    if (!obj) {
        std::fprintf(stderr, "vso seed: %s\n", obj.error().c_str());
        std::abort();
    }
    out.push_back(seed("two_functions", obj->bytes));
    out.push_back(seed("empty", zvk_testing::vso::Assembler().bytes()));
    out.push_back(seed("layer_data", every_layer_record()));
    zvk_testing::vso::Assembler resources;
    const zvk_testing::vso::ResourceRecord records[] = {
        {1, "tex.fsh", std::nullopt, 0x04030201, std::nullopt, {}},
        {2, "model.mpf", "anim.skl", 0, 0xABCD, {{"red", "r", 5}, {"blue", "b", 6}}},
    };
    // Fills the assembler from the records, so it must run before bytes() is taken.
    zvk_testing::vso::resource_data(resources, records);
    out.push_back(seed("resource_data", resources.bytes()));
    return out;
}

}  // namespace zvk_fuzz

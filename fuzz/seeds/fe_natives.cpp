#include <bit>

#include "fuzz/fe_natives.hpp"
#include "fuzz/seeds/seeds.hpp"
#include "zvk_vrell/frontend/natives.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_fe_natives() {
    using fe_natives::Call;
    auto at = [](std::string_view name) {
        for (std::size_t k = 0; k < zvk_vrell::frontend::kNativeCount; ++k)
            if (zvk_vrell::frontend::native_names[k] == name) return static_cast<std::uint8_t>(k);
        return std::uint8_t{255};
    };
    const std::uint32_t lit = fe_natives::kLit;
    const std::uint32_t wide = lit + 24;
    std::vector<Seed> out;
    out.push_back(seed("datastore", fe_natives::encode({
                                        {at("DataStore_SetU16"), 0, {0xA, 0x12345, 1}},
                                        {at("DataStore_GetS16"), 0, {0xA, 1}},
                                        {at("DataStore_SetUserType"), 0, {0xB, lit, 1}},
                                        {at("DataStore_GetUserType"), 0, {0xB, 1}},
                                        {at("DataStore_SetFP32"), 2, {0xC, std::bit_cast<std::uint32_t>(1.5f)}},
                                        {at("DataStore_CreateEntry"), 0, {0xE, 2, 3, 0, 0}},
                                        {at("DataStore_GetU32"), 0, {0xA, 0x400000}},
                                    })));
    out.push_back(seed("engine", fe_natives::encode({
                                     {at("VRELL_Printf"), 0, {lit, lit, 5, 0x3FC00000, 0xE9, 0xAB, 0x3DCCCCCD}},
                                     {at("VRELL_CalcCRC"), 0, {lit, 4, 7}},
                                     {at("VRELL_CalcCRCFromCHAR"), 0, {lit}},
                                     {at("VRELL_CalcCRCFromWCHAR"), 0, {wide}},
                                     {at("VRELL_CheckCRC"), 0, {1, 2}},
                                     {at("srand"), 0, {30091}},
                                     {at("rand"), 0, {}},
                                     {210, 0, {1, 2}},
                                     {at("Memcard_ChangeState"), 0, {3, 31}},
                                     {at("LayerObj_SetX"), 2, {0x20000040, 0x3F800000}},
                                 })));
    return out;
}

}  // namespace zvk_fuzz

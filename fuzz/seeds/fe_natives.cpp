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
    // Cards, link packets and the general natives; the input ends with a card table.
    auto cards = fe_natives::encode({
        {at("General_SetSkyhoopCard"), 0, {2, 5, 1}},
        {at("General_SetSkyhoopCard"), 0, {0xFFFFFFFF, 37, 1}},
        {at("General_TotalSkyhoopCards"), 0, {}},
        {at("GBALink_SendHCardPacket"), 0, {0, 0x55}},
        {at("GBALink_SendHCardPacket"), 0, {0, 0x56, 14, 9}},
        {at("GBALink_SendHCardPacket"), 0, {0, 0x56, 0xFFFFFFFF, 0}},
        {at("General_SetSkyhoopCardTexture"), 0, {lit, lit + 4}},
        {at("General_PlayMovie"), 0, {lit, 1}},
        {at("General_FrontendEntry"), 0, {1}},
        {at("General_InitMatch"), 0, {}},
        {at("General_Light_SetDirection_1"), 7, {0, 0, 0x40000000}},
        {at("General_SetLoadingController"), 0, {}},
    });
    for (std::size_t k = 0; k < 150; ++k) cards.push_back(k < 104 ? static_cast<std::uint8_t>(k + 1) : 255);
    cards[cards.size() - 2] = 0;
    cards[cards.size() - 1] = 200;
    out.push_back(seed("cards", std::move(cards)));
    return out;
}

}  // namespace zvk_fuzz

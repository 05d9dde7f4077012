/*
 * Builds seeds that are lists of calls to the frontend's native functions, each with the native's
 * index, a small number and its argument words, which encode packs into bytes. Natives are looked
 * up by name, so the seeds follow the table when its order changes. Later seeds name layer objects
 * by the handles of the tests' stage. Within a seed the order counts, since later calls often name
 * what earlier ones set.
 */
#include <bit>

#include "fuzz/fe_natives.hpp"
#include "fuzz/seeds/seeds.hpp"
#include "testing/fe_every_kind.hpp"
#include "zvk_vrell/frontend/natives.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_fe_natives() {
    using fe_natives::Call;
    // Finds a native's index by searching the table from the start, and gives 255 for a name that
    // is not there, so a misspelled name still builds a seed. The index is cut to one byte: 255
    // stands apart from real natives only while the table has at most 255 of them.
    auto at = [](std::string_view name) {
        for (std::size_t k = 0; k < zvk_vrell::frontend::kNativeCount; ++k)
            if (zvk_vrell::frontend::native_names[k] == name) return static_cast<std::uint8_t>(k);
        return std::uint8_t{255};
    };
    const std::uint32_t lit = fe_natives::kLit;
    // The wide text call gets its own place, 24 bytes past the one the narrow text calls use.
    const std::uint32_t wide = lit + 24;
    std::vector<Seed> out;
    // Each value is set before it is read back under the same key and index, as with 0xA and 1.
    // The first value, 0x12345, does not fit in 16 bits; its low half is 0x2345. The last read
    // asks for index 0x400000, far from the ones set.
    out.push_back(seed("datastore", fe_natives::encode({
                                        {at("DataStore_SetU16"), 0, {0xA, 0x12345, 1}},
                                        {at("DataStore_GetS16"), 0, {0xA, 1}},
                                        {at("DataStore_SetUserType"), 0, {0xB, lit, 1}},
                                        {at("DataStore_GetUserType"), 0, {0xB, 1}},
                                        {at("DataStore_SetFP32"), 2, {0xC, std::bit_cast<std::uint32_t>(1.5f)}},
                                        {at("DataStore_CreateEntry"), 0, {0xE, 2, 3, 0, 0}},
                                        {at("DataStore_GetU32"), 0, {0xA, 0x400000}},
                                    })));
    // Arguments are plain 32-bit words, so a float goes in as its bit pattern: 0x3F800000 is 1.0.
    // One call gives the index 210 directly and does not depend on a name.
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
    // Appends 150 bytes after the encoded calls: 1 to 104 in order, then 46 times 255. The next
    // two lines replace the last two of these, so they must come after the loop; before it, they
    // would overwrite the end of the calls.
    for (std::size_t k = 0; k < 150; ++k) cards.push_back(k < 104 ? static_cast<std::uint8_t>(k + 1) : 255);
    cards[cards.size() - 2] = 0;
    cards[cards.size() - 1] = 200;
    // The bytes are moved out, so cards must not be used after this.
    out.push_back(seed("cards", std::move(cards)));
    // The layer objects by index, as the host's stage builds them.
    namespace st = zvk_testing::every_kind;
    const auto obj = [](std::size_t i) { return st::handle(i); };
    // Keeps the bits of the float where a cast would convert the number: f(1) is 0x3F800000, while
    // a bare 1 in a list is the integer.
    const auto f = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    // The width of 70000 is more than 16 bits can hold. The last call sets the lowest bit of the
    // sprite's handle instead of passing it as the stage gives it.
    out.push_back(seed("placement", fe_natives::encode({
                                        {at("LayerObj_SetW"), 2, {obj(st::Sprite), f(70000.0f)}},
                                        {at("LayerObj_SetPosition"), 0, {obj(st::Sprite), f(1), f(2), f(3)}},
                                        {at("LayerObj_SetRGBA"), 0, {obj(st::Sprite)}},
                                        {at("LayerObj_SetFlag"), 0, {obj(st::Menu), 0x100, 1}},
                                        {at("LayerObj_ResetFlag"), 0, {obj(st::Menu), 0x10, 1}},
                                        {at("LayerObj_SetInputBlock"), 0, {obj(st::Other), 1}},
                                        {at("LayerObj_GetW"), 0, {obj(st::Sprite)}},
                                        {at("LayerObj_SetX"), 0, {obj(st::Sprite) | 1}},
                                    })));
    // The child index 0x10002 has a 2 in its low half and one bit set above it, so it is small
    // only if cut to 16 bits. The extents call gets two places four bytes apart, room for one word
    // in the first before the second begins.
    out.push_back(seed("tree", fe_natives::encode({
                                   {at("LayerObj_GetChildObject"), 0, {obj(st::Menu), 0x10002}},
                                   {at("LayerObj_GetSiblingObject"), 0, {obj(st::ItemA)}},
                                   {at("LayerObj_GetObject"), 0, {obj(st::Other), 6}},
                                   {at("LayerObj_GetUserParam"), 0, {obj(st::Sprite), st::kUserTag, lit}},
                                   {at("LayerObj_GetCalculatedExtents"), 0, {obj(st::Menu), lit, lit + 4}},
                               })));
    // The size and timer actions on the sprite both carry the number 2, and the kill call names
    // that number after both are added. The word 0xFFFFFFF9 is -7 when read as signed. The last
    // call uses the stage's own watcher key on the menu, not the 9 given to the sprite just
    // before.
    out.push_back(seed("actions", fe_natives::encode({
                                      {at("LayerObj_AddAction_Size"), 0, {obj(st::Sprite), 2, 64, 32, 1000}},
                                      {at("LayerObj_AddAction_Timer"), 0, {obj(st::Sprite), 2, 3, 500, 7}},
                                      {at("LayerObj_Sprite_AddAction_Animate"), 0, {obj(st::Strip), 1, 8, 1, 1, 1000}},
                                      {at("LayerObj_Puppet_AddAction_RelativeSpline"), 0,
                                       {obj(st::Puppet), 3, 1000, lit, 4, 0, 9}},
                                      {at("LayerObj_KillAction"), 0, {obj(st::Sprite), 2}},
                                      {at("LayerObj_ActivateWipe"), 0, {obj(st::ItemA), st::kWipe, 1, 1000, 5}},
                                      {at("LayerObj_AddWipeWatcher"), 0, {obj(st::Sprite), 9, f(0.5f), 0xFFFFFFF9, 1}},
                                      {at("LayerObj_DeleteWipeWatcher"), 0, {obj(st::Menu), st::kWatcherKey}},
                                  })));
    // The selection is set first by an object's handle and then by index 0, so the read that
    // follows comes after both ways of setting it.
    out.push_back(seed("menus", fe_natives::encode({
                                    {at("LayerObj_Menu_SetCurrentSelection"), 0, {obj(st::Menu), obj(st::ItemC)}},
                                    {at("LayerObj_Menu_SetCurrentSelectionIndex"), 0, {obj(st::Menu), 0}},
                                    {at("LayerObj_Menu_GetCurrentSelectionIndex"), 0, {obj(st::Menu)}},
                                    {at("LayerObj_Slider_SetValue"), 0, {obj(st::Slider), f(0.5f)}},
                                    {at("LayerObj_Text_SetStringIDWithIndex"), 0, {obj(st::ItemA), 0x51, 2}},
                                    {at("LayerObj_Text_SetEffectFlag"), 0, {obj(st::ItemA), 3}},
                                })));
    // The strip gets a new resource before the label and reset calls, so those two run after the
    // change. The camera call takes a second handle, the puppet's, as its argument.
    out.push_back(seed("sprites", fe_natives::encode({
                                      {at("LayerObj_AnimatedSprite_SetResourceID"), 0, {obj(st::Strip), 9, 12}},
                                      {at("LayerObj_AnimatedSprite_GotoLabel"), 0, {obj(st::Strip), 0x102}},
                                      {at("LayerObj_AnimatedSprite_ResetAnimation"), 0, {obj(st::Strip)}},
                                      {at("LayerObj_Particle_SetDesc"), 0, {obj(st::Particles), lit}},
                                      {at("LayerObj_Camera_SetInterest"), 0, {obj(st::Camera), obj(st::Puppet)}},
                                  })));
    // The main animation and the overlay use the same id, kWave, and both are asked for before the
    // fade call, whose float argument is zero.
    out.push_back(seed("puppets", fe_natives::encode({
                                      {at("LayerObj_Puppet_PlayAnimCBID"), 0, {obj(st::Puppet), fe_natives::kWave, 2, 0, 9, 1, 2}},
                                      {at("LayerObj_Puppet_PlayAnimOverlay"), 0, {obj(st::Puppet), fe_natives::kWave, 1, 0, 1, 1}},
                                      {at("LayerObj_Puppet_FadeDownSecondaryAnims"), 1, {obj(st::Puppet), f(0.0f)}},
                                      {at("LayerObj_Puppet_LookAtPosition"), 0, {obj(st::Puppet), f(1), f(2), f(3)}},
                                  })));
    return out;
}

}  // namespace zvk_fuzz

// Memory-card saves: a host with the saved entries loads the input from its
// card (operation 5 to its result, answering every question with "no"),
// once as it stands and once with its checksum made to match, so that the
// loader's later checks and the unpacking see the bytes too; then every
// slot, and slot numbers whose offsets wrap in 32 bits, is packed,
// activated and deleted.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "testing/memcard_stage.hpp"

namespace {

namespace mc = zvk_vrell::memcard;

void load(std::vector<std::uint8_t> save) {
    // Built once: a copy is much cheaper than assembling the script again.
    static const zvk_testing::memcard_stage::CardStage base;
    zvk_testing::memcard_stage::CardStage s = base;
    auto card = std::make_shared<mc::MemoryCard>();
    card->image = std::move(save);
    s.host.memory_card.card = card;
    s.start();
    s.native("Memcard_ChangeState", {5});
    for (int frame = 0; frame < 64 && s.host.memory_card.state != 1; ++frame) {
        s.host.memcard_frame(s.vm);
        if (s.host.memory_card.waiting) s.native("Memcard_Reply", {1});
    }
    for (std::uint32_t slot : {0u, 1u, 2u, 3u, 4u, 0x40000000u, 0x40000001u, 0xFFFFFFFFu}) {
        s.set_u32(mc::kCurrentSlot, slot);
        s.native("Memcard_PrepareSlot");
        (void)s.native("Memcard_ActivateSlot", {slot});
    }
    s.native("Memcard_DeleteSlot", {1});
    s.native("Memcard_DeleteSlot", {0x40000000});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> save(data, data + size);
    load(save);
    if (save.size() >= 4) {
        const std::uint32_t sum = mc::checksum(save);
        for (int i = 0; i < 4; ++i) save[i] = static_cast<std::uint8_t>(sum >> (8 * i));
        load(std::move(save));
    }
    return 0;
}

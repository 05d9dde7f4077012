#pragma once
// The memory card the live game gives the old front end: the save image in
// one file of the save folder, and beside it the save-rules file of the
// gameplay packs that have played on that save.

#include <filesystem>
#include <optional>
#include <string_view>

#include "zvk_game/record/rules.hpp"
#include "zvk_vrell/memcard/card.hpp"

namespace zvk_game::record {

// Names the card file and the old game's save folder in the documents.
inline constexpr std::string_view save_title = "Tobble Bramwick - Skyhoop WC";

class SaveCard final : public zvk_vrell::memcard::CardIo {
public:
    SaveCard(zvk_vrell::memcard::DirCard card, Rules rules) : card_(std::move(card)), rules_(std::move(rules)) {}

    std::optional<std::uint64_t> free_bytes() override { return card_.free_bytes(); }
    bool exists() override { return card_.exists(); }
    zvk_core::Result<std::vector<std::uint8_t>, zvk_vrell::memcard::ReadError> read(std::uint64_t max) override {
        return card_.read(max);
    }
    // The card's own result; after a written card the rules file gains the
    // packs it lacks. A rules file that cannot be written is reported on
    // standard error and never fails the card.
    std::uint8_t write(std::span<const std::uint8_t> bytes) override;
    // The rules file goes with the card file.
    bool remove() override;

    const zvk_vrell::memcard::DirCard& card() const { return card_; }
    const Rules& rules() const { return rules_; }

private:
    zvk_vrell::memcard::DirCard card_;
    Rules rules_;
};

// In ZVK_SAVE_DIR when set, else the documents save folder; none when no
// save folder can be found. Its rules are the current pack stack's.
std::optional<SaveCard> save_card();

}  // namespace zvk_game::record

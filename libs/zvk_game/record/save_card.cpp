/*
 * Wraps the plain memory card so that each successful save also records which gameplay packs have
 * played on it. The card is written first, and its status alone decides what the game sees.
 */
#include "zvk_game/record/save_card.hpp"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <system_error>

#include <fmt/format.h>

#include "zvk_core/files.hpp"

namespace zvk_game::record {

namespace mc = zvk_vrell::memcard;

std::uint8_t SaveCard::write(std::span<const std::uint8_t> bytes) {
    const std::uint8_t status = card_.write(bytes);
    if (status != mc::kWritten) return status;
    const std::filesystem::path path = rules_path(card_.file());
    Rules merged = read_rules(card_.file());
    const std::size_t old_size = merged.size();
    // Pairs are added and none removed, so the file keeps a history. The same pack in a new
    // version counts as new: "1.0.0" and "1.1.0" both stay.
    for (const auto& pair : rules_)
        if (std::find(merged.begin(), merged.end(), pair) == merged.end()) merged.push_back(pair);
    // Nothing new to record: a file already there is left alone, and no empty one is made.
    if (merged.size() == old_size) {
        std::error_code ec;
        const auto status = std::filesystem::status(path, ec);
        const bool present = !ec && std::filesystem::exists(status);
        if (present || merged.empty()) return mc::kWritten;
    }
    auto text = rules_text(merged);
    if (!text) {
        std::cerr << fmt::format("save rules: {}: {}\n", path.string(), text.error());
        return mc::kWritten;
    }
    std::filesystem::path temp = path;
    // The temporary file sits in the same folder as the target.
    temp += ".part";
    const auto* data = reinterpret_cast<const std::uint8_t*>(text->data());
    if (auto written = zvk_core::write_atomic(path, temp, {data, text->size()}); !written)
        std::cerr << fmt::format("save rules: {}: {}\n", path.string(), written.error().text());
    return mc::kWritten;
}

bool SaveCard::remove() {
    // If the card stays, its rules stay with it.
    if (!card_.remove()) return false;
    std::error_code ec;
    // The error is dropped, since the card itself is already gone.
    std::filesystem::remove(rules_path(card_.file()), ec);
    return true;
}

std::optional<SaveCard> save_card() {
    std::optional<mc::DirCard> card;
    if (const char* dir = std::getenv("ZVK_SAVE_DIR")) {
        const std::filesystem::path folder(dir);
        card.emplace(folder, folder / save_title);
    } else {
        card = mc::DirCard::documents(save_title);
    }
    if (!card) return std::nullopt;
    return SaveCard(std::move(*card), rules_of(zvk_packs::current()));
}

}  // namespace zvk_game::record

#pragma once
// The Saves page's state: what it last read of the save, its companion,
// the backups and the match records, its status line and the question it
// is asking. Read on the page's first frame and after each action.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zvk_launcher/saves/backup.hpp"
#include "zvk_launcher/saves/played.hpp"
#include "zvk_launcher/saves/save.hpp"
#include "zvk_packs/save_rules.hpp"

namespace zvk_launcher::pages {

struct RestoreBackup {
    saves::Backup backup;
};
struct DeleteBackup {
    saves::Backup backup;
};
struct DeleteSave {};

using SavesQuestion = std::variant<RestoreBackup, DeleteBackup, DeleteSave>;

struct SavesView {
    std::optional<SavesQuestion> question{};
    std::vector<saves::Backup> backups{};
    zvk_packs::Rules rules{};
    std::vector<saves::Played> matches{};
    std::optional<std::string> written{};
    std::optional<std::string> message{};
    bool succeeded = false;
    std::variant<std::monostate, std::string, saves::Save> save_state{};
    bool loaded = false;
    // The Saves tab's fresh starts this state was made after; the tab
    // pressed again makes a new state.
    unsigned fresh = 0;
};

}  // namespace zvk_launcher::pages

#pragma once
// The pack workbench's state as the close dialog sees it. A stand-in until
// the workbench is built: no pack opens, it is dirty only when a caller
// marks it so, and saving writes nothing.

#include <filesystem>
#include <optional>
#include <string>

namespace zvk_assets::vfs {
class Vfs;
}

namespace zvk_studio::packs {

struct PackEditor {
    std::optional<std::filesystem::path> pack;  // the pack under edit
    std::string name;
    std::string status;
    bool changed = false;

    // The workbench with no pack open.
    static PackEditor create(const zvk_assets::vfs::Vfs&) { return {}; }
    bool dirty() const { return changed; }
    void save() {}
};

}  // namespace zvk_studio::packs

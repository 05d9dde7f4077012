#pragma once
// Native file and folder pickers. Each call blocks until the player has
// chosen or cancelled; cancelling answers nothing.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace gui {

// A named filter, extensions without the dot ("glTF binary", {"glb"}).
struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;
};

struct PickRequest {
    std::string title{};
    std::vector<FileFilter> filters{};
    std::optional<std::filesystem::path> folder{};  // where the picker opens
};

class Picker {
public:
    virtual ~Picker() = default;
    virtual std::optional<std::filesystem::path> pick_folder(const PickRequest& request) = 0;
    virtual std::optional<std::filesystem::path> pick_file(const PickRequest& request) = 0;
    virtual std::optional<std::vector<std::filesystem::path>> pick_files(const PickRequest& request) = 0;
};

enum class PickKind { Folder, File, Files };

// zenity's argument list for a request (the program name first).
std::vector<std::string> zenity_arguments(PickKind kind, const PickRequest& request);
// The paths zenity printed: one per line (the separator asked for), the
// last line break dropped; none for an empty answer.
std::vector<std::filesystem::path> zenity_paths(const std::string& printed);

// Runs `zenity --file-selection` as a child with an argument list (no
// shell). A missing zenity prints one line on standard error; it and a
// cancelled or failed picker answer nothing.
class ZenityPicker final : public Picker {
public:
    std::optional<std::filesystem::path> pick_folder(const PickRequest& request) override;
    std::optional<std::filesystem::path> pick_file(const PickRequest& request) override;
    std::optional<std::vector<std::filesystem::path>> pick_files(const PickRequest& request) override;
};

}  // namespace gui

#pragma once
// What the pack editor needs of the tuning and shaders tabs: whether a file
// is open, whether its text differs from its saved copy, and saving it.
// The tabs themselves draw and fill these.

#include <filesystem>
#include <optional>
#include <string>

namespace zvk_studio::packs {

// One text file being edited: its path, the text as edited and as saved.
struct EditedFile {
    std::optional<std::filesystem::path> file;  // none: nothing open
    std::string text;
    std::string saved;

    bool changed() const { return file && text != saved; }
    // Writes the text; "Saved {}." or "{path}: {reason}". On success the
    // written text becomes the saved copy.
    std::string save();
};

namespace tuning {
// The tuning tab: the script being edited, the registry's filter and the
// name typed for a new script.
struct TuningView {
    EditedFile script;
    std::string filter;
    std::string new_name;
    std::string save() { return script.save(); }
};
}  // namespace tuning

namespace shaders {
// The shaders tab: the shader source being edited, once a pack's shader
// list is loaded.
struct ShadersView {
    EditedFile source;
    std::string save() { return source.save(); }
};
}  // namespace shaders

}  // namespace zvk_studio::packs

#pragma once
// The look editor's state as the close dialog sees it: one stadium's look
// settings beside their saved copy. A stand-in until the look editor is
// built: its save writes nothing.

#include <string>
#include <vector>

#include "zvk_render/remaster/settings.hpp"

namespace zvk_studio::looks {

struct Looks {
    std::string stadium;
    zvk_render::remaster::Settings settings;
    zvk_render::remaster::Settings saved;
    std::vector<zvk_render::remaster::Settings> undo;  // oldest first
    std::vector<zvk_render::remaster::Settings> redo;
    std::string status;

    bool dirty() const { return !(settings == saved); }
    void save() {}
};

}  // namespace zvk_studio::looks

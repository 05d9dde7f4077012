#pragma once
// The table of named values a HUD scene reads: the scene's parameter
// defaults, overwritten by the game each frame or by the studio's values
// panel. Look-ups are by exact name; an absent name reads as number 0 and
// empty text.

#include <string>
#include <string_view>

#include "zvk_core/text_hash.hpp"
#include "zvk_hud/scene.hpp"

namespace zvk_hud {

class Values {
public:
    // Every parameter's default under its name; a later parameter of the
    // same name wins.
    static Values defaults(const Scene& scene);

    void set(std::string name, Value value);
    const Value* get(std::string_view name) const;
    bool empty() const { return map_.empty(); }

    std::string text(std::string_view name) const;
    float number(std::string_view name) const;
    // `show_if`: empty is true; "name" is true when present and not 0;
    // "!name" is true when absent or 0.
    bool shows(std::string_view condition) const;
    // Each "{name}" replaced by the value's text; a "{" without a "}" after
    // it stays as written.
    std::string substitute(std::string_view text) const;

private:
    zvk_core::TextMap<Value> map_;
};

}  // namespace zvk_hud

// The HUD editor's commands on any scene a file can hold: the first 16
// bytes pick commands and selections, the rest is the scene text. No
// command may crash, and after undo and redo the selection names an
// element or nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "zvk_studio/app/editor.hpp"
#include "zvk_studio/app/same.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t steps = 16;
    if (size < steps) return 0;
    auto scene = zvk_hud::Scene::from_ron(std::string_view(reinterpret_cast<const char*>(data) + steps, size - steps));
    if (!scene) return 0;
    zvk_studio::app::Editor e;
    e.load("fuzz", std::move(*scene));
    if (e.dirty() || !zvk_studio::app::same(e.scene, e.scene)) std::abort();
    for (std::size_t i = 0; i < steps; ++i) {
        const std::uint8_t b = data[i];
        const std::size_t arg = b >> 4;
        switch (b & 15) {
            case 0: e.selection = zvk_hud::Path{arg % 4}; break;
            case 1: if (e.selection) e.selection->push_back(arg % 3); break;
            case 2: e.add(zvk_hud::Element{}); break;
            case 3: e.remove(); break;
            case 4: e.indent(); break;
            case 5: e.outdent(); break;
            case 6: e.reorder(arg % 2 ? 1 : -1); break;
            case 7: e.duplicate(arg % 2); break;
            case 8: e.nudge(static_cast<float>(arg) - 8, 3); break;
            case 9: e.commit({}); break;
            case 10:
            case 11:
                (b & 15) == 10 ? e.undo() : e.redo();
                if (e.selection && !e.scene.get(*e.selection)) std::abort();
                break;
            default: break;
        }
    }
    e.commit({});
    if (!zvk_studio::app::same(e.scene, e.committed)) std::abort();
    return 0;
}

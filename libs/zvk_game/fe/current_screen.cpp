/*
 * Finds the screen the flow's manager has current and passes the end of a cutscene to its layers.
 * Each lookup narrows the one before it, from current to loaded to that screen's layers, so
 * without a loaded screen the message goes nowhere.
 */
#include "zvk_game/fe/current_screen.hpp"

#include <variant>
#include <vector>

#include <fmt/format.h>

namespace zvk_game::fe {

namespace {

constexpr std::uint32_t kCutsceneOver = 2;

}  // namespace

const zvk_vrell::screens::Screen* current_screen(const zvk_frontend::session::Flow& flow) {
    const auto& m = flow.manager;
    // Null covers three cases: no current index, an index past the built list, and a slot with
    // nothing built in it.
    if (!m.current || *m.current >= m.built.size() || !m.built[*m.current]) return nullptr;
    return &*m.built[*m.current];
}

const zvk_vrell::screens::Screen* loaded_screen(const zvk_frontend::session::Flow& flow) {
    const zvk_vrell::screens::Screen* s = current_screen(flow);
    return s && s->state >= 2 ? s : nullptr;
}

std::vector<std::size_t> loaded_layers(const zvk_frontend::session::Flow& flow) {
    const zvk_vrell::screens::Screen* s = loaded_screen(flow);
    return s ? s->layers : std::vector<std::size_t>{};
}

void tell_cutscene_over(zvk_frontend::session::Flow& flow, std::ostream& err) {
    // One layer's error does not keep the next from being told.
    for (const std::size_t layer : loaded_layers(flow))
        if (auto told = flow.host.general(flow.vm, layer, kCutsceneOver); !told)
            err << fmt::format("cutscene end: {}\n", told.error().text());
}

void CutsceneAnswers::frame(zvk_frontend::session::Flow& flow, std::ostream& err) {
    const auto& events = flow.host.engine_events;
    bool asked = false;
    // `seen` passes every event even after a request is found, so none is answered twice. It is an
    // index, which holds only while events are appended.
    for (; seen < events.size(); ++seen)
        asked = asked || std::holds_alternative<zvk_vrell::frontend::engine_event::PlayCutScene>(events[seen]);
    if (asked) tell_cutscene_over(flow, err);
}

}  // namespace zvk_game::fe

/*
 * Turns what the manager and the host have recorded into lines on standard error. Both printers
 * take a starting point, so a caller can print just what is new; `log_lines` moves its position on
 * itself, while `report` leaves that to the caller. The environment variables are looked up on
 * each call and count as set even when empty.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <variant>

#include <fmt/format.h>

#include "zvk_core/text.hpp"
#include "zvk_frontend/session/flow.hpp"

namespace zvk_frontend::session {

std::string Flow::node_name(std::uint32_t node) const {
    const auto& nodes = manager.flow.nodes;
    if (node < nodes.size() && nodes[node].name) return *nodes[node].name;
    return fmt::format("{}", node);
}

void report(const Flow& flow, std::size_t from) {
    namespace step = zvk_vrell::screens::step;
    // Only transitions and screen states depend on this; entered nodes, flow problems and script
    // errors are printed regardless.
    const bool flow_log = std::getenv("ZVK_FLOW_LOG") != nullptr;
    const auto& steps = flow.manager.steps;
    for (std::size_t i = from; i < steps.size(); ++i) {
        const auto& st = steps[i];
        if (const auto* t = std::get_if<step::Transition>(&st)) {
            if (flow_log) fmt::print(stderr, "flow {} -> {}\n", flow.node_name(t->from), flow.node_name(t->to));
        } else if (const auto* e = std::get_if<step::Entered>(&st)) {
            fmt::print(stderr, "entered {}\n", flow.node_name(e->node));
        } else if (const auto* k = std::get_if<step::State>(&st)) {
            if (flow_log) fmt::print(stderr, "screen {:#010x}: state {}\n", k->screen, k->state);
        } else if (const auto* p = std::get_if<step::FlowProblem>(&st)) {
            fmt::print(stderr, "{}\n", p->text);
        } else if (const auto* x = std::get_if<step::ScriptError>(&st)) {
            fmt::print(stderr, "{}\n", x->text);
        }
    }
}

void log_lines(const zvk_vrell::frontend::FrontEnd& host, std::uint64_t frame, std::size_t& position) {
    // The position stays put while the variable is unset, so lines still held are printed if it is
    // set later.
    if (std::getenv("ZVK_FE_LOG") == nullptr) return;
    // Positions count every line ever added; lines dropped unseen are skipped.
    const auto& lines = host.messages;
    const std::uint64_t dropped = host.messages_dropped;
    // Line i sits at index i - dropped. With 10 lines dropped, a position of 7 is raised to 10,
    // which is index 0, so the subtraction cannot go below zero.
    for (std::uint64_t i = std::max<std::uint64_t>(position, dropped); i < host.messages_added(); ++i) {
        std::string_view line = lines[i - dropped];
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\n' ||
                                 line.back() == '\r' || line.back() == '\v' || line.back() == '\f'))
            line.remove_suffix(1);
        fmt::print(stderr, "[{} card {:#x}.{}] {}\n", frame, host.memory_card.state, host.memory_card.sub, line);
    }
    position = host.messages_added();
}

}  // namespace zvk_frontend::session

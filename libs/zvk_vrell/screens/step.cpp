// How targets and steps read in diagnostics.

#include <fmt/format.h>

#include "zvk_vrell/screens/manager.hpp"

namespace zvk_vrell::screens {

namespace {

// Bundles lambdas into one overload set, so std::visit picks the one that takes the alternative
// held. A new alternative in Step that no lambda accepts stops the build at the visit in print.
template <class... F>
struct Visit : F... {
    using F::operator()...;
};
template <class... F>
Visit(F...) -> Visit<F...>;

// An index past the node list still prints, as "#12", so a bad step can be reported without
// reading out of bounds.
std::string node_name(const zvk_formats::flow::Flow& flow, std::uint32_t node) {
    if (node >= flow.nodes.size()) return fmt::format("#{}", node);
    const zvk_formats::flow::Node& n = flow.nodes[node];
    return n.name ? *n.name : fmt::format("{:08x}", n.hash);
}

}  // namespace

std::string Target::text() const { return fmt::format("{}({})", kind == Kind::Exit ? "Exit" : "Node", value); }

// An empty result means there is nothing to log. With flow_log off, transitions and states are
// dropped, while entered nodes, problems and script errors still give text.
std::optional<std::string> print(const Step& step, const zvk_formats::flow::Flow& flow, bool flow_log) {
    using Out = std::optional<std::string>;
    return std::visit(
        Visit{
            [&](const step::Transition& t) -> Out {
                if (!flow_log) return std::nullopt;
                return fmt::format("flow {} -> {}", node_name(flow, t.from), node_name(flow, t.to));
            },
            [&](const step::Entered& e) -> Out { return fmt::format("entered {}", node_name(flow, e.node)); },
            [&](const step::State& s) -> Out {
                if (!flow_log) return std::nullopt;
                return fmt::format("screen {:#010x}: state {}", s.screen, s.state);
            },
            [](const step::LoadSets&) -> Out { return std::nullopt; },
            [](const step::FlowProblem& p) -> Out { return p.text; },
            [](const step::ScriptError& e) -> Out { return e.text; },
        },
        step);
}

}  // namespace zvk_vrell::screens

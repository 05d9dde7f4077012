// Screen flow graphs: the read, then every exit of every node, found by its
// target's hash and taken by its position.
#include "fuzz/input.hpp"
#include "zvk_formats/flow.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto flow = zvk_formats::flow::Flow::parse({data, size});
    if (!flow) return 0;
    for (std::uint32_t n = 0; n < flow->nodes.size(); ++n) {
        const auto& node = flow->nodes[n];
        for (std::uint32_t p = 0; p <= node.link_count; ++p) {
            const auto to = flow->take_exit(n, p);
            if (to) (void)flow->exit_to(n, flow->nodes[*to].hash);
        }
        (void)flow->node_by_hash(node.hash);
        if (node.name) (void)flow->node_by_name(*node.name);
    }
    return 0;
}

#include <string>

#include "fuzz/seeds/seeds.hpp"
#include "zvk_hud/built_in.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_hud_editor() {
    // Select the second element and its first child, then indent, outdent,
    // duplicate mirrored, nudge, checkpoint, undo and redo.
    const std::string commands = {'\x10', '\x01', '\x04', '\x05', '\x17', '\x08', '\x09', '\x0a',
                                  '\x0b', '\x12', '\x06', '\x16', '\x03', '\x0a', '\x0a', '\x0b'};
    std::vector<Seed> out;
    for (const char* name : {"match", "challenge"}) out.push_back(seed_text(name, commands + std::string(*zvk_hud::built_in(name))));
    out.push_back(seed_text("nan", commands + "(elements: [(kind: Group, opacity: NaN, children: [()]), ()])"));
    return out;
}

}  // namespace zvk_fuzz

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/seeds/seeds.hpp"

namespace zvk_fuzz {

namespace {

// Entries as `put_folder` reads them.
std::vector<std::uint8_t> folder(std::initializer_list<std::pair<std::string_view, std::string_view>> entries) {
    std::vector<std::uint8_t> out;
    for (const auto& [name, text] : entries) {
        const std::vector<std::uint8_t> entry = join(bytes_of(name), join(bytes_of(text), {}));
        out.insert(out.end(), entry.begin(), entry.end());
    }
    return out;
}

}  // namespace

std::vector<Seed> seeds_pack_folder() {
    std::vector<Seed> out;
    out.push_back(Seed{"small", folder({{"pack.ron", "Pack(id: \"demo.pack\", name: \"Demo\", version: \"1.0.0\")"},
                                        {"textures/textures.txt", "wood.png = stadium/wood.fsh\n"},
                                        {"textures/wood.png", "not a picture"},
                                        {"disc/stadium/england/x.fsh", "x"},
                                        {"looks/england.ron", "(exposure: 1.5)"},
                                        {"empty/", ""}})});
    out.push_back(Seed{"no_manifest", folder({{"notes.txt", "n"}})});
    return out;
}

}  // namespace zvk_fuzz

// Scripts become live layers: their layer data built into objects, their
// puppets given animation sets, their menus filled and their construct
// handlers called. The language and display-mode services sit here too.

#include <array>

#include "zvk_formats/vso.hpp"
#include "zvk_vrell/frontend/front_end.hpp"

namespace zvk_vrell::frontend {

using zvk_core::fail;
using layer::Kind;

namespace {

// Flag bit that makes construct pass over a menu.
constexpr std::uint32_t kOutOfPlay = 0x8;
// Menu slot with the start selection, compared before and after the construct handlers run.
constexpr std::uint16_t kStart = 0xC4;
// Index into an object's handlers of the one that construct dispatches.
constexpr std::size_t kConstruct = 1;
constexpr std::uint32_t kLanguageEntry = 0x01B23891;

// (width, height, the data-store entry told of it)
constexpr std::array<std::array<std::uint32_t, 3>, 4> kModeEntries = {{
    {640, 480, 0x49D6243D},
    {800, 600, 0x49254310},
    {1024, 768, 0xD2A61CDC},
    {1152, 864, 0xE47ED966},
}};

}  // namespace

// Parses the script's bytes, builds its objects into the shared object list and appends the layer
// record that owns them. A parse error, or a bad layer record, returns before any object is built.
vm::Result<std::size_t> FrontEnd::add_layer(vm::Vm& vm, std::size_t script, std::span<const std::uint8_t> bytes) {
    auto parsed = zvk_formats::vso::Vso::parse(bytes);
    if (!parsed) return fail(vm::Error::bad_object(parsed.error().text()));
    auto records = parsed->layers();
    if (!records) return fail(vm::Error::bad_object(records.error().text()));

    // Taken before the layer is appended, so the objects are built with the number their layer
    // will have.
    const std::size_t index = layers.size();
    // User data lands in script memory, each block on its own 16 bytes.
    const layer::Store store = [&vm](std::span<const std::uint32_t> words) -> std::uint32_t {
        // A failed allocation is reported as address 0. Words are stored low byte first, whatever
        // the host's own byte order.
        const auto at = vm.memory.alloc(static_cast<std::uint32_t>(4 * words.size()));
        if (!at) return 0;
        std::vector<std::uint8_t> le(4 * words.size());
        for (std::size_t i = 0; i < words.size(); ++i)
            for (unsigned k = 0; k < 4; ++k) le[4 * i + k] = static_cast<std::uint8_t>(words[i] >> (8 * k));
        (void)vm.memory.write(*at, le);
        return *at;
    };
    std::vector<std::size_t> built;
    std::vector<std::size_t> roots = layer::build(records->objects, index, std::nullopt, objects, built, store);
    // Stamped before the puppets are looked up, because the puppet source is asked by this hash.
    for (std::size_t i : built) objects[i].layer_hash = parsed->header_word;

    auto resources = parsed->resources();
    if (!resources) return fail(vm::Error::bad_object(resources.error().text()));
    for (std::size_t i : built) {
        if (objects[i].kind != Kind::Puppet || !puppet_source) continue;
        // A puppet's first data word names its resource; one without data looks for id 0.
        const std::uint32_t id = objects[i].data.empty() ? 0 : objects[i].data[0];
        for (const zvk_formats::vso::Resource& r : *resources) {
            if (r.id != id) continue;
            // The first resource with the id settles the search, even when the source has no set
            // for it.
            if (auto set = puppet_source(objects[i].layer_hash, r)) add_puppet(i, *set);
            break;
        }
    }

    layer::Layer l;
    l.name = script < vm.scripts.size() ? vm.scripts[script].name : std::string();
    l.objects = std::move(built);
    l.roots = std::move(roots);
    l.script = script;
    l.hash = parsed->header_word;
    layers.push_back(std::move(l));
    input_blocks.resize(layers.size(), false);
    input_blocks[index] = false;
    // Has to follow the append, since it works on the layer by its index.
    sync_layer_additions(index);
    return index;
}

// Gives the count that the dispatch returns, or 0 for a layer that does not exist.
vm::Result<std::uint32_t> FrontEnd::construct(vm::Vm& vm, std::size_t layer) {
    if (layer >= layers.size()) return 0u;
    // Copied, so a change to the layer's own list cannot disturb the loop.
    const std::vector<std::size_t> list = layers[layer].objects;
    std::vector<std::pair<std::size_t, std::uint32_t>> menus;  // with their start index
    for (std::size_t i : list) {
        if (i >= objects.size() || objects[i].kind != Kind::Menu || (objects[i].flags & kOutOfPlay) != 0) continue;
        if (auto r = menu_construct(vm.memory, i); !r) return fail(std::move(r.error()));
        // Read after the first construction, so the later comparison sees just what the handlers
        // changed.
        menus.emplace_back(i, objects[i].slot(kStart));
    }
    auto called = dispatch(vm, layer, kConstruct);
    if (!called) return called;
    for (const auto& [menu, start] : menus) {
        // A handler that moved the start from 0 to 1 leaves the selection on the first entry, so
        // that menu is constructed again.
        if (objects[menu].slot(kStart) == start) continue;
        if (auto r = menu_construct(vm.memory, menu); !r) return fail(std::move(r.error()));
    }
    return called;
}

// Writes 1 for a listed size that the display offers at whatever depth. Entries of other sizes are
// not written and keep their value.
void FrontEnd::note_display_modes(vm::Vm& vm) {
    for (const auto& [width, height, entry] : kModeEntries) {
        for (const DisplayMode& m : display_modes) {
            if (m.width != width || m.height != height) continue;
            set_datastore_u32(vm.memory, entry, 1);
            break;
        }
    }
}

bool FrontEnd::switch_language(vm::Vm& vm, std::uint32_t key) {
    for (const Language& l : languages) {
        if (l.key != key) continue;
        // The string table is optional; a known language counts as switched without it.
        if (strings) strings->switch_table(l.table, DataStoreView(datastore, vm.memory));
        return true;
    }
    return false;
}

// An unknown key changes neither the current language nor its data-store entry.
bool FrontEnd::set_language(vm::Vm& vm, std::uint32_t key) {
    if (!switch_language(vm, key)) return false;
    language = key;
    set_datastore_u32(vm.memory, kLanguageEntry, key);
    return true;
}

}  // namespace zvk_vrell::frontend

/*
 * Builds a small front end as file bytes, with no files read. The functions ahead of `assembled`
 * each return assembly text for one script, pieced together from the `fe_script` helpers and
 * shaped by Options; `source` picks one by name. `build` assembles those texts and adds the flow
 * graph, screen list and string tables. The parts are tied together by names, hashes and
 * positions: screen names match node names, layer entries name the script files, and exit numbers
 * index a node's links. `files` and `write_to` then lay the result out under its file names.
 */
#include "testing/fe_front.hpp"

#include <cstdlib>
#include <fstream>
#include <optional>

#include <fmt/format.h>

#include "testing/fe_script.hpp"
#include "testing/flow_writer.hpp"
#include "testing/screens_writer.hpp"
#include "testing/sts_writer.hpp"
#include "testing/vso_assembler.hpp"
#include "zvk_formats/name_hash.hpp"

namespace zvk_testing::fe_front {

namespace {

using zvk_formats::flow::name_hash;

using namespace fe_script;

std::string data_source(const Options& options) {
    // CreateDataStore makes one native call per entry, passing hash, type, count and size in that
    // order. The built-in entries keep StoreEntry's defaults: type 0, one value of 4 bytes.
    std::string code = ".header " + h("data") + "\n.func CreateDataStore\n    ENTER 0 16\n";
    std::vector<StoreEntry> entries = {{name_hash("FrameCount")}, {kReadyEntry}, {name_hash("MenuLoadSet")}};
    entries.insert(entries.end(), options.store_entries.begin(), options.store_entries.end());
    for (const StoreEntry& e : entries)
        code += fmt::format(
            "    CNSTU4 {:#010x}\n    ARGI\n    CNSTI4 {}\n    ARGI\n    CNSTI4 {}\n    ARGI\n    CNSTI4 {}\n    ARGI\n"
            "    ADDRG @DataStore_CreateEntry\n    CALLV\n",
            e.hash, e.type, e.count, e.size);
    code += "    RETV\n    END\n";
    // Stores the hash of "SetExtra" in the entry that the Menu screen refers to as "@MenuLoadSet".
    // The entry must exist by then, so CreateDataStore has to run first.
    code += native_fn("InitialiseDataStore", "DataStore_SetU32",
                      {"CNSTU4 " + h("MenuLoadSet"), "CNSTU4 " + h("SetExtra"), "CNSTI4 0"});
    return code;
}

std::string bg_source(const Options& options) {
    std::string code = ".header " + h("bg") + "\n";
    // Adds 1 to `frames`, then sends the new value to "FrameCount". The address is pushed twice:
    // once as the target of the assignment, once to load the old value.
    code += ".func count\n    ENTER 0 12\n    ADDRG frames\n    ADDRG frames\n    INDIRI4\n    CNSTI4 1\n    ADDI\n"
            "    ASGNI4\n    CNSTU4 " + h("FrameCount") + "\n    ARGI\n    ADDRG frames\n    INDIRI4\n    ARGI\n"
            "    CNSTI4 0\n    ARGI\n    ADDRG @DataStore_SetU32\n    CALLV\n    RETV\n    END\n";
    // In the layer data a word 1 closes an object and a word 0 ends the list; `sprite` closes its
    // own. Extra objects land inside the NULL object, so their text must close whatever it opens.
    code += ".data\n.global _LayerData\n    .tag NULL\n    .word 100 0\n" + handler(PerFrame, "count") +
            sprite(101, 0) + sprite(102, 0) + options.bg_objects + "    .word 1\n    .word 0\n.bss\nframes: .space 4\n";
    return code;
}

std::string title_source(const Options& options) {
    std::string code = ".header " + h("title") + "\n" + transition_fns() + options.title_code;
    code += native_fn("go", "General_RequestExit", {kSelf, "CNSTI4 0", "CNSTI4 0"});
    code += ".data\n.global _LayerData\n    .tag NULL\n    .word 200 0\n";
    const bool backdrop = options.title_backdrop != 0, crest = options.title_crest != 0;
    // The input flag and handlers stay on this sprite even without a picture, so accept works on
    // an undrawn title. Size and blend are added just for a picture.
    code += sprite(202, kPort0 | (backdrop ? kSized : 0),
                   (backdrop ? sized(512, 512) : "") + handler(Accept, "go") + handler(PreTransition, "pre") +
                       handler(PostTransition, "post") + options.title_chunks,
                   options.title_backdrop, backdrop ? kCopy : 0);
    // Centred across the 512-unit width: (512 - 128) / 2 = 192.
    code += sprite(203, crest ? kSized : 0, crest ? placed(192, 120) + sized(128, 128) : "", options.title_crest,
                   crest ? kAlpha : 0);
    // The text last, so that it is drawn over the pictures.
    code += text_run(201, 1, options.title_font, options.title_font != 0 ? placed(200, 420) : "");
    return code + "    .word 1\n    .word 0\n";
}

// The entries' labels to the right of their pictures, drawn over them.
std::string menu_labels(const Options& options) {
    std::string code;
    if (options.menu_font == 0) return code;
    for (int k = 0; k < 3; ++k) {
        // Label k has object id 320 + k and sits 12 units right of its picture, whose right edge
        // is at 176 + 160 = 336. Entry 2 gives id 322 at y 364, against a picture top of 340.
        const std::uint32_t label = options.menu_labels[static_cast<std::size_t>(k)];
        if (label != 0)
            code += text_run(320 + static_cast<std::uint32_t>(k), label, options.menu_font, placed(348, 204 + 80 * k));
    }
    return code;
}

std::string menu_source(const Options& options) {
    std::string code = ".header " + h("menu") + "\n" + transition_fns() + options.menu_code;
    // The exit number is loaded from `chosen` when accept is handled, so it follows the current
    // selection.
    code += native_fn("go", "General_RequestExit", {kSelf, "ADDRG chosen\n    INDIRI4", "CNSTI4 0"});
    if (options.lit_menu) code += tint_fn();
    for (int k = 0; k < 3; ++k) {
        const std::uint32_t label = options.menu_labels[static_cast<std::size_t>(k)];
        // A label id is passed under the same condition by which `menu_labels` writes that text;
        // the two must agree, or the functions would refer to an object the layer lacks.
        code += options.lit_menu ? lit_choice_fns(k, label != 0 && options.menu_font != 0
                                                         ? std::optional(320 + static_cast<std::uint32_t>(k))
                                                         : std::nullopt)
                                 : choice_fn(k);
    }
    code += ".data\n.global _LayerData\n    .tag BMNU\n    .word 0 300 " + std::to_string(kPort0) + "\n";
    code += handler(Accept, "go") + handler(PreTransition, "pre") + handler(PostTransition, "post");
    for (int k = 0; k < 3; ++k) {
        const std::uint32_t picture = options.menu_pictures[static_cast<std::size_t>(k)];
        const std::string chunks = options.lit_menu ? lit_handlers(k) : handler(Selected, fmt::format("sel{}", k));
        // The entry stays selectable without a picture, so all three exits can be reached in an
        // undrawn menu. Pictures are 64 high and 80 apart, which leaves gaps of 16.
        code += picture != 0 ? sprite(301 + static_cast<std::uint32_t>(k), kSelectable | kSized,
                                      placed(176, 180 + 80 * k) + sized(160, 64) + chunks, picture, kAlpha, 1)
                             : sprite(301 + static_cast<std::uint32_t>(k), kSelectable, chunks);
    }
    // Closes the menu object; what follows is a sibling of it and not a further entry.
    code += "    .word 1\n";
    if (options.menu_backdrop != 0) code += sprite(310, kSized, sized(512, 512), options.menu_backdrop, kCopy);
    // Ids from 1000 keep these clear of the fixed ids in this layer.
    for (std::size_t k = 0; k < options.extra_sprites; ++k) code += sprite(1000 + static_cast<std::uint32_t>(k), 0);
    code += menu_labels(options);
    return code + "    .word 0\n.bss\nchosen: .space 4\n";
}

std::string options_source() {
    std::string code = ".header " + h("options") + "\n";
    // Leaves by the hash of the group name "Main" instead of by a link number.
    code += native_fn("back", "General_RequestExitToNode", {kSelf, "CNSTU4 " + h("Main"), "CNSTI4 1"});
    code += ".data\n.global _LayerData\n" + sprite(400, kPort0, handler(Back, "back")) + "    .word 0\n";
    return code;
}

}  // namespace

Bytes assembled(const std::string& text) {
    auto object = vso::assemble(text);
    if (!object) {
        fmt::print(stderr, "fe_front: {}\n", object.error());
        std::abort();
    }
    return object->bytes;
}

// An unknown name gives an empty text, not an error.
std::string source(std::string_view script, const Options& options) {
    if (script == "data") return data_source(options);
    if (script == "bg") return bg_source(options);
    if (script == "title") return title_source(options);
    if (script == "menu") return menu_source(options);
    if (script == "options") return options_source();
    return {};
}

Front build(const Options& options) {
    Front f;
    flow::File graph;
    graph.roots = {0};
    graph.groups = {{"Main", 0, 4, {}}};
    // Links hold node positions in this list, so reordering nodes changes where exits lead. On
    // Menu, choosing entry 2 takes the third link, to node 2, Options; entries 0 and 1 both lead
    // to node 0, Title.
    graph.nodes = {
        {.name = "Title", .links = {flow::Link{1, 0}}},
        {.name = "Menu", .links = {flow::Link{0, 0}, flow::Link{0, 0}, flow::Link{2, 0}}},
        {.name = "Options", .links = {flow::Link{0, 1}}},
        {.name = "Orphan", .links = {flow::Link{0, 0}}},  // a node the screen list leaves out
    };
    f.flow = flow::write(graph);

    using L = screens::Layer;
    const std::vector<screens::Screen> list = {
        {"Title", {"Common", "TitleSet"}, {L{"0", "bg", "bg.vso", "noreload"}, L{"1", "title", "title.vso", "reload"}}},
        {"Menu", {"Common", "@MenuLoadSet"}, {L{"0", "bg", "bg.vso", "noreload"}, L{"1", "menu", "menu.vso", "reload"}}},
        {"Options", {"Common"}, {L{"0", "options", "options.vso", "reload"}}},
    };
    const std::string text = screens::write(list);
    f.screens.assign(text.begin(), text.end());

    sts::Table table;
    table.table = 0;
    table.strings = {{.id = 1, .text = sts::units("Press start")}, {.id = 2, .text = sts::units("Options")}};
    // Added strings are appended without a check for ids already taken, 1 and 2 among them.
    for (const auto& [id, text] : options.strings) table.strings.push_back({.id = id, .text = sts::units(text)});
    f.table = sts::write(table);
    // The index is derived from the table, so the table must be complete by here.
    f.index = sts::write(sts::index_of(table));

    // "data" stays first: the runner executes the data-store functions on script 0.
    for (const char* name : {"data", "bg", "title", "menu", "options"})
        f.scripts.emplace_back(fmt::format("{}.vso", name), assembled(source(name, options)));
    f.load_sets = {"Common", "TitleSet", "SetExtra"};
    return f;
}

std::vector<std::pair<std::string, Bytes>> Front::files() const {
    std::vector<std::pair<std::string, Bytes>> out = {
        {"frontend.flo", flow}, {"Screens.lst", screens}, {"INDEX.SDX", index}, {"ENGLISH.STS", table}};
    for (const auto& [name, bytes] : scripts) out.emplace_back("scripts/" + name, bytes);
    return out;
}

bool Front::write_to(const std::filesystem::path& dir) const {
    for (const auto& [name, bytes] : files()) {
        const std::filesystem::path path = dir / name;
        std::error_code ec;
        // The error code is dropped because a missing directory shows up below as a stream that
        // failed to open. Files written before a failure stay on disk.
        std::filesystem::create_directories(path.parent_path(), ec);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) return false;
    }
    return true;
}

}  // namespace zvk_testing::fe_front

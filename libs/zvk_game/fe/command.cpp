/*
 * Takes one layer script from its name to a PNG. The name is matched against the session's
 * scripts, the script becomes a layer of the host, its initialiser and a number of frames run in
 * the VM, and the draw list that results is rendered. Host and VM are shared by these steps and
 * keep what each leaves behind, so the order matters: the resources for drawing are built only
 * after the last frame. Setup errors end the run, while errors from the layer's start and frames
 * are printed and the picture is still drawn.
 */
#include "zvk_game/fe/command.hpp"

#include <array>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "zvk_core/rust_fmt.hpp"
#include "zvk_core/text.hpp"
#include "zvk_formats/name_hash.hpp"
#include "zvk_frontend/disc/disc.hpp"
#include "zvk_frontend/disc/packages.hpp"
#include "zvk_frontend/disc/wipes.hpp"
#include "zvk_frontend/session/flow.hpp"
#include "zvk_game/fe/render.hpp"
#include "zvk_game/fe/screen_fit.hpp"
#include "zvk_game/fe/tool_disc.hpp"
#include "zvk_game/program/fail.hpp"
#include "zvk_game/program/usage.hpp"
#include "zvk_vrell/layer/layer.hpp"

namespace zvk_game::fe {

namespace {

using zvk_vrell::layer::Kind;

// The index printed is the one in the host's whole list, so numbers are skipped where other
// layers' objects stand.
void print_objects(const zvk_vrell::frontend::FrontEnd& host, std::size_t layer) {
    for (std::size_t i = 0; i < host.objects.size(); ++i) {
        const zvk_vrell::layer::Object& o = host.objects[i];
        if (o.layer != layer) continue;
        std::string parent = "None";
        // A parent index past the end of the list prints as None, like no parent at all.
        if (o.parent && *o.parent < host.objects.size()) {
            const zvk_vrell::layer::Object& p = host.objects[*o.parent];
            parent = fmt::format("Some(({:x}, {}))", p.id, Kind::name(p.kind));
        }
        const std::array<float, 2> at{o.position[0], o.position[1]};
        std::cerr << fmt::format("object {} {} {:#x} pos {} parent {}\n", i, Kind::name(o.kind), o.id,
                                 zvk_core::debug_list(at), parent);
    }
}

}  // namespace

std::string script_name(std::string_view name) {
    std::string out = zvk_core::ascii_lower(name);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

void fe(const Args& args, const zvk_assets::vfs::Vfs& vfs) {
    if (!args.out) fail(std::string_view("fe needs --out FILE.png"));
    if (auto finite = require_finite_time(args); !finite) usage(finite.error());
    // With no word given the name is empty, and as every name ends with it, the first script is
    // taken.
    const std::string wanted = script_name(args.words.empty() ? std::string_view() : args.words.front());

    const auto candidates = zvk_frontend::session::exe_candidates(args.exe, args.data);
    const auto load_sets = zvk_frontend::session::loadset_table(candidates);
    auto loaded = zvk_frontend::session::load(vfs, load_sets);
    if (!loaded) fail(loaded.error());
    zvk_frontend::session::Loaded& session = **loaded;
    zvk_vrell::frontend::FrontEnd& host = session.host;
    zvk_vrell::vm::Vm& vm = session.vm;
    host.card_table = zvk_frontend::session::card_numbers(candidates);

    const auto packages = zvk_frontend::disc::packages(load_sets);
    {
        // This first build answers every loader with nothing; it serves to find the wipe files and
        // puppet sets, which the host gets before the layer starts. The build used for drawing
        // comes after the frames.
        const auto no_loaders = [](std::uint32_t, std::uint32_t) -> std::optional<std::uint32_t> { return std::nullopt; };
        auto resources = zvk_assets::frontend::Resources::build_in(vfs, session.scripts, no_loaders, packages);
        host.wipes = zvk_frontend::disc::wipe_files(vfs, resources);
        host.puppet_source = zvk_frontend::session::puppet_sets(vfs, resources);
    }

    std::optional<std::size_t> script;
    // The first name that ends with the wanted text wins, so "title.vso" finds
    // "frontend/scripts/title.vso", and "itle.vso" does too.
    for (std::size_t i = 0; i < session.script_names.size() && !script; ++i)
        if (script_name(session.script_names[i]).ends_with(wanted)) script = i;
    if (!script) fail(fmt::format("no layer script {}", wanted));

    auto added = host.add_layer(vm, *script, session.scripts[*script]);
    if (!added) fail(added.error());
    const std::size_t layer = *added;
    const auto number = static_cast<std::uint32_t>(*script);
    const std::uint32_t initialise = zvk_formats::flow::name_hash("__Initialise");
    // The initialiser is optional, and its failure does not stop the run.
    if (vm.scripts[number].exported(initialise))
        if (auto ran = vm.execute(host, number, initialise, {}); !ran)
            std::cerr << fmt::format("__Initialise: {}\n", ran.error().text());
    if (auto built = host.construct(vm, layer); !built) std::cerr << fmt::format("construct: {}\n", built.error().text());
    (void)host.pump(vm);

    const std::uint64_t frames = frame_count(args.time);
    for (std::uint64_t f = 0; f < frames; ++f) {
        // A failed frame ends the stepping, but `frames` keeps the count asked for, and render's
        // time is worked out from that.
        if (auto stepped = host.process(vm, layer); !stepped) {
            std::cerr << fmt::format("process: {}\n", stepped.error().text());
            break;
        }
    }
    host.format_texts(vm.memory, layer);

    // The loaders run now, on this machine, so that their choices count.
    const auto run_loader = [&](std::uint32_t s, std::uint32_t hash) -> std::optional<std::uint32_t> {
        // A loader's error is not printed; it becomes nullopt, the answer `no_loaders` gives
        // above.
        auto r = vm.execute(host, s, hash, {});
        if (!r) return std::nullopt;
        return *r;
    };
    auto resources = zvk_assets::frontend::Resources::build_in(vfs, session.scripts, run_loader, packages);
    const std::shared_ptr<zvk_frontend::disc::Disc> disc = tool_disc(args, vfs, std::move(resources), host);
    const std::uint32_t width = args.size.width, height = args.size.height;

    // No flow runs here to load the packages: the first folder of each counts.
    std::set<std::string, std::less<>> folders;
    for (const auto& [package, list] : packages)
        if (!list.empty()) folders.insert(list.front());
    disc->set_loaded_folders(std::move(folders));

    const std::size_t shown[] = {layer};
    std::vector<std::size_t> drawn;
    (void)host.draw_screen(shown, drawn, disc);
    // The first call's list is dropped; `drawn` is emptied so that the second call starts from an
    // empty list too.
    drawn.clear();
    const zvk_vrell::draw::DrawList list = host.draw_screen(shown, drawn, disc);

    // Being set is enough, even to an empty value.
    if (std::getenv("ZVK_FE_LIST")) {
        print_list(list, host, *disc);
        print_objects(host, layer);
    }
    // The time passed is the frame count over 24, so 48 frames give 2.0.
    if (auto drawn = render(list, host, *disc, width, height, *args.out, static_cast<double>(frames) / 24.0,
                            flag_store(host, vm), args.look);
        !drawn)
        fail(drawn.error());
}

}  // namespace zvk_game::fe

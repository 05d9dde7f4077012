#pragma once
// The engine side of the old front end: the objects and layers of its
// screens, the data store's directory, the message list and the table of
// natives that every script's native call lands in. The front-end session
// makes one per running front end, links the machine against it and then
// calls `learn_names`; the live game reaches into it between frames. Main
// thread only.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zvk_vrell/draw/fit.hpp"
#include "zvk_vrell/draw/list.hpp"
#include "zvk_vrell/frontend/additions.hpp"
#include "zvk_vrell/frontend/datastore.hpp"
#include "zvk_vrell/frontend/engine_event.hpp"
#include "zvk_vrell/frontend/events.hpp"
#include "zvk_vrell/frontend/geometry.hpp"
#include "zvk_vrell/frontend/host_tables.hpp"
#include "zvk_vrell/frontend/native_table.hpp"
#include "zvk_vrell/frontend/puppets.hpp"
#include "zvk_vrell/keys.hpp"
#include "zvk_vrell/layer/layer.hpp"
#include "zvk_vrell/layout.hpp"
#include "zvk_vrell/memcard/machine.hpp"
#include "zvk_vrell/pad.hpp"
#include "zvk_vrell/particles.hpp"
#include "zvk_vrell/text/strings.hpp"
#include "zvk_vrell/vm.hpp"

namespace zvk_vrell::frontend {

// A native that links but is never answered: it is counted and returns 0.
inline constexpr std::uint32_t kUnportedHash = 0x579695A0;

inline constexpr std::uint32_t kObjectBase = 0x20000000;
inline constexpr std::uint32_t kLayerBase = 0x30000000;

inline bool is_handle(std::uint32_t word) { return (word & 0xF000003F) == kObjectBase; }
inline std::uint32_t handle_index(std::uint32_t word) { return (word - kObjectBase) >> 6; }

// One function of a layer's script that a native asks to have called once
// it returns.
struct LayerCall {
    std::size_t layer = 0;
    std::uint32_t function = 0;  // export hash
    std::vector<std::uint32_t> args;
};

struct Reply {
    std::uint32_t result = 0;
    std::optional<LayerCall> call;
};

class FrontEnd;
// (layer name key, object id): how the packs' screen layouts name an object.
using ObjectKey = std::pair<std::uint32_t, std::uint32_t>;
// Where a puppet object's animation set comes from: (layer name key, the
// puppet's resource record).
using PuppetSource =
    std::function<std::optional<puppet::PuppetSet>(std::uint32_t, const zvk_formats::vso::Resource&)>;

// A missing argument reads as 0.
using Handler = vm::Result<Reply> (*)(FrontEnd& fe, vm::Vm& vm, std::span<const std::uint32_t> args);

struct Native {
    std::string_view name;
    Handler handler = nullptr;  // none: its family is not in this build yet
    bool memcard = false;       // logged under ZVK_MC_LOG
};

class FrontEnd : public vm::Host {
public:
    static FrontEnd create();

    bool has_native(std::uint32_t hash) override;
    vm::Result<std::uint32_t> call(vm::Vm& vm, std::uint32_t hash, std::span<const std::uint32_t> args,
                                   std::uint32_t float_mask) override;
    // Every import name of every script, by its hash; a later import of a
    // hash replaces an earlier one.
    void learn_names(const vm::Vm& vm);

    // The object of a handle, or the native error the strict natives give.
    vm::Result<layer::Object*> obj(std::uint32_t handle);
    // The lenient test: null for anything but the handle of an object.
    layer::Object* lenient_obj(std::uint32_t handle);
    // The layer a word names, if it is a layer's handle.
    std::optional<std::size_t> layer_index(std::uint32_t word) const;

    // The data store as the live game reads and writes it.
    std::optional<std::uint16_t> datastore_u16(const memory::Memory& memory, std::uint32_t hash,
                                               std::uint32_t index) const;
    std::optional<std::uint32_t> datastore_u32(const memory::Memory& memory, std::uint32_t hash) const;
    void set_datastore_u32(memory::Memory& memory, std::uint32_t hash, std::uint32_t value) const;
    // The first entry with this hash.
    const Entry* entry(std::uint32_t hash) const;

    std::vector<layer::Object> objects;  // of all layers
    std::vector<layer::Layer> layers;
    std::vector<Entry> datastore;
    // Lines natives append through `message`. Past kMessagesKept lines the
    // oldest go, so a script that prints every frame holds a bounded list;
    // readers count every line ever added: line i (of all) is
    // messages[i - messages_dropped].
    static constexpr std::size_t kMessagesKept = 4096;
    std::vector<std::string> messages;
    std::uint64_t messages_dropped = 0;
    void message(std::string line);
    std::uint64_t messages_added() const { return messages_dropped + messages.size(); }
    NativeTable<Native> natives;
    std::unordered_map<std::uint32_t, std::string> learned;
    // Calls of natives the table does not hold, by readable name.
    std::map<std::string, std::uint32_t> unported;
    // Puppet clips asked for by a name the puppet's set does not hold.
    std::map<std::string, std::uint32_t> clips_not_found;
    std::uint32_t random = 1;
    float frame_time = 1000.0f / 24.0f;  // milliseconds

    // Memory card and particles, once per frame.
    void memcard_frame(vm::Vm& vm);
    std::vector<draw::Spark> particles_frame(std::span<const std::size_t> emitters);
    std::optional<draw::Spark> particle_step(std::size_t index);
    memcard::MemCard memory_card;
    particles::Pool particle_pool{};

    keys::Keys keys;

    // Texts and menus.
    // What a text object shows: the pack layout's override, else its held string.
    const text::Units* text(std::size_t object) const;
    // The text the scripts gave the object (its held string), pack
    // overrides aside; none for no row, no held string or no such entry.
    std::optional<text::Units> script_text(std::size_t object) const;
    const text::Units* held_text(const layer::Object& o) const;
    void reformat(const memory::Memory& memory, std::size_t object);
    std::optional<layout::Layout> layout_text(std::size_t object, const layout::Metrics& font,
                                              const layout::IconLookup& icons) const;
    void format_texts(const memory::Memory& memory, std::size_t layer);
    void release_texts(std::size_t layer);
    vm::Result<void> menu_construct(const memory::Memory& memory, std::size_t menu);
    vm::Result<void> select(memory::Memory& memory, std::size_t menu, std::size_t child);
    void child_update(std::size_t menu);
    // The resources' choice: the export's 32-bit result, nothing when it is
    // missing, not callable or fails.
    std::optional<std::uint32_t> choose(vm::Vm& vm, std::uint64_t script, std::uint32_t hash);
    // The icon lookup of a text of this layer.
    layout::IconLookup inline_measurer(std::size_t layer, const draw::Assets& assets) const;

    // Object layout geometry.
    void walk(std::size_t object, const Inherited& in, const draw::Moved& parent, draw::Walk& w);
    // One object's own entries, from its state `s`.
    void draw_object(std::size_t object, const Inherited& s, draw::Walk& w);
    Extent extent_walk(std::size_t object, const draw::F3& origin, const draw::Assets& assets,
                       std::vector<ExtentRecord>& records) const;
    draw::F4 measure(std::size_t object, const draw::F3& origin, const draw::Assets& assets);
    std::optional<draw::F2> inline_extent(std::size_t layer, std::uint32_t code, const draw::Assets& assets) const;
    void own_offset(std::size_t object, draw::F4& pos, const draw::Assets& assets) const;
    draw::F4 own_extent(std::size_t object, const draw::Assets& assets) const;
    std::pair<bool, draw::F2> adjusted_above(std::size_t object) const;
    draw::TexRef shown_tex(std::size_t object) const;
    // The name key of the object's layer.
    std::uint32_t layer_key(const layer::Object& o) const;

    // Screen drawing.
    draw::DrawList draw_screen(std::span<const std::size_t> shown, std::vector<std::size_t>& drawn,
                               std::shared_ptr<draw::Assets> assets);
    draw::View camera_view(std::size_t camera) const;

    // Puppets.
    void add_puppet(std::size_t object, const puppet::PuppetSet& set);
    vm::Result<void> puppet_play(vm::Vm& vm, std::size_t object, std::string_view name, std::uint32_t value,
                                 std::uint32_t slot, std::uint32_t flags, std::uint32_t callback,
                                 std::uint32_t overlay, std::uint32_t callback_slot);
    vm::Result<void> anim_frame(vm::Vm& vm);
    std::optional<draw::Matrix> puppet_root(std::size_t object) const;

    // Events, handlers and actions, once per front-end frame.
    void step_controllers();
    // Delivers the queue, at most kMaxPumpEvents events and while it holds
    // no more than that; the first error.
    vm::Result<void> pump(vm::Vm& vm);
    vm::Result<void> process(vm::Vm& vm, std::size_t layer);
    vm::Result<void> run_wipe_callbacks(vm::Vm& vm);
    // The number of handlers called.
    vm::Result<std::uint32_t> dispatch(vm::Vm& vm, std::size_t layer, std::size_t handler);
    vm::Result<std::uint32_t> general_with(vm::Vm& vm, std::size_t layer, std::span<const std::uint32_t> words);
    vm::Result<std::uint32_t> general(vm::Vm& vm, std::size_t layer, std::uint32_t word);
    // Handler `handler` of every object in play, with its handle and `words`.
    vm::Result<std::uint32_t> general_call(vm::Vm& vm, std::size_t layer, std::size_t handler,
                                           std::span<const std::uint32_t> words);
    // Calls the function with name key `key` of a script, or of a layer's.
    vm::Result<void> call_script(vm::Vm& vm, std::size_t script, std::uint32_t key,
                                 std::span<const std::uint32_t> args);
    vm::Result<void> call_in_layer(vm::Vm& vm, std::size_t layer, std::uint32_t key,
                                   std::span<const std::uint32_t> args);

    // Layers from scripts, and the packs' additions to them.
    vm::Result<std::size_t> add_layer(vm::Vm& vm, std::size_t script, std::span<const std::uint8_t> bytes);
    vm::Result<std::uint32_t> construct(vm::Vm& vm, std::size_t layer);
    void sync_additions();
    void sync_layer_additions(std::size_t layer);
    void note_display_modes(vm::Vm& vm);
    bool switch_language(vm::Vm& vm, std::uint32_t key);
    bool set_language(vm::Vm& vm, std::uint32_t key);
    bool input_blocked(std::size_t layer) const { return layer < input_blocks.size() && input_blocks[layer]; }

    // Object actions and wipes. `kind` gives the action's kind record (its
    // kind, options and params); the rest is filled here.
    vm::Result<void> add_action(std::uint32_t handle, const layer::Action& kind, std::uint32_t id,
                                const std::array<float, 4>& to, std::int32_t ms, std::uint32_t done_callback);
    // The wipe files by resource id, shared with the layers that play them.
    std::map<std::uint32_t, std::shared_ptr<const wipe::WipeData>> wipes;

    std::optional<text::Strings> strings;
    std::shared_ptr<draw::Assets> assets;
    std::map<ObjectKey, text::Units> overrides;
    std::map<ObjectKey, std::uint32_t> images;
    std::map<ObjectKey, draw::Adjust> adjustments;
    // How far the shown area reaches past the 512 x 512 area on each side.
    draw::F2 extension{};
    std::deque<FeEvent> events;  // first in, first out
    std::vector<Callback> wipe_callbacks;
    std::map<std::size_t, puppet::Puppet> puppets;
    PuppetSource puppet_source;
    std::uint32_t anim_seed = 1;
    std::vector<Request> requests;  // in the order made
    std::vector<bool> input_blocks;  // by layer
    pad::Pads pads;
    std::uint8_t input_gate = 1;  // 1 open
    std::vector<std::uint32_t> load_sets;  // name keys of the front end's load sets
    bool exit_requested = false;  // never cleared here: the live game reads it
    bool stadium_render = false;  // the painter draws the 3-D stadium behind the screens
    std::map<std::uint32_t, std::vector<SpriteAdd>> additions;  // by layer name key
    std::vector<Language> languages;
    std::uint32_t language = 0;
    std::vector<DisplayMode> display_modes;
    std::uint32_t display_mode = 0;  // an index into display_modes

    // Requests to the live game, and the state that it and the painter read back.
    std::vector<EngineEvent> engine_events;  // only appended to
    bool paused = false, frontend_visible = false, frontend_entered = false, wide_screen = false;
    std::vector<std::uint32_t> audio_events;  // the live game takes them each frame
    std::vector<std::string> console_commands;
    // The card album and the handheld link, which is never connected.
    std::optional<std::array<std::uint8_t, 150>> card_table;  // card number by 10 x row + card, 255 none
    std::optional<std::pair<std::string, std::string>> card_texture;
    std::array<std::uint8_t, 16> link_packet{};  // the last one built
    memory::Result<std::uint32_t> total_skyhoop_cards(memory::Memory& memory);
    void gba_packet(const memory::Memory& memory, std::uint32_t type, std::uint32_t a, std::uint32_t b);
    // The lights of the 3-D view (red, green, blue; x, y, z) and the engine's switches.
    std::array<float, 3> ambient_colour{};
    std::array<std::array<float, 3>, 3> diffuse_colours{}, light_directions{};
    bool force_feedback = false, controllers_present = true, render_to_texture = true;
    std::uint32_t puppet_hack = 0;
};

// A handler that keeps re-queueing events would otherwise hold the pump for good.
inline constexpr std::size_t kMaxPumpEvents = 65536;

inline std::uint32_t arg(std::span<const std::uint32_t> args, std::size_t i) { return i < args.size() ? args[i] : 0; }

}  // namespace zvk_vrell::frontend

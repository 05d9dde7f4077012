#pragma once
// A running front end: every script in one machine with one host, the
// strings, the tables of the old executable, the flow graph and screen list,
// the resource table, and the screens manager placed at the start node.
// All messages go to standard error. A session belongs to the thread that
// drives its frames.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zvk_assets/frontend.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_core/result.hpp"
#include "zvk_formats/exe.hpp"
#include "zvk_formats/loadset.hpp"
#include "zvk_vrell/draw/list.hpp"
#include "zvk_vrell/frontend/front_end.hpp"
#include "zvk_vrell/screens/manager.hpp"
#include "zvk_vrell/vm.hpp"

namespace zvk_frontend::session {

using Bytes = std::vector<std::uint8_t>;

struct Flow {
    zvk_vrell::frontend::FrontEnd host = zvk_vrell::frontend::FrontEnd::create();
    zvk_vrell::screens::Manager manager;
    zvk_vrell::vm::Vm vm;
    std::vector<zvk_formats::flow::LoadSet> load_sets;
    std::vector<std::string> script_names;  // load order
    std::vector<Bytes> scripts;             // load order; a script's number is its place
    zvk_assets::frontend::Resources resources;
    bool booted = false;  // started at the flow's start rather than at a named node

    // The current frame's drawing; blank on the start-up card check unless
    // it shows a card message.
    zvk_vrell::draw::DrawList draw(std::shared_ptr<zvk_vrell::draw::Assets> assets);
    // The node's name, else its number in decimal.
    std::string node_name(std::uint32_t node) const;
};

// Session start. `candidates` are where the old executable may be; `start`
// a node name or "boot"; `language` a language name of the game's table.
zvk_core::Result<Flow, std::string> start_flow_in(const zvk_assets::vfs::Vfs& fs,
                                                   std::span<const std::filesystem::path> candidates,
                                                   std::optional<std::string_view> start,
                                                   std::optional<std::string_view> language);
zvk_core::Result<Flow, std::string> start_flow(const zvk_assets::vfs::Vfs& fs,
                                                std::span<const std::filesystem::path> candidates,
                                                std::optional<std::string_view> start);

// The given path, ZVK_EXE (even when empty), the data folder's "ZVK.exe",
// then "analysis/ZVK.exe" under the working folder.
std::vector<std::filesystem::path> exe_candidates(const std::optional<std::filesystem::path>& given,
                                                  const std::filesystem::path& data_folder);

// The first candidate's table that reads; when none does, a message and the
// candidates' notes, and nothing.
std::vector<zvk_formats::flow::LoadSet> loadset_table(std::span<const std::filesystem::path> candidates);
std::optional<zvk_formats::exe::CardTable> card_numbers(std::span<const std::filesystem::path> candidates);

struct Loaded {
    zvk_vrell::frontend::FrontEnd host = zvk_vrell::frontend::FrontEnd::create();
    zvk_vrell::vm::Vm vm;
    std::vector<std::string> script_names;
    std::vector<Bytes> scripts;
};

// Every script, the strings of every language and the data store.
zvk_core::Result<std::unique_ptr<Loaded>, std::string> load(const zvk_assets::vfs::Vfs& fs,
                                                            std::span<const zvk_formats::flow::LoadSet> sets);

// The host's puppet-set resolver over a copy of `resources`; each clip set
// is read once, failures included. `fs` must outlive it.
zvk_vrell::frontend::PuppetSource puppet_sets(const zvk_assets::vfs::Vfs& fs,
                                              zvk_assets::frontend::Resources resources);

// Prints the manager's steps from `from` on.
void report(const Flow& flow, std::size_t from);
// Under ZVK_FE_LOG, prints the host's note lines from `position` on and
// moves it past them; positions count every line ever added.
void log_lines(const zvk_vrell::frontend::FrontEnd& host, std::uint64_t frame, std::size_t& position);

}  // namespace zvk_frontend::session

/*
 * Runs a front-end match one frame at a time and records what each frame changed. `create` starts
 * the front end on the game data and stores a marker value under the watched data-store keys,
 * `start` begins the run and notes those keys' values, and `step` ticks the run and compares the
 * keys with the noted values. The calls need that order. Standard error is caught while the run
 * works, and its text is kept with the frame.
 */
#include "testing/fematch_run.hpp"

#include <cstdio>
#include <unistd.h>

#include <fmt/format.h>

#include "testing/datastore_values.hpp"
#include "zvk_formats/name_hash.hpp"

namespace zvk_testing::fematch {

namespace {

// A key still holding this when the run starts makes even a first write of 0 show as a change.
constexpr std::uint32_t kUnset = 0xFFFFFFFF;
constexpr std::string_view kWritten[] = {"Team1Score", "Team2Score", "Challenge_Time"};

// Standard error into a temporary file while it lives; `take` reads it.
class Capture {
public:
    Capture() : file_(std::tmpfile()) {
        std::fflush(stderr);
        saved_ = dup(2);
        if (file_) dup2(fileno(file_), 2);
    }
    ~Capture() { restore(); }
    std::string take() {
        // Restoring flushes the last text into the file before it is read. Descriptor 2 shared the
        // file's offset, which stands after the last write, so the rewind is needed.
        restore();
        std::string out;
        if (!file_) return out;
        std::rewind(file_);
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) out.append(buffer, n);
        std::fclose(file_);
        file_ = nullptr;
        return out;
    }

private:
    void restore() {
        // `saved_` is -1 once the old descriptor is back, so the destructor does nothing after
        // `take`.
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }
    std::FILE* file_;
    int saved_ = -1;
};

}  // namespace

std::unique_ptr<Harness> Harness::create(const std::filesystem::path& data,
                                         const std::vector<std::pair<std::string, std::string>>& files) {
    auto h = std::unique_ptr<Harness>(new Harness());
    auto vfs = zvk_assets::vfs::Vfs::open(data);
    if (!vfs) return nullptr;
    for (const auto& [path, text] : files) h->dir_.write(path, text);
    if (!files.empty() && !vfs->add_overlay(h->dir_.path())) return nullptr;
    h->vfs.emplace(std::move(*vfs));
    const std::vector<std::filesystem::path> exe = {data / "ZVK.exe"};
    Capture quiet;
    auto flow = zvk_frontend::session::start_flow(*h->vfs, exe, std::nullopt);
    if (!flow) return nullptr;
    h->flow = std::make_unique<zvk_frontend::session::Flow>(std::move(*flow));
    for (int i = 0; i < 3; ++i) h->flow->manager.frame(h->flow->host, h->flow->vm);
    // Written after the three frames, so that values stored during them are replaced.
    for (std::string_view name : kWritten)
        if (!h->set(name, kUnset)) return nullptr;
    if (!h->set_key(kScoreKey, kUnset)) return nullptr;
    return h;
}

bool Harness::set(std::string_view name, std::uint32_t value) { return datastore::put(flow->host, flow->vm, name, value); }

bool Harness::set_key(std::uint32_t key, std::uint32_t value) {
    return datastore::put_key(flow->host, flow->vm, key, value);
}

bool Harness::cards(std::span<const std::uint16_t> words) {
    return datastore::put_u16s(flow->host, flow->vm, "SkyhoopCards", words);
}

std::uint32_t Harness::load_set(std::vector<std::pair<std::string, std::string>> entries) {
    const std::uint32_t slot = next_slot_++;
    flow->load_sets.push_back({fmt::format("test{}", slot), std::move(entries), slot, 0});
    return slot;
}

std::string Harness::walk(std::span<const std::uint16_t> words) {
    Capture quiet;
    for (const std::uint16_t word : words) {
        // All 16 inputs are set for each word, so a clear bit releases its input: the words 0x10,
        // 0 hold input 4 down for one frame.
        for (std::size_t k = 0; k < 16; ++k) flow->host.pads.input[0][k] = (word >> k & 1) ? 1 : 0;
        flow->manager.frame(flow->host, flow->vm);
    }
    return flow->node_name(flow->manager.node);
}

std::string Harness::start(std::uint32_t seed) {
    Capture capture;
    run.emplace(zvk_game::fematch::MatchRun::start(*flow, *vfs, seed).value());
    std::string printed = capture.take();
    // The values are noted after the run has started, so what it wrote while starting is not
    // reported by the first step. A missing key counts as 0.
    watched_.clear();
    for (std::string_view name : kWritten)
        watched_.emplace_back(std::string(name), flow->host.datastore_u32(flow->vm.memory,
                                                                          zvk_formats::flow::name_hash(name)).value_or(0));
    watched_.emplace_back("score", flow->host.datastore_u32(flow->vm.memory, kScoreKey).value_or(0));
    return printed;
}

// Needs a started run. The reference points into `frames`, whose elements the next step may move.
const Frame& Harness::step(const zvk_game::fematch::View& view) {
    Frame f;
    f.number = ++frame;
    {
        Capture capture;
        f.stepped = run->tick(*flow, frame, view);
        f.printed = capture.take();
    }
    for (auto& [name, last] : watched_) {
        const std::uint32_t key = name == "score" ? kScoreKey : zvk_formats::flow::name_hash(name);
        const std::uint32_t now = flow->host.datastore_u32(flow->vm.memory, key).value_or(0);
        // Only a changed value counts: 0xFFFFFFFF, 0, 0 over three frames gives one write of 0.
        if (now != last) f.writes.emplace_back(name, now);
        last = now;
    }
    f.requests = std::move(flow->host.requests);
    // Without this the next frame could report the same requests again.
    flow->host.requests.clear();
    f.queue.assign(run->queue.begin(), run->queue.end());
    frames.push_back(std::move(f));
    return frames.back();
}

std::string Harness::all_printed() const {
    std::string out;
    for (const Frame& f : frames) out += f.printed;
    return out;
}

}  // namespace zvk_testing::fematch

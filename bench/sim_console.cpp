// A fresh console registry filled by a folder of console scripts, as every
// match set-up does: a script that sets every row once, then two team
// scripts.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/temp_dir.hpp"
#include "zvk_core/files.hpp"
#include "zvk_sim/console.hpp"

namespace {

using namespace zvk_sim::console;

// Makes the k-th argument of a row, counted from 0, as script text. For k = 1 an Int gives 2, a
// Float 0.500000 and a Bool false; for k = 0 they give 1, 0.250000 and TRUE. Types without a case
// of their own get a quoted string.
std::string argument_for(Ty ty, std::size_t k) {
    switch (ty) {
        case Ty::Int: return std::to_string(k + 1);
        case Ty::Float: return std::to_string(0.25 * static_cast<double>(k + 1));
        case Ty::Bool: return k % 2 ? "false" : "TRUE";
        default: return "\"some text\"";
    }
}

// Walks the console's own table, so a row added there joins the benchmark without a change here.
std::string script_setting_every_row() {
    std::string out = "# every entry once\n";
    for (const Def& def : table()) {
        std::string name(def.name);
        // A table name may contain '?'; the script writes an x in its place.
        for (char& c : name)
            if (c == '?') c = 'x';
        out += name;
        for (std::size_t k = 0; k < def.types.size(); ++k) out += " " + argument_for(def.types[k], k);
        out += "  // set\n";
    }
    return out;
}

// Both teams run this same text; only console.team differs between the two runs.
std::string team_script() {
    return "Passing.PassAI.ProbThrow 0.5\nKeeper.Speed 4\nChaser.Speed 1 1.2\nAI.ShootingSkill 0.7\n"
           "Evading.SpinProb 0.4\nFormotions.TweakTime ai_def 1.5\nSeekerPowerBar.PassIncrement 0.02\n";
}

void BM_ConsoleScripts(benchmark::State& state) {
    zvk_testing::TempDir dir;
    const std::filesystem::path folder = dir.path();
    const std::vector<std::pair<std::string, std::string>> files = {
        {"autoexec.cli", script_setting_every_row()}, {"team0.cli", team_script()}, {"team1.cli", team_script()}};
    for (const auto& [name, text] : files) dir.write(name, text);

    // The scripts are read back into memory here, so the loop times no file access.
    std::vector<std::vector<std::uint8_t>> scripts;
    for (const auto& [name, text] : files) scripts.push_back(zvk_core::read_file(folder / name).value());

    for (auto _ : state) {
        // A new console each time, so its construction is timed and no values or log lines carry
        // over from the last iteration.
        Console console;
        std::size_t errors = console.run_script(scripts[0]).size();
        // Must be set before the script runs, as must the 1 for the second team's script below.
        console.team = 0;
        errors += console.run_script(scripts[1]).size();
        console.team = 1;
        errors += console.run_script(scripts[2]).size();
        // Using the error count and the log size keeps the compiler from dropping the work behind
        // them.
        benchmark::DoNotOptimize(errors);
        benchmark::DoNotOptimize(console.log.size());
    }
}
BENCHMARK(BM_ConsoleScripts)->Unit(benchmark::kMicrosecond);

}  // namespace

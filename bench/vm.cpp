// Instructions per second of the script machine on a tight loop of
// arithmetic, local loads and stores, branches and script calls. The step
// limit of one host call (5,000,000) has to fit well inside one 41.7 ms
// frame; the goal is at least 500 M instructions/s. Beside it the same loop
// in Lua 5.4, the yardstick a user would compare it with, timed in the same
// rounds: the machine's goal is at least Lua's speed (x_lua >= 1).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <lua.hpp>

#include "bench/thread_clock.hpp"
#include "testing/vso_assembler.hpp"
#include "zvk_formats/name_hash.hpp"
#include "zvk_vrell/table_host.hpp"
#include "zvk_vrell/vm.hpp"

namespace {

using zvk_bench::median;
using zvk_bench::thread_seconds;

#if defined(__clang__)
constexpr const char* kCompiler = "clang";
#else
constexpr const char* kCompiler = "g++";
#endif
// Sanitizers and unoptimised code slow the machine many times over while
// Lua's library runs at its own speed.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define ZVK_BENCH_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZVK_BENCH_SANITIZED 1
#endif
#if defined(ZVK_BENCH_SANITIZED)
constexpr bool kMeasured = false;
constexpr const char* kBuild = "sanitizer build";
#elif !defined(__OPTIMIZE__)
constexpr bool kMeasured = false;
constexpr const char* kBuild = "unoptimised build";
#else
constexpr bool kMeasured = true;
constexpr const char* kBuild = "";
#endif

// bench(n): the sum of twice(i) + i % 7 for i below n, with every value in
// a local.
constexpr const char* kLoop = R"(
.func bench
    ENTER 8 4
    ADDRL 0
    CNSTI4 0
    ASGNI4
    ADDRL 4
    CNSTI4 0
    ASGNI4
loop:
    ADDRL 4
    ADDRL 4
    INDIRI4
    ADDRL 0
    INDIRI4
    ARGI
    ADDRG twice
    CALLI
    ADDI
    ADDRL 0
    INDIRI4
    CNSTI4 7
    MODI
    ADDI
    ASGNI4
    ADDRL 0
    ADDRL 0
    INDIRI4
    CNSTI4 1
    ADDI
    ASGNI4
    ADDRL 0
    INDIRI4
    ADDRF 0
    INDIRI4
    LTI loop
    ADDRL 4
    INDIRI4
    RETI
    END
.func twice
    ENTER 0 0
    ADDRF 0
    INDIRI4
    CNSTI4 1
    LSHI
    RETI
    END
)";

// The same function in Lua. Lua's integers have 64 bits where the script's
// have 32; every step only adds, shifts and takes remainders of
// non-negative values, so the low 32 bits of the two results agree.
constexpr const char* kLuaLoop = R"(
local function twice(x) return x << 1 end
function bench(n)
    local i, s = 0, 0
    repeat
        s = s + twice(i) + i % 7
        i = i + 1
    until not (i < n)
    return s
end
)";

struct Lua {
    lua_State* state = luaL_newstate();
    Lua() = default;
    Lua(const Lua&) = delete;
    Lua& operator=(const Lua&) = delete;
    ~Lua() { lua_close(state); }
};

// bench(n) in Lua; nullopt with the message on the stack's top on failure.
std::optional<std::uint32_t> lua_bench(lua_State* L, std::uint32_t n) {
    lua_getglobal(L, "bench");
    lua_pushinteger(L, n);
    if (lua_pcall(L, 1, 1, 0) != LUA_OK) return std::nullopt;
    const auto r = static_cast<std::uint32_t>(static_cast<std::uint64_t>(lua_tointeger(L, -1)));
    lua_pop(L, 1);
    return r;
}

// Each round runs the loop once in the machine and once in Lua, each timed
// on the thread's CPU clock; the figures are the medians.
void BM_ScriptLoop(benchmark::State& state) {
    auto object = zvk_testing::vso::assemble(kLoop);
    if (!object) {
        state.SkipWithError(object.error().c_str());
        return;
    }
    zvk_vrell::vm::Vm vm;
    zvk_vrell::vm::TableHost host;
    if (!vm.load("bench.vso", object->bytes)) {
        state.SkipWithError("load failed");
        return;
    }
    vm.link(host);
    const std::uint32_t hash = zvk_formats::flow::name_hash("bench");
    const std::uint32_t n = 150000;  // about 4.4 M steps, inside one call's limit
    Lua lua;
    luaL_openlibs(lua.state);
    if (luaL_dostring(lua.state, kLuaLoop) != LUA_OK) {
        state.SkipWithError(lua_tostring(lua.state, -1));
        return;
    }
    std::vector<double> vm_times, lua_times;
    for (auto _ : state) {
        const double t0 = thread_seconds();
        auto r = vm.execute(host, 0, hash, {&n, 1});
        const double t1 = thread_seconds();
        const std::optional<std::uint32_t> l = lua_bench(lua.state, n);
        const double t2 = thread_seconds();
        if (!r) {
            state.SkipWithError(r.error().text().c_str());
            return;
        }
        if (!l) {
            state.SkipWithError(lua_tostring(lua.state, -1));
            return;
        }
        if (*l != *r) {
            state.SkipWithError("Lua's loop gives another result");
            return;
        }
        benchmark::DoNotOptimize(*r);
        vm_times.push_back(t1 - t0);
        lua_times.push_back(t2 - t1);
    }
    const double vm_s = median(vm_times), lua_s = median(lua_times);
    state.counters["instructions_per_s"] = vm_s > 0 ? static_cast<double>(vm.steps) / vm_s : 0.0;
    state.counters["vm_ms"] = vm_s * 1e3;
    state.counters["lua_ms"] = lua_s * 1e3;
    state.counters["x_lua"] = vm_s > 0 ? lua_s / vm_s : 0.0;
    if (kMeasured) {
        state.counters["x_lua_goal"] = 1.0;
        state.SetLabel(std::string(kCompiler) + "; goal: at least 500 M instructions/s and x_lua >= 1");
    } else {
        // The machine's code is instrumented and Lua's library is not, so
        // the ratio says nothing of either: no goal is set beside it.
        state.SetLabel(std::string(kCompiler) + ", " + kBuild + ": not a measure of speed, x_lua's goal (>= 1) is "
                       "judged in an optimised build without sanitizers");
    }
}
BENCHMARK(BM_ScriptLoop)->Unit(benchmark::kMillisecond);

// Loading and linking one object of 32,000 functions, each also imported by
// name. Both stay linear in the functions: the goal is at most 100 ms.
void BM_LoadAndLinkManyFunctions(benchmark::State& state) {
    constexpr std::uint32_t n = 32000;
    zvk_testing::vso::Assembler a;
    for (std::uint32_t i = 0; i < n; ++i) {
        // Appended rather than concatenated: g++ 12 at -O3 takes the
        // concatenation for an overlapping copy (-Wrestrict).
        std::string name = "f";
        name += std::to_string(i);
        a.import(name);
        a.func(name).enter(0, 0).cnsti(static_cast<std::int32_t>(i)).op(zvk_testing::vso::Op::RETI).end();
    }
    const std::vector<std::uint8_t> bytes = a.bytes();
    zvk_vrell::vm::TableHost host;
    for (auto _ : state) {
        zvk_vrell::vm::Vm vm;
        if (!vm.load("many.vso", bytes)) {
            state.SkipWithError("load failed");
            return;
        }
        vm.link(host);
        benchmark::DoNotOptimize(vm.scripts[0].imports.data());
    }
    state.SetLabel("goal: at most 100 ms");
}
BENCHMARK(BM_LoadAndLinkManyFunctions)->Unit(benchmark::kMillisecond);

}  // namespace

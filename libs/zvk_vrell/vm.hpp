#pragma once
// The front end's script machine. Every script object of a session is
// loaded into one 32-bit address space, relocated and linked to its own
// functions or to the host's natives; the host then runs script functions by
// export hash (`execute`) or by code address (`call_addr`), and scripts call
// natives back through `Host`.
//
// Single-threaded and deterministic: the machine, its memory and its host
// belong to the game's main thread. Natives get the machine by reference
// during a call and may read and write script memory and call back in.
//
// Address map: the stack at 0x08000000 (0x40000 bytes, growing upward), the
// 16 argument blocks of host calls at 0x08040000 (256 bytes each), allocated
// blocks from 0x09000000, and per script i the code at 0x10100000 + (i << 24),
// data +0x400000, bss +0x800000 and lit +0xC00000 (4 MiB of room each).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zvk_core/result.hpp"
#include "zvk_vrell/memory.hpp"

namespace zvk_vrell::vm {

inline constexpr std::uint32_t kArgBlocks = 0x08040000;
inline constexpr std::uint32_t kArgBlockSize = 256;
inline constexpr std::uint32_t kMaxArgs = 64;
inline constexpr std::uint32_t kMaxDepth = 16;  // nested host-started calls
inline constexpr std::uint64_t kStepLimit = 5'000'000;
// Script-to-script calls nested inside all running host calls together;
// deeper recursion ends with the nesting error instead of growing without
// bound. The stack itself holds no more frames than this with any argument.
inline constexpr std::uint32_t kMaxScriptCalls = 65536;
inline constexpr std::uint32_t kCodeBase = 0x10100000;
inline constexpr std::uint32_t kSectionRoom = 0x400000;
inline constexpr std::uint32_t kMaxScripts = 240;

struct Error {
    enum class Kind { Memory, BadObject, NoSuchExport, UnresolvedImport, NotAFunction, Division, StepLimit, Nesting, Native };
    Kind kind = Kind::Memory;
    memory::Fault fault;    // Memory
    std::uint32_t value = 0;  // NoSuchExport: the hash; NotAFunction: the address
    std::string message;    // BadObject, UnresolvedImport (the name), Native

    static Error memory(memory::Fault f) { return {Kind::Memory, f, 0, {}}; }
    static Error bad_object(std::string m) { return {Kind::BadObject, {}, 0, std::move(m)}; }
    static Error no_such_export(std::uint32_t hash) { return {Kind::NoSuchExport, {}, hash, {}}; }
    static Error unresolved_import(std::string name) { return {Kind::UnresolvedImport, {}, 0, std::move(name)}; }
    static Error not_a_function(std::uint32_t addr) { return {Kind::NotAFunction, {}, addr, {}}; }
    static Error division() { return {Kind::Division, {}, 0, {}}; }
    static Error step_limit() { return {Kind::StepLimit, {}, 0, {}}; }
    static Error nesting() { return {Kind::Nesting, {}, 0, {}}; }
    static Error native(std::string m) { return {Kind::Native, {}, 0, std::move(m)}; }

    std::string text() const;
    bool operator==(const Error&) const = default;
};

template <class T>
using Result = zvk_core::Result<T, Error>;

class Vm;

// What the machine needs of the front end's host.
class Host {
public:
    virtual ~Host() = default;
    // Whether the host implements the native with this name hash.
    virtual bool has_native(std::uint32_t hash) = 0;
    // Runs a native. Bit i of `float_mask` is set when argument i was passed
    // by ARGF.
    virtual Result<std::uint32_t> call(Vm& vm, std::uint32_t hash, std::span<const std::uint32_t> args,
                                       std::uint32_t float_mask) = 0;
};

struct Export {
    std::string name;
    std::uint32_t hash = 0;
    std::uint32_t address = 0;  // section base + symbol value
    bool callable = false;      // flag 0x40
};

struct Link {
    enum class Kind { Unresolved, Native, Script };
    Kind kind = Kind::Unresolved;
    std::uint32_t value = 0;  // the hash, or the script export's address
};

struct ScriptImport {
    std::string name;
    std::uint32_t hash = 0;
    Link link;
};

struct Script {
    std::string name;
    std::vector<Export> exports;
    std::vector<ScriptImport> imports;
    std::uint32_t header_word = 0;
    std::uint32_t code_base = 0, code_len = 0;
    std::uint32_t data_base = 0, data_len = 0;
    std::uint32_t bss_base = 0, bss_len = 0;
    std::uint32_t lit_base = 0, lit_len = 0;

    // The first export with this hash ("export" itself is a C++ keyword).
    const Export* exported(std::uint32_t hash) const;
};

class Vm {
public:
    // The stack and the zeroed argument blocks; no scripts.
    Vm();

    // Parses, relocates and maps one object; returns its script index. On
    // failure the machine is unchanged.
    Result<std::uint32_t> load(std::string name, std::span<const std::uint8_t> bytes);
    // Resolves every import of every script: its own export first, then the
    // host's natives; the rest stay unresolved and fail only when called.
    void link(Host& host);
    // Calls the callable export with this hash in script `script` (an
    // index out of range finds no export).
    Result<std::uint32_t> execute(Host& host, std::uint32_t script, std::uint32_t hash,
                                  std::span<const std::uint32_t> args);
    // Calls the function at a code address with up to 64 argument words.
    // With ZVK_VM_TRACE set, a failure prints one line to standard error.
    Result<std::uint32_t> call_addr(Host& host, std::uint32_t addr, std::span<const std::uint32_t> args);
    Result<void> push(std::uint32_t value);

    // The script whose code holds `addr`.
    std::optional<std::uint32_t> script_at(std::uint32_t addr) const;

    memory::Memory memory;
    std::vector<Script> scripts;
    std::uint64_t steps = 0;  // of the current (or last) outermost call
    std::uint64_t step_limit = kStepLimit;  // 0: none
    std::uint32_t sp = memory::kStackBase;
    std::uint32_t depth = 0;

    // One instruction of a script's code, decoded ahead: `handler` is the
    // loop's own label for it (or for a run of instructions fused into one
    // slot), `operand` is widened, with code words resolved, and `operand2` is
    // a fused slot's second operand.
    struct Slot {
        const void* handler = nullptr;
        std::uint32_t operand = 0;
        std::uint32_t operand2 = 0;
    };

private:
    // With no host, only hands the loop's labels to `labels_`: nothing else
    // can name them.
    Result<void> run(Host* host, std::uint32_t pc, std::uint32_t arg_base, std::uint32_t script);
    // Every script's code decoded again from memory and the links.
    void decode_all();
    // Neither this nor `code_written` allocates. Called from the loop's rare
    // paths, they are noexcept so that the loop needs no unwinding edges
    // there, which would keep clang from holding its state in registers.
    void decode(std::uint32_t script, std::uint32_t from, std::uint32_t to) noexcept;
    // After the loop itself wrote bytes in code room.
    void code_written(std::uint32_t addr, std::uint32_t len) noexcept;

    std::uint32_t script_calls_ = 0;
    // A slot for every byte of each script's code (a jump may land inside an
    // instruction) and guard slots behind them, valid while the memory's code
    // version is `decoded_version_`.
    std::vector<std::vector<Slot>> decoded_;
    const void* const* labels_ = nullptr;
    std::uint64_t decoded_version_ = ~std::uint64_t{0};
};

}  // namespace zvk_vrell::vm

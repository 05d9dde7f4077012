#include "zvk_vrell/vm.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "zvk_core/cast.hpp"
#include "zvk_formats/vso.hpp"

namespace zvk_vrell::vm {

namespace {

using memory::Fault;
using memory::kStackBase;
using zvk_formats::vso::Op;

constexpr std::uint32_t kDataOffset = 0x400000, kBssOffset = 0x800000, kLitOffset = 0xC00000;

std::optional<std::uint32_t> section_offset(const std::string& name) {
    if (name == "code") return 0;
    if (name == "data") return kDataOffset;
    if (name == "bss") return kBssOffset;
    if (name == "lit") return kLitOffset;
    return std::nullopt;
}

// Operand lengths by opcode byte; bytes that are no opcode take none and do
// nothing when a jump lands on them.
constexpr std::array<std::uint8_t, 256> make_lengths() {
    std::array<std::uint8_t, 256> t{};
    const auto set = [&](int lo, int hi, std::uint8_t n) {
        for (int b = lo; b <= hi; ++b) t[static_cast<std::size_t>(b)] = n;
    };
    set(0, 0, 4);
    set(2, 2, 4);
    set(3, 3, 1), set(4, 4, 2), set(5, 5, 4), set(6, 6, 1), set(7, 7, 2), set(8, 9, 4);
    set(32, 32, 3);
    set(34, 49, 1);
    set(72, 72, 4), set(73, 74, 2);
    set(103, 120, 4);
    return t;
}
constexpr std::array<std::uint8_t, 256> kOperandLen = make_lengths();

inline float as_f(std::uint32_t v) { return std::bit_cast<float>(v); }
inline std::uint32_t as_u(float f) { return std::bit_cast<std::uint32_t>(f); }
inline std::int32_t as_i(std::uint32_t v) { return static_cast<std::int32_t>(v); }

inline std::uint32_t load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void store32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

// A view of one region for quick repeated access.
struct Window {
    std::uint8_t* ptr = nullptr;
    std::uint32_t base = 0;
    std::uint32_t len = 0;

    std::uint32_t words = 0;  // count of offsets that start a whole word inside

    std::uint8_t* at(std::uint32_t addr, std::uint32_t n) const {
        const std::uint32_t off = addr - base;
        return off < len && len - off >= n ? ptr + off : nullptr;
    }
    // One compare for the common 4-byte access.
    std::uint8_t* word(std::uint32_t addr) const {
        const std::uint32_t off = addr - base;
        return off < words ? ptr + off : nullptr;
    }
    // The machine writes through its views and tells the slots itself.
    void set(const memory::Region* r) {
        if (r == nullptr) {
            *this = {};
        } else {
            ptr = const_cast<std::uint8_t*>(r->bytes.data());
            base = r->base;
            len = static_cast<std::uint32_t>(r->bytes.size());
            words = len >= 4 ? len - 3 : 0;
        }
    }
};

// A code word: an import reference of a script function stands for the
// function's address.
std::uint32_t resolve_word(std::uint32_t word, const std::vector<ScriptImport>& imports) {
    if ((word & 0xFF) == 0xFF) {
        const std::uint32_t index = ((word >> 8) - 1) >> 1;
        if (index < imports.size() && imports[index].link.kind == Link::Kind::Script) return imports[index].link.value;
    }
    return word;
}

// The instruction at `p` with `avail` bytes behind it.
inline Vm::Slot decode_slot(const std::uint8_t* p, std::size_t avail, const std::vector<ScriptImport>& imports) {
    const std::uint8_t op = p[0];
    const std::uint32_t len = kOperandLen[op];
    if (avail < 1 + len) return Vm::Slot{};
    std::uint32_t v = 0;
    if (avail >= 5) {
        constexpr std::uint32_t mask[5] = {0, 0xFF, 0xFFFF, 0xFFFFFF, 0xFFFFFFFF};
        v = load32(p + 1) & mask[len];
    } else {
        for (std::uint32_t k = 0; k < len; ++k) v |= std::uint32_t{p[1 + k]} << (8 * k);
    }
    if ((v & 0xFF) == 0xFF && (op == static_cast<std::uint8_t>(Op::ADDRG) ||
                               (op >= static_cast<std::uint8_t>(Op::EQF) && op <= static_cast<std::uint8_t>(Op::NEU)))) {
        v = resolve_word(v, imports);
    }
    return Vm::Slot{v, 0, op, static_cast<std::uint8_t>(1 + len)};
}

// The longest pair: CNST*4 and a branch.
constexpr std::uint32_t kPairReach = 10;

// The pair of `first` and the instruction after it, when they make one. A
// pair only saves a dispatch: it runs exactly as its two instructions would,
// and a jump to the second one still finds that one's own slot.
Vm::Slot pair_slot(Vm::Slot first, const Vm::Slot& second) {
    if (first.handler >= 256 || second.handler >= 256) return first;
    const std::uint16_t a = first.handler, b = second.handler;
    const bool load4 = b == static_cast<std::uint8_t>(Op::INDIRF4) || b == static_cast<std::uint8_t>(Op::INDIRI4) ||
                       b == static_cast<std::uint8_t>(Op::INDIRU4) || b == static_cast<std::uint8_t>(Op::INDIRP4);
    if (a == static_cast<std::uint8_t>(Op::ADDRL) && load4) {
        first.handler = Vm::Slot::kLoadLocal;
    } else if (a == static_cast<std::uint8_t>(Op::ADDRF) && load4) {
        first.handler = Vm::Slot::kLoadArg;
    } else if (a == static_cast<std::uint8_t>(Op::CNSTF4) || a == static_cast<std::uint8_t>(Op::CNSTI4) ||
               a == static_cast<std::uint8_t>(Op::CNSTU4) || a == static_cast<std::uint8_t>(Op::CNSTP4)) {
        if (b >= static_cast<std::uint8_t>(Op::ADDF) && b <= static_cast<std::uint8_t>(Op::MULU) &&
            b != static_cast<std::uint8_t>(Op::BCOMI) && b != static_cast<std::uint8_t>(Op::BCOMU)) {
            first.handler = static_cast<std::uint16_t>(Vm::Slot::kConstArith + (b - static_cast<std::uint8_t>(Op::ADDF)));
        } else if (b >= static_cast<std::uint8_t>(Op::EQF) && b <= static_cast<std::uint8_t>(Op::NEU)) {
            first.handler = static_cast<std::uint16_t>(Vm::Slot::kConstCompare + (b - static_cast<std::uint8_t>(Op::EQF)));
            first.operand2 = second.operand;
        }
    }
    return first;
}

// Two-operand integer and float group: a (below) op b (top) -> a.
// Returns false for the division errors.
[[gnu::always_inline]] inline bool arith(std::uint8_t op, std::uint32_t& a, std::uint32_t b) {
    switch (static_cast<Op>(op)) {
        case Op::ADDF: a = as_u(as_f(a) + as_f(b)); return true;
        case Op::ADDI: case Op::ADDP: case Op::ADDU: a += b; return true;
        case Op::SUBF: a = as_u(as_f(a) - as_f(b)); return true;
        case Op::SUBI: case Op::SUBP: case Op::SUBU: a -= b; return true;
        case Op::LSHI: case Op::LSHU: a <<= (b & 31); return true;
        case Op::MODI:
            if (b == 0 || (a == 0x80000000u && b == 0xFFFFFFFFu)) return false;
            a = static_cast<std::uint32_t>(as_i(a) % as_i(b));
            return true;
        case Op::MODU:
            if (b == 0) return false;
            a %= b;
            return true;
        case Op::RSHI: a = static_cast<std::uint32_t>(as_i(a) >> (b & 31)); return true;
        case Op::RSHU: a >>= (b & 31); return true;
        case Op::BANDI: case Op::BANDU: a &= b; return true;
        case Op::BORI: case Op::BORU: a |= b; return true;
        case Op::BXORI: case Op::BXORU: a ^= b; return true;
        case Op::DIVF: a = as_u(as_f(a) / as_f(b)); return true;
        case Op::DIVI:
            if (b == 0 || (a == 0x80000000u && b == 0xFFFFFFFFu)) return false;
            a = static_cast<std::uint32_t>(as_i(a) / as_i(b));
            return true;
        case Op::DIVU:
            if (b == 0) return false;
            a /= b;
            return true;
        case Op::MULF: a = as_u(as_f(a) * as_f(b)); return true;
        case Op::MULI: case Op::MULU: a *= b; return true;
        default: return true;
    }
}

// Whether a comparison branch is taken. Float comparisons other than NEF
// are false when either side is NaN; +0 and -0 are equal as floats.
[[gnu::always_inline]] inline bool compare(std::uint8_t op, std::uint32_t a, std::uint32_t b) {
    switch (static_cast<Op>(op)) {
        case Op::EQF: return as_f(a) == as_f(b);
        case Op::EQI: case Op::EQU: return a == b;
        case Op::GEF: return as_f(a) >= as_f(b);
        case Op::GEI: return as_i(a) >= as_i(b);
        case Op::GEU: return a >= b;
        case Op::GTF: return as_f(a) > as_f(b);
        case Op::GTI: return as_i(a) > as_i(b);
        case Op::GTU: return a > b;
        case Op::LEF: return as_f(a) <= as_f(b);
        case Op::LEI: return as_i(a) <= as_i(b);
        case Op::LEU: return a <= b;
        case Op::LTF: return as_f(a) < as_f(b);
        case Op::LTI: return as_i(a) < as_i(b);
        case Op::LTU: return a < b;
        case Op::NEF: return !(as_f(a) == as_f(b));
        default: return a != b;  // NEI, NEU
    }
}

// The conversion group on the top slot; `width` is the operand byte.
[[gnu::always_inline]] inline std::uint32_t convert(std::uint8_t op, std::uint8_t width, std::uint32_t b) {
    switch (static_cast<Op>(op)) {
        case Op::CVFI: {
            if (width != 4) return b;
            const float f = as_f(b);
            // Out of range and NaN give the "integer indefinite" value.
            if (!(f >= -2147483648.0f && f < 2147483648.0f)) return 0x80000000u;
            return static_cast<std::uint32_t>(zvk_core::saturating_cast<std::int32_t>(f));
        }
        case Op::CVIF: return width == 4 ? as_u(static_cast<float>(as_i(b))) : b;
        case Op::CV25: case Op::CV28:
            if (width != 1) return b;
            return (b & 0xFFFF0000u) | static_cast<std::uint16_t>(static_cast<std::int8_t>(b & 0xFF));
        case Op::CV26: case Op::CV29:
            if (width == 1) return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(b & 0xFF)));
            if (width == 2) return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(b & 0xFFFF)));
            return b;
        case Op::CV2C: case Op::CV2F: return width == 1 ? b & 0xFFFF00FFu : b;
        case Op::CV2D: case Op::CV30:
            if (width == 1) return b & 0xFF;
            if (width == 2) return b & 0xFFFF;
            return b;
        default: return b;
    }
}

}  // namespace

std::string Error::text() const {
    switch (kind) {
        case Kind::Memory: return fault.text();
        case Kind::BadObject: return "bad .vso: " + message;
        case Kind::NoSuchExport: return fmt::format("no function with hash {:#010x}", value);
        case Kind::UnresolvedImport: return "unresolved import " + message;
        case Kind::NotAFunction: return fmt::format("call to {:#010x}, which is not a function", value);
        case Kind::Division: return "integer division by zero";
        case Kind::StepLimit: return "step limit reached";
        case Kind::Nesting: return "calls nested too deeply";
        case Kind::Native: return "native: " + message;
    }
    return {};
}

const Export* Script::exported(std::uint32_t hash) const {
    for (const Export& e : exports) {
        if (e.hash == hash) return &e;
    }
    return nullptr;
}

Vm::Vm() { memory.map(kArgBlocks, std::vector<std::uint8_t>(kMaxDepth * kArgBlockSize, 0)); }

std::optional<std::uint32_t> Vm::script_at(std::uint32_t addr) const {
    if (addr < kCodeBase) return std::nullopt;
    const std::uint32_t i = (addr - kCodeBase) >> 24;
    if (i >= scripts.size() || addr - scripts[i].code_base >= scripts[i].code_len) return std::nullopt;
    return i;
}

Result<std::uint32_t> Vm::load(std::string name, std::span<const std::uint8_t> bytes) {
    using zvk_core::fail;
    const auto i = static_cast<std::uint32_t>(scripts.size());
    if (i >= kMaxScripts) return fail(Error::bad_object(name + ": too many scripts for the address space"));
    auto parsed = zvk_formats::vso::Vso::parse(bytes);
    if (!parsed) return fail(Error::bad_object(name + ": " + parsed.error().text()));
    zvk_formats::vso::Vso& v = *parsed;

    const std::uint64_t base = kCodeBase + (std::uint64_t{i} << 24);
    const struct {
        const char* name;
        std::uint64_t len;
        std::uint32_t offset;
    } sections[] = {{"code", v.code.size(), 0}, {"data", v.data.size(), kDataOffset},
                    {"bss", v.bss_size, kBssOffset}, {"lit", v.lit.size(), kLitOffset}};
    for (const auto& s : sections) {
        if (s.len > kSectionRoom) {
            return fail(Error::bad_object(fmt::format("{}: {} section of {} bytes is larger than its 4 MiB", name, s.name, s.len)));
        }
        if (base + s.offset + s.len > (std::uint64_t{1} << 32)) {
            return fail(Error::bad_object(name + ": too many scripts for the address space"));
        }
    }

    std::vector<std::uint8_t> bss(v.bss_size, 0);
    for (const auto& r : v.relocs) {
        std::vector<std::uint8_t>* held = r.section == "code" ? &v.code : r.section == "data" ? &v.data
                                        : r.section == "lit" ? &v.lit : r.section == "bss" ? &bss : nullptr;
        const auto target = section_offset(r.target);
        if (held == nullptr || !target) {
            return fail(Error::bad_object(fmt::format("{}: relocation between {} and {}", name, r.section, r.target)));
        }
        if (std::uint64_t{r.offset} + 4 > held->size()) {
            return fail(Error::bad_object(fmt::format("{}: relocation at {:#x} outside {}", name, r.offset, r.section)));
        }
        const std::uint32_t word = static_cast<std::uint32_t>(base) + *target + static_cast<std::uint32_t>(r.addend);
        store32(held->data() + r.offset, word);
    }

    Script s;
    s.name = std::move(name);
    s.header_word = v.header_word;
    s.code_base = static_cast<std::uint32_t>(base);
    s.code_len = static_cast<std::uint32_t>(v.code.size());
    s.data_base = s.code_base + kDataOffset;
    s.data_len = static_cast<std::uint32_t>(v.data.size());
    s.bss_base = s.code_base + kBssOffset;
    s.bss_len = v.bss_size;
    s.lit_base = s.code_base + kLitOffset;
    s.lit_len = static_cast<std::uint32_t>(v.lit.size());
    s.exports.reserve(v.symbols.size());
    for (auto& sym : v.symbols) {
        const std::uint32_t off = *section_offset(sym.section);
        s.exports.push_back(Export{std::move(sym.name), sym.hash, s.code_base + off + sym.value,
                                   (sym.flags & zvk_formats::vso::kFlagCallable) != 0});
    }
    s.imports.reserve(v.imports.size());
    for (auto& imp : v.imports) {
        s.imports.push_back(ScriptImport{std::move(imp.name), imp.hash, {Link::Kind::Unresolved, imp.hash}});
    }

    memory.map(s.code_base, std::move(v.code));
    memory.map(s.data_base, std::move(v.data));
    memory.map(s.bss_base, std::move(bss));
    memory.map(s.lit_base, std::move(v.lit));
    scripts.push_back(std::move(s));
    return i;
}

void Vm::link(Host& host) {
    for (Script& s : scripts) {
        // The first export of each hash, as `exported` finds it.
        std::unordered_map<std::uint32_t, std::uint32_t> first;
        first.reserve(s.exports.size());
        for (const Export& e : s.exports) first.try_emplace(e.hash, e.address);
        for (ScriptImport& imp : s.imports) {
            if (const auto e = first.find(imp.hash); e != first.end()) {
                imp.link = {Link::Kind::Script, e->second};
            } else if (host.has_native(imp.hash)) {
                imp.link = {Link::Kind::Native, imp.hash};
            } else {
                imp.link = {Link::Kind::Unresolved, imp.hash};
            }
        }
    }
    // Code words resolve through the links, so the slots follow them.
    decode_all();
}

Result<void> Vm::push(std::uint32_t value) {
    // The operand stack never runs on into the argument blocks behind it.
    if (sp - kStackBase > memory::kStackSize - 4) return zvk_core::fail(Error::memory({sp, 4}));
    if (auto w = memory.write_u32(sp, value); !w) return zvk_core::fail(Error::memory(w.error()));
    sp += 4;
    return {};
}

Result<std::uint32_t> Vm::execute(Host& host, std::uint32_t script, std::uint32_t hash,
                                  std::span<const std::uint32_t> args) {
    const Export* e = script < scripts.size() ? scripts[script].exported(hash) : nullptr;
    if (e == nullptr || !e->callable) return zvk_core::fail(Error::no_such_export(hash));
    return call_addr(host, e->address, args);
}

Result<std::uint32_t> Vm::call_addr(Host& host, std::uint32_t addr, std::span<const std::uint32_t> args) {
    using zvk_core::fail;
    if (depth >= kMaxDepth) return fail(Error::nesting());
    const auto script = script_at(addr);
    if (!script) return fail(Error::not_a_function(addr));

    const std::uint32_t block = kArgBlocks + kArgBlockSize * depth;
    const std::size_t n = std::min<std::size_t>(args.size(), kMaxArgs);
    for (std::size_t k = 0; k < n; ++k) {
        if (auto w = memory.write_u32(block + 4 * static_cast<std::uint32_t>(k), args[k]); !w) {
            if (depth == 0) sp = kStackBase;
            return fail(Error::memory(w.error()));
        }
    }
    if (depth == 0) steps = 0;
    ++depth;
    auto ran = run(host, addr, block, *script);
    --depth;

    Result<std::uint32_t> out = 0u;
    if (!ran) {
        if (std::getenv("ZVK_VM_TRACE") != nullptr) {
            const Script& s = scripts[*script];
            const std::string line =
                fmt::format("vm: {}: function at code+{:#x}: {}\n", s.name, addr - s.code_base, ran.error().text());
            std::fputs(line.c_str(), stderr);
        }
        out = fail(ran.error());
    } else if (auto v = memory.u32(sp)) {
        out = *v;
    } else {
        out = fail(Error::memory(v.error()));
    }
    if (depth == 0) sp = kStackBase;
    return out;
}

// The instruction loop. Script-to-script calls keep their frames in a list
// here rather than on the host's stack, so no script can overflow it.
//
// Instructions of the running function's own script come from its decoded
// slots; anything else (code of another script reached by a jump, data,
// allocated blocks, the last bytes of a region) is decoded from memory as it
// is fetched, with the same handlers. The hot state stays in locals, and
// every failure leaves through one exit that stores it back.
Result<void> Vm::run(Host& host, std::uint32_t entry_pc, std::uint32_t entry_args, std::uint32_t entry_script) {
    struct Frame {
        std::uint32_t pc, entry_sp, arg_base, locals, out_base, out_ptr, argc, fmask, enter_l, enter_a, script;
        bool void_call;  // of a caller: waits in a CALLV, which takes no result
    };
    const std::uint32_t calls_at_entry = script_calls_;
    std::vector<Frame> callers;
    Frame f{entry_pc, sp, entry_args, 0, 0, 0, 0, 0, 0, 0, entry_script, false};
    std::uint32_t pc = entry_pc;
    std::uint32_t s = sp;  // the stack pointer register
    // Steps count down: the count is `top - left`, and a step that would
    // take `left` below 0 passes the limit. `top` is the limit, or the count
    // a native left behind when that already passed it, so the next step
    // fails as it would have.
    const std::uint64_t limit = step_limit == 0 ? std::numeric_limits<std::uint64_t>::max() : step_limit;
    std::uint64_t top = std::max(limit, steps);
    std::uint64_t left = top - steps;
    Error err;
    std::uint32_t fault_addr = 0, fault_len = 0;
    const Slot* d = nullptr;
    Slot fetched;  // an instruction decoded from memory at fetch

    // Quick views: the stack, code fetched from memory and the last data
    // region touched. Natives may map memory or write code, so the views and
    // the slots are renewed after each one.
    Window stack, code, data;
    const Slot* dec_ptr = nullptr;
    std::uint32_t dec_base = 0, dec_len = 0;

#define ZVK_SET_DECODED                                                       \
    do {                                                                      \
        if (f.script < decoded_.size() && !decoded_[f.script].empty()) {      \
            dec_ptr = decoded_[f.script].data();                              \
            dec_base = scripts[f.script].code_base;                           \
            dec_len = static_cast<std::uint32_t>(decoded_[f.script].size());  \
        } else {                                                              \
            dec_ptr = nullptr;                                                \
            dec_base = dec_len = 0;                                           \
        }                                                                     \
    } while (0)
#define ZVK_RENEW                                                        \
    do {                                                                 \
        stack.set(std::as_const(memory).region(kStackBase)); /* based at kStackBase when mapped */ \
        code = {};                                                       \
        data = {};                                                       \
        if (decoded_version_ != memory.code_version()) decode_all();     \
        ZVK_SET_DECODED;                                                 \
    } while (0)
#define ZVK_FAIL(e)    \
    do {               \
        err = (e);     \
        goto failed;   \
    } while (0)
// Memory faults and division leave through exits of their own, so the
// handlers hold no call that would push their state out of registers.
#define ZVK_FAULT(a, l)       \
    do {                      \
        fault_addr = (a);     \
        fault_len = (l);      \
        goto faulted;         \
    } while (0)
    ZVK_RENEW;

    // A handler for every opcode byte and one for slots that must be fetched
    // from memory, each ending in its own indirect jump to the next one.
    static const void* const handlers[Slot::kHandlers] = {
        &&op_enter, &&op_1, &&op_cnstf4, &&op_cnst1, &&op_cnst2, &&op_cnstf4, &&op_cnst1, &&op_cnst2,
        &&op_cnstf4, &&op_cnstf4, &&op_10, &&op_11, &&op_12, &&op_13, &&op_argb, &&op_15,
        &&op_16, &&op_17, &&op_18, &&op_19, &&op_20, &&op_21, &&op_22, &&op_none,
        &&op_24, &&op_25, &&op_26, &&op_27, &&op_28, &&op_29, &&op_30, &&op_31,
        &&op_asgnb, &&op_none, &&op_34, &&op_35, &&op_36, &&op_37, &&op_38, &&op_39,
        &&op_40, &&op_41, &&op_42, &&op_43, &&op_44, &&op_45, &&op_46, &&op_47,
        &&op_48, &&op_49, &&op_negf, &&op_negi, &&op_52, &&op_53, &&op_54, &&op_55,
        &&op_56, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none,
        &&op_none, &&op_none, &&op_none, &&op_67, &&op_68, &&op_69, &&op_70, &&op_71,
        &&op_addrg, &&op_addrf, &&op_addrl, &&op_75, &&op_76, &&op_77, &&op_78, &&op_79,
        &&op_80, &&op_81, &&op_82, &&op_83, &&op_84, &&op_85, &&op_86, &&op_87,
        &&op_88, &&op_89, &&op_90, &&op_bcomi, &&op_bcomi, &&op_93, &&op_94, &&op_95,
        &&op_96, &&op_97, &&op_98, &&op_99, &&op_100, &&op_101, &&op_102, &&op_103,
        &&op_104, &&op_105, &&op_106, &&op_107, &&op_108, &&op_109, &&op_110, &&op_111,
        &&op_112, &&op_113, &&op_114, &&op_115, &&op_116, &&op_117, &&op_118, &&op_119,
        &&op_120, &&op_jumpv, &&op_122, &&op_none, &&op_pop, &&op_none, &&op_none, &&op_none,
        &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none,
        &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none,
        &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none,
        &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none,
        &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none,
        &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none,
        &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none,
        &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none,
        &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none,
        &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none,
        &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none,
        &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none,
        &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none,
        &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none,
        &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none,
        &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none,
        &&op_slow, &&op_loadl, &&op_loadf, &&op_k75, &&op_k76, &&op_k77, &&op_k78, &&op_k79,
        &&op_k80, &&op_k81, &&op_k82, &&op_k83, &&op_k84, &&op_k85, &&op_k86, &&op_k87,
        &&op_k88, &&op_k89, &&op_k90, &&op_slow, &&op_slow, &&op_k93, &&op_k94, &&op_k95,
        &&op_k96, &&op_k97, &&op_k98, &&op_k99, &&op_k100, &&op_k101, &&op_k102, &&op_k103,
        &&op_k104, &&op_k105, &&op_k106, &&op_k107, &&op_k108, &&op_k109, &&op_k110, &&op_k111,
        &&op_k112, &&op_k113, &&op_k114, &&op_k115, &&op_k116, &&op_k117, &&op_k118, &&op_k119,
        &&op_k120,
    };

#define ZVK_STEP                                                 \
    do {                                                         \
        if (__builtin_sub_overflow(left, 1, &left)) [[unlikely]] goto stepped_out; \
    } while (0)
    ZVK_STEP;
    {
#define ZVK_FETCH                                    \
    do {                                             \
        const std::uint32_t off_ = pc - dec_base;    \
        if (off_ >= dec_len) [[unlikely]] goto fetch_memory;      \
        d = dec_ptr + off_;                          \
        goto* handlers[d->handler];                  \
    } while (0)
// Every opcode has one size, so the next pc never waits for a load.
#define ZVK_NEXT(size)                                     \
    do {                                                   \
        pc += (size);                                      \
        ZVK_STEP;                                          \
        ZVK_FETCH;                                         \
    } while (0)
#define ZVK_GO(to)                                         \
    do {                                                   \
        pc = (to);                                         \
        ZVK_STEP;                                          \
        ZVK_FETCH;                                         \
    } while (0)
        ZVK_FETCH;

    op_slow:
    fetch_memory : {
        // The longest instruction has 5 bytes; near a region's end the
        // opcode and operand are checked one by one.
        const std::uint8_t* ip = code.at(pc, 5);
        std::uint32_t len = 0;
        if (ip != nullptr) {
            len = kOperandLen[ip[0]];
        } else {
            ip = code.at(pc, 1);
            if (ip == nullptr) {
                code.set(std::as_const(memory).region(pc));
                ip = code.at(pc, 1);
                if (ip == nullptr) [[unlikely]] ZVK_FAULT(pc, 1);
            }
            len = kOperandLen[ip[0]];
            if (len > 0 && code.at(pc + 1, len) == nullptr) [[unlikely]] ZVK_FAULT(pc + 1, len);
        }
        fetched = decode_slot(ip, len + 1, scripts[f.script].imports);
        d = &fetched;
        goto* handlers[d->handler];
    }

// The top slot (b) and the one below (a), which must lie on the stack.
#define ZVK_TOP(top_)                                              \
    if (s - 4 - kStackBase >= stack.words) [[unlikely]] ZVK_FAULT(s - 4, 4);    \
    std::uint8_t* top_ = stack.ptr + (s - 4 - kStackBase)
#define ZVK_TWO(pa, pb)                                            \
    if (s - 8 - kStackBase >= stack.words) [[unlikely]] ZVK_FAULT(s - 8, 4);    \
    if (s - 4 - kStackBase >= stack.words) [[unlikely]] ZVK_FAULT(s - 4, 4);    \
    std::uint8_t* pa = stack.ptr + (s - 8 - kStackBase);           \
    std::uint8_t* pb = pa + 4
#define ZVK_PUSH(value)                                            \
    do {                                                           \
        if (s - kStackBase >= stack.words) [[unlikely]] ZVK_FAULT(s, 4);        \
        store32(stack.ptr + (s - kStackBase), (value));            \
        s += 4;                                                    \
    } while (0)
// Any mapped address, the stack and the last data region first.
// Any mapped address, the stack and the last data region first; a fault
// when none holds it.
#define ZVK_MEM(P_, A_, L_)                                                                        \
    std::uint8_t* P_;                                                                              \
    if ((L_) == 4 ? (A_) - kStackBase < stack.words                                                \
                  : stack.len >= (L_) && (A_) - kStackBase <= stack.len - (L_)) {                   \
        P_ = stack.ptr + ((A_) - kStackBase);                                                      \
    } else {                                                                                       \
        P_ = data.at(A_, L_);                                                                      \
        if (P_ == nullptr) {                                                                       \
            data.set(std::as_const(memory).region(A_));                                            \
            P_ = data.at(A_, L_);                                                                  \
            if (P_ == nullptr) [[unlikely]] ZVK_FAULT(A_, L_);                                                  \
        }                                                                                          \
    }                                                                                              \
    do {                                                                                           \
    } while (0)

// Groups whose work depends on the opcode get one handler per opcode too,
// so those tests fold to constants.
#define ZVK_OP_RETURN(N)                                                      \
    op_##N : {                                                                \
        constexpr std::uint8_t op = N;                                        \
        if (op == static_cast<std::uint8_t>(Op::END)) {                       \
            s = f.entry_sp;                                                   \
        } else if (op == static_cast<std::uint8_t>(Op::RETV)) {               \
            s -= (f.enter_l + f.enter_a) & ~3u;                               \
        } else {                                                              \
            ZVK_TOP(pb);                                                      \
            const std::uint32_t v = load32(pb);                               \
            s -= 4;                                                           \
            s -= (f.enter_l + f.enter_a) & ~3u;                               \
            std::uint8_t* slot = stack.at(s, 4);                              \
            if (slot == nullptr) [[unlikely]] ZVK_FAULT(s, 4);                             \
            store32(slot, v);                                                 \
        }                                                                     \
        ZVK_STEP;                                                             \
        if (callers.empty()) goto finished;                                   \
        f = callers.back();                                                   \
        callers.pop_back();                                                   \
        --script_calls_;                                                      \
        /* The returned word becomes the caller's top, as a native's */       \
        /* result would; a void call drops it as it drops a native's. */      \
        if (!f.void_call) s += 4;                                             \
        f.argc = 0;                                                           \
        f.fmask = 0;                                                          \
        f.out_ptr = f.out_base;                                               \
        pc = f.pc;                                                            \
        ZVK_SET_DECODED;                                                      \
        ZVK_FETCH;                                                            \
    }
#define ZVK_OP_ARG(N)                                                                 \
    op_##N : {                                                                        \
        constexpr std::uint8_t op = N;                                                \
        ZVK_TOP(pb);                                                                  \
        const std::uint32_t v = load32(pb);                                           \
        s -= 4;                                                                       \
        const std::uint32_t to = f.out_ptr;                                           \
        ZVK_MEM(out, to, 4u);                                                         \
        store32(out, v);                                                              \
        if (memory::in_code(to)) code_written(to, 4);                                 \
        f.out_ptr += 4;                                                               \
        if (op == static_cast<std::uint8_t>(Op::ARGF)) f.fmask |= 1u << (f.argc % 32); \
        ++f.argc;                                                                     \
        ZVK_NEXT(1);                                                                     \
    }
#define ZVK_OP_STORE(N)                                                                          \
    op_##N : {                                                                                   \
        constexpr std::uint8_t op = N;                                                           \
        ZVK_TWO(pa, pb);                                                                         \
        const std::uint32_t addr = load32(pa), v = load32(pb);                                   \
        constexpr std::uint32_t width = (op == 16 || op == 19) ? 1 : (op == 17 || op == 20) ? 2 : 4; \
        ZVK_MEM(dst, addr, width);                                                               \
        std::memcpy(dst, &v, width);                                                             \
        if (memory::in_code(addr)) code_written(addr, width);                                    \
        s -= 8;                                                                                  \
        ZVK_NEXT(1);                                                                                \
    }
#define ZVK_OP_LOAD(N)                                                                         \
    op_##N : {                                                                                 \
        constexpr std::uint8_t op = N;                                                         \
        ZVK_TOP(pb);                                                                           \
        const std::uint32_t addr = load32(pb);                                                 \
        constexpr std::uint32_t width = (op == 25 || op == 28) ? 1 : (op == 26 || op == 29) ? 2 : 4; \
        ZVK_MEM(src, addr, width);                                                             \
        std::memcpy(pb, src, width); /* narrower loads keep the slot's upper bytes */          \
        ZVK_NEXT(1);                                                                              \
    }
#define ZVK_OP_CONVERT(N)                                                                  \
    op_##N : {                                                                             \
        constexpr std::uint8_t op = N;                                                     \
        ZVK_TOP(pb);                                                                       \
        store32(pb, convert(op, static_cast<std::uint8_t>(d->operand), load32(pb)));        \
        ZVK_NEXT(2);                                                                       \
    }
#define ZVK_OP_CALL(N)                                                                                          \
    op_##N : {                                                                                                  \
        constexpr std::uint8_t op = N;                                                                          \
        ZVK_TOP(pb);                                                                                            \
        std::uint32_t target = load32(pb);                                                                      \
        s -= 4;                                                                                                 \
        if ((target & 0xFF) == 0xFF) {                                                                          \
            const std::uint32_t index = ((target >> 8) - 1) >> 1;                                               \
            const auto& imports = scripts[f.script].imports;                                                    \
            if (index < imports.size()) {                                                                       \
                const ScriptImport& imp = imports[index];                                                       \
                if (imp.link.kind == Link::Kind::Unresolved) [[unlikely]] ZVK_FAIL(Error::unresolved_import(imp.name));      \
                if (imp.link.kind == Link::Kind::Native) {                                                      \
                    if (op != static_cast<std::uint8_t>(Op::CALLB)) {                                           \
                        std::array<std::uint32_t, 16> few;                                                      \
                        std::vector<std::uint32_t> many;                                                        \
                        std::uint32_t* words = few.data();                                                      \
                        if (f.argc > few.size()) {                                                              \
                            many.resize(f.argc);                                                                \
                            words = many.data();                                                                \
                        }                                                                                       \
                        for (std::uint32_t k = 0; k < f.argc; ++k) {                                            \
                            const std::uint32_t from = f.out_base + 4 * k;                                      \
                            ZVK_MEM(p, from, 4u);                                                               \
                            words[k] = load32(p);                                                               \
                        }                                                                                       \
                        const std::uint32_t hash = imp.hash; /* the import list may move during the call */     \
                        sp = s;                                                                                 \
                        steps = top - left;                                                                     \
                        auto result = host.call(*this, hash, std::span(words, f.argc), f.fmask);                \
                        top = std::max(limit, steps);                                                           \
                        left = top - steps;                                                                     \
                        /* A nested call may have moved the stack pointer; this */                              \
                        /* frame's stack goes on where it was. */                                               \
                        sp = s;                                                                                 \
                        ZVK_RENEW;                                                                              \
                        if (!result) [[unlikely]] ZVK_FAIL(std::move(result.error()));                                       \
                        if (op != static_cast<std::uint8_t>(Op::CALLV)) ZVK_PUSH(*result);                      \
                    }                                                                                           \
                    f.argc = 0;                                                                                 \
                    f.fmask = 0;                                                                                \
                    f.out_ptr = f.out_base;                                                                     \
                    ZVK_NEXT(1);                                                                                \
                }                                                                                               \
                target = imp.link.value;                                                                        \
            }                                                                                                   \
        }                                                                                                       \
        const auto callee = script_at(target);                                                                  \
        if (!callee) [[unlikely]] ZVK_FAIL(Error::not_a_function(target));                                                   \
        if (script_calls_ >= kMaxScriptCalls) [[unlikely]] ZVK_FAIL(Error::nesting());                                       \
        Frame caller = f;                                                                                       \
        caller.pc = pc + 1;                                                                                     \
        caller.void_call = op == static_cast<std::uint8_t>(Op::CALLV);                                          \
        callers.push_back(caller);                                                                              \
        ++script_calls_;                                                                                        \
        f = Frame{target, s, f.out_base, 0, 0, 0, 0, 0, 0, 0, *callee, false};                                  \
        pc = target;                                                                                            \
        ZVK_SET_DECODED;                                                                                        \
        ZVK_STEP; /* the call instruction */                                                                    \
        ZVK_STEP; /* entering the callee */                                                                     \
        ZVK_FETCH;                                                                                              \
    }
// The two-operand groups likewise: the inner switch of `arith` and
// `compare` folds to the one operation.
#define ZVK_ARITH(N)                                                    \
    op_##N : {                                                          \
        ZVK_TWO(pa, pb);                                                \
        std::uint32_t a = load32(pa);                                   \
        if (!arith(N, a, load32(pb))) [[unlikely]] goto divided;      \
        store32(pa, a);                                                 \
        s -= 4;                                                         \
        ZVK_NEXT(1);                                                       \
    }
#define ZVK_COMPARE(N)                                                  \
    op_##N : {                                                          \
        ZVK_TWO(pa, pb);                                                \
        const bool taken = compare(N, load32(pa), load32(pb));          \
        s -= 8;                                                         \
        ZVK_GO(taken ? d->operand : pc + 5);                            \
    }

    op_enter : {
        const std::uint32_t operand = d->operand;
        f.enter_l = operand & 0xFFFF;
        f.enter_a = operand >> 16;
        const std::uint32_t l = f.enter_l & ~3u, a = f.enter_a & ~3u;
        // Locals and outgoing words must stay on the stack rather than
        // spill into the argument blocks behind it.
        if (std::uint64_t{s} + l + a > std::uint64_t{stack.base} + stack.len) [[unlikely]] ZVK_FAULT(s, l + a);
        if (f.enter_l > 0) {
            f.locals = s;
            s += l;
        }
        if (f.enter_a > 0) {
            f.out_base = f.out_ptr = s;
            s += a;
        }
        ZVK_NEXT(5);
    }
        ZVK_OP_RETURN(1) ZVK_OP_RETURN(67) ZVK_OP_RETURN(68) ZVK_OP_RETURN(69) ZVK_OP_RETURN(70) ZVK_OP_RETURN(71)
    op_cnstf4 : {
        ZVK_PUSH(d->operand);
        ZVK_NEXT(5);
    }
// Pairs: the first instruction pushes FIRST into `slot`, the rest runs
// the second. With fewer than two steps left, or when the first
// instruction fails, the first one runs alone (ALONE); when the second
// fails, the first one's work is done first.
#define ZVK_PAIR(NAME, ALONE, FIRST, ...)                                      \
    NAME : {                                                                 \
        if (left < 2) [[unlikely]] goto ALONE;                               \
        if (s - kStackBase >= stack.words) [[unlikely]] ZVK_FAULT(s, 4);     \
        std::uint8_t* slot = stack.ptr + (s - kStackBase);                   \
        const std::uint32_t first = (FIRST);                                 \
        store32(slot, first);                                                \
        s += 4;                                                              \
        --left;                                                              \
        __VA_ARGS__                                                          \
    }
#define ZVK_OP_LOAD_PAIR(NAME, ALONE, BASE) \
    ZVK_PAIR(NAME, ALONE, BASE, ZVK_MEM(src, first, 4u); store32(slot, load32(src)); ZVK_NEXT(4);)
        ZVK_OP_LOAD_PAIR(op_loadl, op_addrl, f.locals + d->operand)
        ZVK_OP_LOAD_PAIR(op_loadf, op_addrf, f.arg_base + (d->operand & ~3u))
// A constant and the operator taking it with the value `pa` below it.
#define ZVK_CONST_PAIR(N, ...)                                                       \
    ZVK_PAIR(op_k##N, op_cnstf4, d->operand,                                       \
             if (s - 8 - kStackBase >= stack.words) [[unlikely]] ZVK_FAULT(s - 8, 4); \
             std::uint8_t* pa = stack.ptr + (s - 8 - kStackBase); __VA_ARGS__)
#define ZVK_CONST_ARITH(N)                                                     \
    ZVK_CONST_PAIR(N, std::uint32_t a = load32(pa);                            \
                   if (!arith(N, a, first)) [[unlikely]] goto divided;         \
                   store32(pa, a); s -= 4; ZVK_NEXT(6);)
#define ZVK_CONST_COMPARE(N)                                                   \
    ZVK_CONST_PAIR(N, const bool taken = compare(N, load32(pa), first); s -= 8; \
                   ZVK_GO(taken ? d->operand2 : pc + 10);)
        ZVK_CONST_ARITH(75) ZVK_CONST_ARITH(76) ZVK_CONST_ARITH(77) ZVK_CONST_ARITH(78) ZVK_CONST_ARITH(79)
        ZVK_CONST_ARITH(80) ZVK_CONST_ARITH(81) ZVK_CONST_ARITH(82) ZVK_CONST_ARITH(83) ZVK_CONST_ARITH(84)
        ZVK_CONST_ARITH(85) ZVK_CONST_ARITH(86) ZVK_CONST_ARITH(87) ZVK_CONST_ARITH(88) ZVK_CONST_ARITH(89)
        ZVK_CONST_ARITH(90) ZVK_CONST_ARITH(93) ZVK_CONST_ARITH(94) ZVK_CONST_ARITH(95) ZVK_CONST_ARITH(96)
        ZVK_CONST_ARITH(97) ZVK_CONST_ARITH(98) ZVK_CONST_ARITH(99) ZVK_CONST_ARITH(100) ZVK_CONST_ARITH(101)
        ZVK_CONST_ARITH(102)
        ZVK_CONST_COMPARE(103) ZVK_CONST_COMPARE(104) ZVK_CONST_COMPARE(105) ZVK_CONST_COMPARE(106)
        ZVK_CONST_COMPARE(107) ZVK_CONST_COMPARE(108) ZVK_CONST_COMPARE(109) ZVK_CONST_COMPARE(110)
        ZVK_CONST_COMPARE(111) ZVK_CONST_COMPARE(112) ZVK_CONST_COMPARE(113) ZVK_CONST_COMPARE(114)
        ZVK_CONST_COMPARE(115) ZVK_CONST_COMPARE(116) ZVK_CONST_COMPARE(117) ZVK_CONST_COMPARE(118)
        ZVK_CONST_COMPARE(119) ZVK_CONST_COMPARE(120)
// One or two bytes into the slot; its other bytes stay.
#define ZVK_OP_CNST(LEN)                         \
    op_cnst##LEN : {                             \
        const std::uint32_t v = d->operand;      \
        std::uint8_t* slot = stack.at(s, LEN);   \
        if (slot == nullptr) [[unlikely]] ZVK_FAULT(s, LEN);  \
        std::memcpy(slot, &v, LEN);              \
        s += 4;                                  \
        ZVK_NEXT(1 + LEN);                       \
    }
        ZVK_OP_CNST(1) ZVK_OP_CNST(2)
        ZVK_OP_ARG(10) ZVK_OP_ARG(11) ZVK_OP_ARG(12) ZVK_OP_ARG(13)
    op_argb : {
        ZVK_NEXT(1);
    }
        ZVK_OP_STORE(15) ZVK_OP_STORE(16) ZVK_OP_STORE(17) ZVK_OP_STORE(18) ZVK_OP_STORE(19) ZVK_OP_STORE(20)
        ZVK_OP_STORE(21) ZVK_OP_STORE(22)
        ZVK_OP_LOAD(24) ZVK_OP_LOAD(25) ZVK_OP_LOAD(26) ZVK_OP_LOAD(27) ZVK_OP_LOAD(28)
        ZVK_OP_LOAD(29) ZVK_OP_LOAD(30) ZVK_OP_LOAD(31)
    op_asgnb : {
        ZVK_TWO(pa, pb);
        const std::uint32_t dst = load32(pa), src = load32(pb);
        const std::uint32_t size = (d->operand >> 8) & 0xFFFF;
        for (std::uint32_t k = 0; k < size / 4; ++k) {
            const std::uint32_t from_addr = src + 4 * k, to_addr = dst + 4 * k;
            ZVK_MEM(from, from_addr, 4u);
            const std::uint32_t w = load32(from);
            ZVK_MEM(to, to_addr, 4u);
            store32(to, w);
            if (memory::in_code(to_addr)) code_written(to_addr, 4);
        }
        s -= 8;
        ZVK_NEXT(4);
    }
        ZVK_OP_CONVERT(34) ZVK_OP_CONVERT(35) ZVK_OP_CONVERT(36) ZVK_OP_CONVERT(37) ZVK_OP_CONVERT(38) ZVK_OP_CONVERT(39)
        ZVK_OP_CONVERT(40) ZVK_OP_CONVERT(41) ZVK_OP_CONVERT(42) ZVK_OP_CONVERT(43) ZVK_OP_CONVERT(44) ZVK_OP_CONVERT(45)
        ZVK_OP_CONVERT(46) ZVK_OP_CONVERT(47) ZVK_OP_CONVERT(48) ZVK_OP_CONVERT(49)
    op_negf : {
        ZVK_TOP(pb);
        store32(pb, load32(pb) ^ 0x80000000u);
        ZVK_NEXT(1);
    }
    op_negi : {
        ZVK_TOP(pb);
        store32(pb, 0u - load32(pb));
        ZVK_NEXT(1);
    }
    op_bcomi : {
        ZVK_TOP(pb);
        store32(pb, ~load32(pb));
        ZVK_NEXT(1);
    }
        ZVK_OP_CALL(52) ZVK_OP_CALL(53) ZVK_OP_CALL(54) ZVK_OP_CALL(55) ZVK_OP_CALL(56) ZVK_OP_CALL(122)
    op_addrg : {
        ZVK_PUSH(d->operand);
        ZVK_NEXT(5);
    }
    op_addrf : {
        ZVK_PUSH(f.arg_base + (d->operand & ~3u));
        ZVK_NEXT(3);
    }
    op_addrl : {
        ZVK_PUSH(f.locals + d->operand);
        ZVK_NEXT(3);
    }
        ZVK_ARITH(75) ZVK_ARITH(76) ZVK_ARITH(77) ZVK_ARITH(78) ZVK_ARITH(79) ZVK_ARITH(80) ZVK_ARITH(81)
        ZVK_ARITH(82) ZVK_ARITH(83) ZVK_ARITH(84) ZVK_ARITH(85) ZVK_ARITH(86) ZVK_ARITH(87) ZVK_ARITH(88)
        ZVK_ARITH(89) ZVK_ARITH(90) ZVK_ARITH(93) ZVK_ARITH(94) ZVK_ARITH(95) ZVK_ARITH(96) ZVK_ARITH(97)
        ZVK_ARITH(98) ZVK_ARITH(99) ZVK_ARITH(100) ZVK_ARITH(101) ZVK_ARITH(102)
        ZVK_COMPARE(103) ZVK_COMPARE(104) ZVK_COMPARE(105) ZVK_COMPARE(106) ZVK_COMPARE(107) ZVK_COMPARE(108)
        ZVK_COMPARE(109) ZVK_COMPARE(110) ZVK_COMPARE(111) ZVK_COMPARE(112) ZVK_COMPARE(113) ZVK_COMPARE(114)
        ZVK_COMPARE(115) ZVK_COMPARE(116) ZVK_COMPARE(117) ZVK_COMPARE(118) ZVK_COMPARE(119) ZVK_COMPARE(120)
    op_jumpv : {
        ZVK_TOP(pb);
        const std::uint32_t to = load32(pb);
        s -= 4;
        ZVK_GO(to);
    }
    op_pop : {
        s -= 4;
        ZVK_NEXT(1);
    }
    op_none : {
        // No opcode: one byte, no effect.
        ZVK_NEXT(1);
    }
#undef ZVK_TOP
#undef ZVK_TWO
#undef ZVK_PUSH
#undef ZVK_MEM
#undef ZVK_OP_RETURN
#undef ZVK_OP_ARG
#undef ZVK_OP_STORE
#undef ZVK_OP_LOAD
#undef ZVK_OP_CONVERT
#undef ZVK_OP_CALL
#undef ZVK_ARITH
#undef ZVK_COMPARE
#undef ZVK_OP_CNST
#undef ZVK_PAIR
#undef ZVK_OP_LOAD_PAIR
#undef ZVK_CONST_PAIR
#undef ZVK_CONST_ARITH
#undef ZVK_CONST_COMPARE
#undef ZVK_NEXT
#undef ZVK_GO
#undef ZVK_FETCH
#undef ZVK_STEP
    }

finished:
    sp = s;
    steps = top - left;
    script_calls_ = calls_at_entry;
    return {};

stepped_out:
    err = Error::step_limit();
    goto failed;
faulted:
    err = Error::memory({fault_addr, fault_len});
    goto failed;
divided:
    err = Error::division();
failed:
    sp = s;
    steps = top - left;
    script_calls_ = calls_at_entry;
    return zvk_core::fail(std::move(err));
#undef ZVK_FAIL
#undef ZVK_FAULT
#undef ZVK_RENEW
#undef ZVK_SET_DECODED
}

void Vm::decode_all() {
    decoded_.resize(scripts.size());
    for (std::uint32_t i = 0; i < scripts.size(); ++i) {
        const memory::Region* r = std::as_const(memory).region(scripts[i].code_base);
        // Bytes past the code room are hidden behind the data section.
        const std::size_t size = r == nullptr || r->base != scripts[i].code_base
                                     ? 0 : std::min<std::size_t>(r->bytes.size(), kSectionRoom);
        decoded_[i].assign(size, Slot{});
        decode(i, 0, static_cast<std::uint32_t>(size));
    }
    decoded_version_ = memory.code_version();
}

void Vm::decode(std::uint32_t script, std::uint32_t from, std::uint32_t to) {
    std::vector<Slot>& out = decoded_[script];
    if (from >= to) return;
    const memory::Region* r = std::as_const(memory).region(scripts[script].code_base);
    const std::vector<ScriptImport>& imports = scripts[script].imports;
    const auto plain = [&](std::uint32_t o) {
        return o < out.size() ? decode_slot(r->bytes.data() + o, r->bytes.size() - o, imports) : Slot{};
    };
    for (std::uint32_t o = from; o < to; ++o) out[o] = plain(o);
    // In increasing order, so the slot after each one is still plain.
    for (std::uint32_t o = from; o < to; ++o) {
        const std::uint32_t after = o + out[o].size;
        out[o] = pair_slot(out[o], after < to ? out[after] : plain(after));
    }
}

void Vm::code_written(std::uint32_t addr, std::uint32_t len) {
    const std::uint32_t i = (addr - kCodeBase) >> 24;
    if (i >= decoded_.size() || decoded_[i].empty()) return;
    // Every slot whose instruction may cover a written byte.
    const std::uint32_t off = addr - scripts[i].code_base;
    const auto size = static_cast<std::uint32_t>(decoded_[i].size());
    decode(i, off >= kPairReach - 1 ? off - (kPairReach - 1) : 0, std::min(off + len, size));
}

}  // namespace zvk_vrell::vm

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

// What a decoded slot runs: an opcode byte (0 to 255) or one of the forms
// below, each running exactly as its instructions would one by one; a jump
// into the middle of one still finds that instruction's own slot.
enum Kind : std::uint16_t {
    kSlow = 256,      // fetched from memory: the instruction runs past its region
    kLoadLocal,       // ADDRL x; INDIR*4
    kLoadArg,         // ADDRF x; INDIR*4
    kConstArith,      // + op - ADDF: CNST*4 c; op
    kConstCompare = kConstArith + 28,  // + op - EQF: CNST*4 c; op target
    kAddrLoadLocal = kConstCompare + 18,  // ADDRL x; ADDRL y; INDIR*4
    kArgLocal,        // ADDRL x; INDIR*4; ARGI, ARGU or ARGP
    kArgArg,          // ADDRF x; INDIR*4; ARGI, ARGU or ARGP
    kCallGlobal,      // ADDRG f; CALL* (the call's opcode as second operand)
    kLocalConstArith,  // + op - ADDF: ADDRL x; INDIR*4; CNST*4 c; op
    kArgConstArith = kLocalConstArith + 28,  // + op - ADDF: ADDRF x; INDIR*4; CNST*4 c; op
    kArithStore = kArgConstArith + 28,       // + op - ADDF: op; ASGN*4
    kLocalCompare = kArithStore + 28,        // + op - EQF: ADDRL x; INDIR*4; op target
    kArgCompare = kLocalCompare + 18,        // + op - EQF: ADDRF x; INDIR*4; op target
    // Forms of three operands keep the two locals' or arguments' offsets,
    // 16 bits each, in one word: low x, high y.
    kLocalStep = kArgCompare + 18,  // + op - ADDF: ADDRL x; ADDRL y; INDIR*4; CNST*4 c; op; ASGN*4
    kLocalLocalCompare = kLocalStep + 28,        // + op - EQF: ADDRL x; INDIR*4; ADDRL y; INDIR*4; op target
    kLocalArgCompare = kLocalLocalCompare + 18,  // + op - EQF: ADDRL x; INDIR*4; ADDRF y; INDIR*4; op target
    kKinds = kLocalArgCompare + 18,
};

// Bytes from the start of a fused slot to the end of its last instruction,
// at most: so far back a written byte may change slots.
constexpr std::uint32_t kReach = 14;
// Behind a script's slots: the longest instruction may step past the last
// one, onto a slot that fetches from memory.
constexpr std::uint32_t kGuardSlots = 5;

// A slot before its kind becomes a label.
struct Decoded {
    std::uint32_t operand = 0;
    std::uint32_t operand2 = 0;
    std::uint16_t kind = kSlow;
    std::uint8_t size = 1;  // of the first instruction, opcode included
};

// The instruction at `p` with `avail` bytes behind it.
inline Decoded decode_slot(const std::uint8_t* p, std::size_t avail, const std::vector<ScriptImport>& imports) {
    const std::uint8_t op = p[0];
    const std::uint32_t len = kOperandLen[op];
    if (avail < 1 + len) return Decoded{};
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
    return Decoded{v, 0, op, static_cast<std::uint8_t>(1 + len)};
}

constexpr int kAddf = static_cast<int>(Op::ADDF), kMulu = static_cast<int>(Op::MULU);
constexpr int kEqf = static_cast<int>(Op::EQF), kNeu = static_cast<int>(Op::NEU);

bool is_load4(int b) {
    return b == static_cast<int>(Op::INDIRF4) || b == static_cast<int>(Op::INDIRI4) ||
           b == static_cast<int>(Op::INDIRU4) || b == static_cast<int>(Op::INDIRP4);
}
bool is_store4(int b) {
    return b == static_cast<int>(Op::ASGNF4) || b == static_cast<int>(Op::ASGNI4) ||
           b == static_cast<int>(Op::ASGNU4) || b == static_cast<int>(Op::ASGNP4);
}
bool is_const4(int b) {
    return b == static_cast<int>(Op::CNSTF4) || b == static_cast<int>(Op::CNSTI4) ||
           b == static_cast<int>(Op::CNSTU4) || b == static_cast<int>(Op::CNSTP4);
}
// The two-operand arithmetic group (BCOMI and BCOMU take one).
bool is_arith(int b) {
    return b >= kAddf && b <= kMulu && b != static_cast<int>(Op::BCOMI) && b != static_cast<int>(Op::BCOMU);
}
bool is_compare(int b) { return b >= kEqf && b <= kNeu; }
// The argument instructions that set no float-mask bit.
bool is_plain_arg(int b) {
    return b == static_cast<int>(Op::ARGI) || b == static_cast<int>(Op::ARGU) || b == static_cast<int>(Op::ARGP);
}
bool is_call(int b) {
    return (b >= static_cast<int>(Op::CALLF) && b <= static_cast<int>(Op::CALLV)) || b == static_cast<int>(Op::CALLB);
}

// The slot at `o` of code `bytes` of `size`: its instruction, fused with the
// ones after it where they make one of the longer forms. Reads at most
// kReach bytes from `o`.
Decoded fuse(const std::uint8_t* bytes, std::uint32_t size, std::uint32_t o, const std::vector<ScriptImport>& imports) {
    const auto at = [&](std::uint32_t k) { return decode_slot(bytes + k, size - k, imports); };
    const auto byte = [&](std::uint32_t k) { return k < size ? int{bytes[k]} : -1; };
    Decoded first = at(o);
    if (first.kind >= kSlow) return first;
    const std::uint32_t n = o + first.size;
    const int next = byte(n);
    const auto as = [&](int kind, std::uint32_t operand2 = 0) {
        first.kind = static_cast<std::uint16_t>(kind);
        first.operand2 = operand2;
        return first;
    };
    switch (first.kind) {
        case static_cast<std::uint8_t>(Op::ADDRL):
        case static_cast<std::uint8_t>(Op::ADDRF): {
            const bool local = first.kind == static_cast<std::uint8_t>(Op::ADDRL);
            if (is_load4(next)) {
                const std::uint32_t m = n + 1;
                const int third = byte(m);
                if (is_plain_arg(third)) return as(local ? kArgLocal : kArgArg);
                if (is_const4(third) && is_arith(byte(m + 5))) {
                    return as((local ? kLocalConstArith : kArgConstArith) + byte(m + 5) - kAddf, at(m).operand);
                }
                if (is_compare(third) && m + 5 <= size) {
                    return as((local ? kLocalCompare : kArgCompare) + third - kEqf, at(m).operand);
                }
                const int fifth = byte(m + 4);
                if (local && (third == static_cast<int>(Op::ADDRL) || third == static_cast<int>(Op::ADDRF)) &&
                    is_load4(byte(m + 3)) && is_compare(fifth) && m + 9 <= size) {
                    first.operand |= at(m).operand << 16;
                    const int kind = third == static_cast<int>(Op::ADDRL) ? kLocalLocalCompare : kLocalArgCompare;
                    return as(kind + fifth - kEqf, at(m + 4).operand);
                }
                return as(local ? kLoadLocal : kLoadArg);
            }
            if (local && next == static_cast<int>(Op::ADDRL) && is_load4(byte(n + 3))) {
                const std::uint32_t m = n + 4;
                if (is_const4(byte(m)) && is_arith(byte(m + 5)) && is_store4(byte(m + 6))) {
                    first.operand |= at(n).operand << 16;
                    return as(kLocalStep + byte(m + 5) - kAddf, at(m).operand);
                }
                return as(kAddrLoadLocal, at(n).operand);
            }
            return first;
        }
        case static_cast<std::uint8_t>(Op::CNSTF4):
        case static_cast<std::uint8_t>(Op::CNSTI4):
        case static_cast<std::uint8_t>(Op::CNSTU4):
        case static_cast<std::uint8_t>(Op::CNSTP4):
            if (is_arith(next)) return as(kConstArith + next - kAddf);
            if (is_compare(next) && n + 5 <= size) return as(kConstCompare + next - kEqf, at(n).operand);
            return first;
        case static_cast<std::uint8_t>(Op::ADDRG):
            if (is_call(next)) return as(kCallGlobal, static_cast<std::uint32_t>(next));
            return first;
        default:
            if (is_arith(first.kind) && is_store4(next)) return as(kArithStore + first.kind - kAddf);
            return first;
    }
}

// Division by a divisor from 2 to 255, most often a constant of the
// script, without a divide instruction: with m = ceil(2^64 / d), the high
// word of m * n is n / d and the high word of (m * n mod 2^64) * d is n % d,
// exactly, for every 32-bit n (Lemire, Kaser and Kurz's direct remainder).
inline constexpr std::uint32_t kFastDivisors = 256;
constexpr std::array<std::uint64_t, kFastDivisors> make_reciprocals() {
    std::array<std::uint64_t, kFastDivisors> t{};
    for (std::uint32_t d = 2; d < kFastDivisors; ++d) t[d] = ~std::uint64_t{0} / d + 1;
    return t;
}
constexpr std::array<std::uint64_t, kFastDivisors> kReciprocals = make_reciprocals();

inline bool fast_divisor(std::uint32_t d) { return d - 2 < kFastDivisors - 2; }
inline std::uint32_t fast_quotient(std::uint32_t n, std::uint32_t d) {
    using u128 = unsigned __int128;
    return static_cast<std::uint32_t>((static_cast<u128>(kReciprocals[d]) * n) >> 64);
}
inline std::uint32_t fast_remainder(std::uint32_t n, std::uint32_t d) {
    using u128 = unsigned __int128;
    const std::uint64_t low = kReciprocals[d] * n;
    return static_cast<std::uint32_t>((static_cast<u128>(low) * d) >> 64);
}

// Two-operand integer and float group: a (below) op b (top) -> a.
// Returns false for the division errors. Signed division truncates, so a
// negative dividend divides as its magnitude and takes the sign back.
[[gnu::always_inline]] inline bool arith(std::uint8_t op, std::uint32_t& a, std::uint32_t b) {
    switch (static_cast<Op>(op)) {
        case Op::ADDF: a = as_u(as_f(a) + as_f(b)); return true;
        case Op::ADDI: case Op::ADDP: case Op::ADDU: a += b; return true;
        case Op::SUBF: a = as_u(as_f(a) - as_f(b)); return true;
        case Op::SUBI: case Op::SUBP: case Op::SUBU: a -= b; return true;
        case Op::LSHI: case Op::LSHU: a <<= (b & 31); return true;
        case Op::MODI:
            if (b == 0 || (a == 0x80000000u && b == 0xFFFFFFFFu)) return false;
            if (fast_divisor(b)) {
                const bool negative = as_i(a) < 0;
                const std::uint32_t r = fast_remainder(negative ? 0u - a : a, b);
                a = negative ? 0u - r : r;
                return true;
            }
            a = static_cast<std::uint32_t>(as_i(a) % as_i(b));
            return true;
        case Op::MODU:
            if (b == 0) return false;
            a = fast_divisor(b) ? fast_remainder(a, b) : a % b;
            return true;
        case Op::RSHI: a = static_cast<std::uint32_t>(as_i(a) >> (b & 31)); return true;
        case Op::RSHU: a >>= (b & 31); return true;
        case Op::BANDI: case Op::BANDU: a &= b; return true;
        case Op::BORI: case Op::BORU: a |= b; return true;
        case Op::BXORI: case Op::BXORU: a ^= b; return true;
        case Op::DIVF: a = as_u(as_f(a) / as_f(b)); return true;
        case Op::DIVI:
            if (b == 0 || (a == 0x80000000u && b == 0xFFFFFFFFu)) return false;
            if (fast_divisor(b)) {
                const bool negative = as_i(a) < 0;
                const std::uint32_t q = fast_quotient(negative ? 0u - a : a, b);
                a = negative ? 0u - q : q;
                return true;
            }
            a = static_cast<std::uint32_t>(as_i(a) / as_i(b));
            return true;
        case Op::DIVU:
            if (b == 0) return false;
            a = fast_divisor(b) ? fast_quotient(a, b) : a / b;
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
    // An object that does not parse says so, whatever room is left.
    auto parsed = zvk_formats::vso::Vso::parse(bytes);
    if (!parsed) return fail(Error::bad_object(name + ": " + parsed.error().text()));
    if (i >= kMaxScripts) return fail(Error::bad_object(name + ": too many scripts for the address space"));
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
    auto ran = run(&host, addr, block, *script);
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
// slots, and `d`, the slot of the current one, is the program counter: each
// handler steps it by its own size and jumps straight to the next slot's
// label. Anything else (code of another script reached by a jump, data,
// allocated blocks, the last bytes of a region) is decoded from memory as it
// is fetched into `fetched`, with the same handlers. The hot state stays in
// locals, and every failure leaves through one exit that stores it back.
Result<void> Vm::run(Host* host_ptr, std::uint32_t entry_pc, std::uint32_t entry_args, std::uint32_t entry_script) {
// The two-operand groups and the forms built on them, one label per opcode.
// BCOMI and BCOMU (91 and 92) take one operand and get HOLE.
#define ZVK_ARITH_LABELS(P, HOLE)                                                                            \
    &&P##75, &&P##76, &&P##77, &&P##78, &&P##79, &&P##80, &&P##81, &&P##82, &&P##83, &&P##84, &&P##85,       \
        &&P##86, &&P##87, &&P##88, &&P##89, &&P##90, &&HOLE, &&HOLE, &&P##93, &&P##94, &&P##95, &&P##96, \
        &&P##97, &&P##98, &&P##99, &&P##100, &&P##101, &&P##102
#define ZVK_COMPARE_LABELS(P)                                                                                   \
    &&P##103, &&P##104, &&P##105, &&P##106, &&P##107, &&P##108, &&P##109, &&P##110, &&P##111, &&P##112, \
        &&P##113, &&P##114, &&P##115, &&P##116, &&P##117, &&P##118, &&P##119, &&P##120
    // A handler for every opcode byte and every fused form, each ending in
    // its own indirect jump to the next one.
    static const void* const handlers[] = {
        &&op_enter, &&op_1, &&op_cnstf4, &&op_cnst1, &&op_cnst2, &&op_cnstf4, &&op_cnst1, &&op_cnst2,
        &&op_cnstf4, &&op_cnstf4, &&op_10, &&op_11, &&op_12, &&op_13, &&op_argb, &&op_15,
        &&op_16, &&op_17, &&op_18, &&op_19, &&op_20, &&op_21, &&op_22, &&op_none,
        &&op_24, &&op_25, &&op_26, &&op_27, &&op_28, &&op_29, &&op_30, &&op_31,
        &&op_asgnb, &&op_none, &&op_34, &&op_35, &&op_36, &&op_37, &&op_38, &&op_39,
        &&op_40, &&op_41, &&op_42, &&op_43, &&op_44, &&op_45, &&op_46, &&op_47,
        &&op_48, &&op_49, &&op_negf, &&op_negi, &&op_52, &&op_53, &&op_54, &&op_55,
        &&op_56, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none, &&op_none,
        &&op_none, &&op_none, &&op_none, &&op_67, &&op_68, &&op_69, &&op_70, &&op_71,
        &&op_addrg, &&op_addrf, &&op_addrl, ZVK_ARITH_LABELS(op_, op_bcomi),
        ZVK_COMPARE_LABELS(op_), &&op_jumpv, &&op_122, &&op_none, &&op_pop, &&op_none, &&op_none, &&op_none,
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
        &&op_slow, &&op_loadl, &&op_loadf, ZVK_ARITH_LABELS(op_k, op_slow), ZVK_COMPARE_LABELS(op_k),
        &&op_addr_loadl, &&op_argl, &&op_argf, &&op_call_global,
        ZVK_ARITH_LABELS(op_lk, op_slow), ZVK_ARITH_LABELS(op_fk, op_slow), ZVK_ARITH_LABELS(op_as, op_slow),
        ZVK_COMPARE_LABELS(op_lc), ZVK_COMPARE_LABELS(op_fc), ZVK_ARITH_LABELS(op_ls, op_slow),
        ZVK_COMPARE_LABELS(op_llc), ZVK_COMPARE_LABELS(op_lfc),
    };
    static_assert(std::size(handlers) == kKinds);
#undef ZVK_ARITH_LABELS
#undef ZVK_COMPARE_LABELS
    labels_ = handlers;
    if (host_ptr == nullptr) return {};

    struct Frame {
        std::uint32_t pc, entry_sp, arg_base, locals, out_base, out_ptr, argc, fmask, enter_l, enter_a, script;
        bool void_call;  // of a caller: waits in a CALLV, which takes no result
    };
    // What the handlers need now and then stays in memory: were it in
    // registers and spill slots like the hot state, clang would copy all of
    // it at every dispatch, since every handler may jump to every other.
    struct Cold {
        Host* host;
        std::uint32_t calls_at_entry;
        Frame f;
        std::vector<Frame> callers;
        std::uint64_t limit, top;
        // Quick views: the stack, code fetched from memory and the last data
        // region touched. Natives may map memory or write code, so after
        // each one the views are renewed if the memory's layout moved, and
        // the slots if its code did.
        Window stack, code, data;
        // The running function's script's slots.
        const Slot* dec_ptr;
        std::uint32_t dec_base, dec_len, dec_script;
        // An instruction decoded from memory at fetch, with slots behind it
        // that fetch again from where it ends.
        std::array<Slot, 1 + kGuardSlots> fetched;
        std::uint32_t fetch_pc;
        // The memory's layout when the views were taken.
        std::uint64_t layout;
    };
    // Steps count down: the count is `top - left`, and a step that would
    // take `left` below 0 passes the limit. `top` is the limit, or the count
    // a native left behind when that already passed it, so the next step
    // fails as it would have.
    const std::uint64_t step_cap = step_limit == 0 ? std::numeric_limits<std::uint64_t>::max() : step_limit;
    Cold cold_state{host_ptr, script_calls_, Frame{entry_pc, sp, entry_args, 0, 0, 0, 0, 0, 0, 0, entry_script, false},
                    {}, step_cap, std::max(step_cap, steps), {}, {}, {}, nullptr, 0, 0, 0, {}, 0, 0};
    Cold* cold = &cold_state;
    // The compiler no longer knows where `cold` points, so it keeps the
    // fields in memory.
    asm("" : "+r"(cold));
    const std::uint32_t& calls_at_entry = cold->calls_at_entry;
    Frame& f = cold->f;
    std::vector<Frame>& callers = cold->callers;
    const std::uint64_t& limit = cold->limit;
    std::uint64_t& top = cold->top;
    Window& stack = cold->stack;
    Window& code = cold->code;
    Window& data = cold->data;
    const Slot*& dec_ptr = cold->dec_ptr;
    std::uint32_t& dec_base = cold->dec_base;
    std::uint32_t& dec_len = cold->dec_len;
    std::uint32_t& dec_script = cold->dec_script;
    std::array<Slot, 1 + kGuardSlots>& fetched = cold->fetched;
    std::uint32_t& fetch_pc = cold->fetch_pc;
    std::uint64_t& layout = cold->layout;
    fetched.fill(Slot{handlers[kSlow], 0, 0});

    // The hot state. The running frame's bases are apart from the rest of
    // it; `f.locals` and `f.arg_base` hold them only in saved frames.
    std::uint32_t locals = 0, args = entry_args;
    std::uint32_t s = sp;  // the stack pointer register
    std::uint64_t left = top - steps;
    std::uint8_t* stack_ptr = nullptr;
    std::uint32_t stack_words = 0;
    const Slot* d = nullptr;
    // Set just before they are used, so they never live across a dispatch.
    std::uint32_t pc = entry_pc;  // where a jump goes, or a fetch from memory reads
    Error err;
    std::uint32_t fault_addr = 0, fault_len = 0;
    // The shared path of the call instructions: the callee word, the opcode
    // and the slot after the call.
    std::uint32_t call_target = 0;
    std::uint8_t call_op = 0;
    const Slot* call_next = nullptr;

    // A caller's frame saved and restored a word at a time: its words were
    // just stored one by one, and a wider copy would wait for each of them
    // to leave the store buffer. What a return resets is not kept.
    const auto save = [&](Frame& to, std::uint32_t next_pc, bool void_call) {
        to.pc = next_pc;
        to.entry_sp = f.entry_sp;
        to.out_base = f.out_base;
        to.enter_l = f.enter_l;
        to.enter_a = f.enter_a;
        to.script = f.script;
        to.void_call = void_call;
    };
    const auto restore = [&](const Frame& from) {
        f.pc = from.pc;
        f.entry_sp = from.entry_sp;
        f.arg_base = from.arg_base;
        f.locals = from.locals;
        f.out_base = from.out_base;
        f.out_ptr = from.out_base;
        f.argc = 0;
        f.fmask = 0;
        f.enter_l = from.enter_l;
        f.enter_a = from.enter_a;
        f.script = from.script;
        f.void_call = from.void_call;
    };

    // The callee's frame, its words stored one by one for the same reason.
    const auto enter = [&](std::uint32_t target, std::uint32_t script) {
        f.pc = target;
        f.entry_sp = s;
        f.arg_base = f.out_base;
        f.locals = 0;
        f.out_base = 0;
        f.out_ptr = 0;
        f.argc = 0;
        f.fmask = 0;
        f.enter_l = 0;
        f.enter_a = 0;
        f.script = script;
        f.void_call = false;
    };

    // The code address of a slot.
    const auto pc_of = [&](const Slot* at) -> std::uint32_t {
        const std::uintptr_t k = reinterpret_cast<std::uintptr_t>(at) - reinterpret_cast<std::uintptr_t>(fetched.data());
        if (k < sizeof(fetched)) return fetch_pc + static_cast<std::uint32_t>(k / sizeof(Slot));
        return dec_base + static_cast<std::uint32_t>(at - dec_ptr);
    };

#define ZVK_SET_DECODED                                                                   \
    do {                                                                                  \
        dec_script = f.script;                                                            \
        if (f.script < decoded_.size() && !decoded_[f.script].empty()) {                  \
            dec_ptr = decoded_[f.script].data();                                          \
            dec_base = scripts[f.script].code_base;                                       \
            dec_len = static_cast<std::uint32_t>(decoded_[f.script].size() - kGuardSlots); \
        } else {                                                                          \
            dec_ptr = nullptr;                                                            \
            dec_base = dec_len = 0;                                                       \
        }                                                                                 \
    } while (0)
#define ZVK_RENEW(FIRST)                                                 \
    do {                                                                 \
        if ((FIRST) || layout != memory.layout_version()) {              \
            stack.set(std::as_const(memory).region(kStackBase)); /* based at kStackBase when mapped */ \
            code = {};                                                   \
            data = {};                                                   \
            layout = memory.layout_version();                            \
        }                                                                \
        stack_ptr = stack.ptr;                                           \
        stack_words = stack.words;                                       \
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
    ZVK_RENEW(true);

#define ZVK_STEP                                                 \
    do {                                                         \
        if (__builtin_sub_overflow(left, 1, &left)) [[unlikely]] goto stepped_out; \
    } while (0)
#define ZVK_DISPATCH goto* d->handler
// `pc` into `d`: the script's own slots, or a fetch from memory.
#define ZVK_LOCATE                                             \
    do {                                                       \
        const std::uint32_t off_ = pc - dec_base;              \
        if (off_ >= dec_len) [[unlikely]] goto fetch_memory;   \
        d = dec_ptr + off_;                                    \
    } while (0)
// Every slot has one size, known to its handler.
#define ZVK_NEXT(size)                                     \
    do {                                                   \
        d += (size);                                       \
        ZVK_STEP;                                          \
        ZVK_DISPATCH;                                      \
    } while (0)
#define ZVK_GO(to)                                         \
    do {                                                   \
        pc = (to);                                         \
        ZVK_STEP;                                          \
        ZVK_LOCATE;                                        \
        ZVK_DISPATCH;                                      \
    } while (0)
    ZVK_STEP;
    {
        ZVK_LOCATE;
        ZVK_DISPATCH;

    op_slow:
        pc = pc_of(d);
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
        const Decoded one = decode_slot(ip, len + 1, scripts[f.script].imports);
        fetched[0] = Slot{handlers[one.kind], one.operand, one.operand2};
        fetch_pc = pc;
        d = fetched.data();
        ZVK_DISPATCH;
    }

// A stack slot at `addr_`, which must lie on the stack.
#define ZVK_SLOT(p_, addr_)                                                                   \
    if ((addr_) - kStackBase >= stack_words) [[unlikely]] ZVK_FAULT((addr_), 4);            \
    std::uint8_t* p_ = stack_ptr + ((addr_) - kStackBase)
// The top slot (b) and the one below (a).
#define ZVK_TOP(top_) ZVK_SLOT(top_, s - 4)
#define ZVK_TWO(pa, pb)      \
    ZVK_SLOT(pa, s - 8);     \
    ZVK_SLOT(pb, s - 4)
#define ZVK_PUSH(value)                                            \
    do {                                                           \
        ZVK_SLOT(slot_, s);                                        \
        store32(slot_, (value));                                   \
        s += 4;                                                    \
    } while (0)
// Any mapped address, the stack and the last data region first; a fault
// when none holds it.
#define ZVK_MEM(P_, A_, L_)                                                                        \
    std::uint8_t* P_;                                                                              \
    if ((L_) == 4 ? (A_) - kStackBase < stack_words                                                \
                  : stack.len >= (L_) && (A_) - kStackBase <= stack.len - (L_)) {                   \
        P_ = stack_ptr + ((A_) - kStackBase);                                                      \
    } else {                                                                                       \
        P_ = data.at(A_, L_);                                                                      \
        if (P_ == nullptr) {                                                                       \
            data.set(std::as_const(memory).region(A_));                                            \
            P_ = data.at(A_, L_);                                                                  \
            if (P_ == nullptr) [[unlikely]] ZVK_FAULT(A_, L_);                                     \
        }                                                                                          \
    }                                                                                              \
    do {                                                                                           \
    } while (0)
// ADDRL or ADDRF and an INDIR*4 of what it pushed: the word `V` read from
// ADDR_, left in the slot `V##_slot` below the stack pointer; the step of
// the INDIR is still to be taken.
#define ZVK_LOAD(V, ADDR_)                          \
    ZVK_SLOT(V##_slot, s);                          \
    const std::uint32_t V##_at = (ADDR_);           \
    store32(V##_slot, V##_at);                      \
    s += 4;                                         \
    --left;                                         \
    ZVK_MEM(V##_src, V##_at, 4u);                   \
    const std::uint32_t V = load32(V##_src);        \
    store32(V##_slot, V)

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
            if (slot == nullptr) [[unlikely]] ZVK_FAULT(s, 4);                \
            store32(slot, v);                                                 \
        }                                                                     \
        ZVK_STEP;                                                             \
        if (callers.empty()) goto finished;                                   \
        {                                                                     \
            const Frame& c_ = callers.back();                                 \
            restore(c_);                                                      \
            /* The returned word becomes the caller's top, as a native's */   \
            /* result would; a void call drops it as it drops a native's. */  \
            if (!c_.void_call) s += 4;                                        \
            locals = c_.locals;                                               \
            args = c_.arg_base;                                               \
            pc = c_.pc;                                                       \
        }                                                                     \
        callers.pop_back();                                                   \
        --script_calls_;                                                      \
        if (f.script != dec_script) ZVK_SET_DECODED;                          \
        ZVK_STEP; /* the caller's call instruction, done now */               \
        ZVK_LOCATE;                                                           \
        ZVK_DISPATCH;                                                         \
    }
// The word `V` popped into the outgoing area.
#define ZVK_ARG_OUT(V)                                  \
    const std::uint32_t to_ = f.out_ptr;                \
    ZVK_MEM(out_, to_, 4u);                             \
    store32(out_, (V));                                 \
    if (memory::in_code(to_)) code_written(to_, 4);     \
    f.out_ptr += 4
#define ZVK_OP_ARG(N)                                                                 \
    op_##N : {                                                                        \
        constexpr std::uint8_t op = N;                                                \
        ZVK_TOP(pb);                                                                  \
        const std::uint32_t v = load32(pb);                                           \
        s -= 4;                                                                       \
        ZVK_ARG_OUT(v);                                                               \
        if (op == static_cast<std::uint8_t>(Op::ARGF)) f.fmask |= 1u << (f.argc % 32); \
        ++f.argc;                                                                     \
        ZVK_NEXT(1);                                                                  \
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
        ZVK_NEXT(1);                                                                             \
    }
#define ZVK_OP_LOAD(N)                                                                         \
    op_##N : {                                                                                 \
        constexpr std::uint8_t op = N;                                                         \
        ZVK_TOP(pb);                                                                           \
        const std::uint32_t addr = load32(pb);                                                 \
        constexpr std::uint32_t width = (op == 25 || op == 28) ? 1 : (op == 26 || op == 29) ? 2 : 4; \
        ZVK_MEM(src, addr, width);                                                             \
        std::memmove(pb, src, width); /* may overlap its own slot; narrower loads keep its upper bytes */ \
        ZVK_NEXT(1);                                                                           \
    }
#define ZVK_OP_CONVERT(N)                                                                  \
    op_##N : {                                                                             \
        constexpr std::uint8_t op = N;                                                     \
        ZVK_TOP(pb);                                                                       \
        store32(pb, convert(op, static_cast<std::uint8_t>(d->operand), load32(pb)));        \
        ZVK_NEXT(2);                                                                       \
    }
#define ZVK_OP_CALL(N)                 \
    op_##N : {                         \
        ZVK_TOP(pb);                   \
        call_target = load32(pb);      \
        s -= 4;                        \
        call_op = N;                   \
        call_next = d + 1;             \
        goto call;                     \
    }
// The two-operand groups likewise: the inner switch of `arith` and
// `compare` folds to the one operation.
#define ZVK_ARITH(N)                                                    \
    op_##N : {                                                          \
        ZVK_TWO(pa, pb);                                                \
        std::uint32_t a = load32(pa);                                   \
        if (!arith(N, a, load32(pb))) [[unlikely]] goto divided;        \
        store32(pa, a);                                                 \
        s -= 4;                                                         \
        ZVK_NEXT(1);                                                    \
    }
#define ZVK_COMPARE(N)                                                  \
    op_##N : {                                                          \
        ZVK_TWO(pa, pb);                                                \
        const bool taken = compare(N, load32(pa), load32(pb));          \
        s -= 8;                                                         \
        if (taken) ZVK_GO(d->operand);                                  \
        ZVK_NEXT(5);                                                    \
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
            locals = s;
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
// Fused slots need the steps of all their instructions; with fewer left the
// first instruction (or fused run) runs alone. A failure in a later one
// leaves the earlier ones' work and steps done, as one by one.
#define ZVK_NEED(n, ALONE) \
    if (left < (n)) [[unlikely]] goto ALONE
    op_loadl : {
        ZVK_NEED(2, op_addrl);
        ZVK_LOAD(v, locals + d->operand);
        ZVK_NEXT(4);
    }
    op_loadf : {
        ZVK_NEED(2, op_addrf);
        ZVK_LOAD(v, args + (d->operand & ~3u));
        ZVK_NEXT(4);
    }
    op_addr_loadl : {
        ZVK_NEED(3, op_addrl);
        ZVK_PUSH(locals + d->operand);
        --left;
        ZVK_LOAD(v, locals + d->operand2);
        ZVK_NEXT(7);
    }
#define ZVK_LOAD_ARG(NAME, ALONE, BASE) \
    NAME : {                            \
        ZVK_NEED(3, ALONE);             \
        ZVK_LOAD(v, BASE);              \
        --left;                         \
        s -= 4;                         \
        ZVK_ARG_OUT(v);                 \
        ++f.argc;                       \
        ZVK_NEXT(5);                    \
    }
        ZVK_LOAD_ARG(op_argl, op_loadl, locals + d->operand)
        ZVK_LOAD_ARG(op_argf, op_loadf, args + (d->operand & ~3u))
    op_call_global : {
        ZVK_NEED(2, op_addrg);
        ZVK_PUSH(d->operand);
        --left;
        s -= 4;  // the call takes it straight back
        call_target = d->operand;
        call_op = static_cast<std::uint8_t>(d->operand2);
        call_next = d + 6;
        goto call;
    }
// A constant and the operator taking it with the value below it.
#define ZVK_CONST_ARITH(N)                                     \
    op_k##N : {                                                \
        ZVK_NEED(2, op_cnstf4);                                \
        ZVK_PUSH(d->operand);                                  \
        --left;                                                \
        ZVK_SLOT(pa, s - 8);                                   \
        std::uint32_t a = load32(pa);                          \
        if (!arith(N, a, d->operand)) [[unlikely]] goto divided; \
        store32(pa, a);                                        \
        s -= 4;                                                \
        ZVK_NEXT(6);                                           \
    }
#define ZVK_CONST_COMPARE(N)                                   \
    op_k##N : {                                                \
        ZVK_NEED(2, op_cnstf4);                                \
        ZVK_PUSH(d->operand);                                  \
        --left;                                                \
        ZVK_SLOT(pa, s - 8);                                   \
        const bool taken = compare(N, load32(pa), d->operand); \
        s -= 8;                                                \
        if (taken) ZVK_GO(d->operand2);                        \
        ZVK_NEXT(10);                                          \
    }
// The word at BASE, the constant `operand2` and the operator taking both:
// the result `a` is left in the word's slot `v_slot`, the step of the
// instruction after the operator still to be taken.
#define ZVK_LOAD_CONST_OP(N, BASE)                               \
    ZVK_LOAD(v, BASE);                                           \
    --left;                                                      \
    ZVK_PUSH(d->operand2);                                       \
    --left;                                                      \
    std::uint32_t a = v;                                         \
    if (!arith(N, a, d->operand2)) [[unlikely]] goto divided;    \
    store32(v_slot, a);                                          \
    s -= 4
// A local or argument word, a constant and the operator taking both.
#define ZVK_LOAD_CONST_ARITH(P, N, ALONE, BASE)                  \
    op_##P##N : {                                                \
        ZVK_NEED(4, ALONE);                                      \
        ZVK_LOAD_CONST_OP(N, BASE);                              \
        ZVK_NEXT(10);                                            \
    }
// A local or argument word compared with the value below it.
#define ZVK_LOAD_COMPARE(P, N, ALONE, BASE)              \
    op_##P##N : {                                        \
        ZVK_NEED(3, ALONE);                              \
        ZVK_LOAD(v, BASE);                               \
        --left;                                          \
        ZVK_SLOT(pa, s - 8);                             \
        const bool taken = compare(N, load32(pa), v);    \
        s -= 8;                                          \
        if (taken) ZVK_GO(d->operand2);                  \
        ZVK_NEXT(9);                                     \
    }
// An operator and a store of its result.
#define ZVK_ARITH_STORE(N)                                      \
    op_as##N : {                                                \
        ZVK_NEED(2, op_##N);                                    \
        ZVK_TWO(pa, pb);                                        \
        std::uint32_t a = load32(pa);                           \
        if (!arith(N, a, load32(pb))) [[unlikely]] goto divided; \
        store32(pa, a);                                         \
        s -= 4;                                                 \
        --left;                                                 \
        ZVK_SLOT(pt, s - 8);                                    \
        const std::uint32_t addr = load32(pt);                  \
        ZVK_MEM(dst, addr, 4u);                                 \
        store32(dst, a);                                        \
        if (memory::in_code(addr)) code_written(addr, 4);       \
        s -= 8;                                                 \
        ZVK_NEXT(2);                                            \
    }
// A local updated by a constant (x = y op c): the address of x, the word
// of y, the constant, the operator and the store, each leaving the stack
// as it would. The address slot is written only by its own push, so the
// store goes to it without reading it back. With too few steps left for
// all six, the first ADDRL runs alone.
#define ZVK_LOCAL_STEP(N)                                           \
    op_ls##N : {                                                    \
        if (left < 6) [[unlikely]] {                                \
            ZVK_PUSH(locals + (d->operand & 0xFFFF));               \
            ZVK_NEXT(3);                                            \
        }                                                           \
        const std::uint32_t to = locals + (d->operand & 0xFFFF);    \
        ZVK_PUSH(to);                                               \
        --left;                                                     \
        ZVK_LOAD_CONST_OP(N, locals + (d->operand >> 16));          \
        --left;                                                     \
        ZVK_MEM(dst, to, 4u);                                       \
        store32(dst, a);                                            \
        if (memory::in_code(to)) code_written(to, 4);               \
        s -= 8;                                                     \
        ZVK_NEXT(14);                                               \
    }
// Two words, a local's and a local's or argument's, compared. With too few
// steps left for all five, the first ADDRL runs alone.
#define ZVK_LOAD_LOAD_COMPARE(P, N, SECOND)                          \
    op_##P##N : {                                                    \
        if (left < 5) [[unlikely]] {                                 \
            ZVK_PUSH(locals + (d->operand & 0xFFFF));                \
            ZVK_NEXT(3);                                             \
        }                                                            \
        ZVK_LOAD(u, locals + (d->operand & 0xFFFF));                 \
        --left;                                                      \
        ZVK_LOAD(v, SECOND);                                         \
        --left;                                                      \
        /* u's slot is below v's and written by its own load only */ \
        (void)u_slot;                                                \
        const bool taken = compare(N, u, v);                         \
        s -= 8;                                                      \
        if (taken) ZVK_GO(d->operand2);                              \
        ZVK_NEXT(13);                                                \
    }
#define ZVK_ARITH_FORMS(N)                                                   \
    ZVK_ARITH(N)                                                             \
    ZVK_CONST_ARITH(N)                                                       \
    ZVK_LOAD_CONST_ARITH(lk, N, op_loadl, locals + d->operand)               \
    ZVK_LOAD_CONST_ARITH(fk, N, op_loadf, args + (d->operand & ~3u))         \
    ZVK_ARITH_STORE(N)                                                       \
    ZVK_LOCAL_STEP(N)
#define ZVK_COMPARE_FORMS(N)                                   \
    ZVK_COMPARE(N)                                             \
    ZVK_CONST_COMPARE(N)                                       \
    ZVK_LOAD_COMPARE(lc, N, op_loadl, locals + d->operand)     \
    ZVK_LOAD_COMPARE(fc, N, op_loadf, args + (d->operand & ~3u)) \
    ZVK_LOAD_LOAD_COMPARE(llc, N, locals + (d->operand >> 16))  \
    ZVK_LOAD_LOAD_COMPARE(lfc, N, args + ((d->operand >> 16) & ~3u))
        ZVK_ARITH_FORMS(75) ZVK_ARITH_FORMS(76) ZVK_ARITH_FORMS(77) ZVK_ARITH_FORMS(78) ZVK_ARITH_FORMS(79)
        ZVK_ARITH_FORMS(80) ZVK_ARITH_FORMS(81) ZVK_ARITH_FORMS(82) ZVK_ARITH_FORMS(83) ZVK_ARITH_FORMS(84)
        ZVK_ARITH_FORMS(85) ZVK_ARITH_FORMS(86) ZVK_ARITH_FORMS(87) ZVK_ARITH_FORMS(88) ZVK_ARITH_FORMS(89)
        ZVK_ARITH_FORMS(90) ZVK_ARITH_FORMS(93) ZVK_ARITH_FORMS(94) ZVK_ARITH_FORMS(95) ZVK_ARITH_FORMS(96)
        ZVK_ARITH_FORMS(97) ZVK_ARITH_FORMS(98) ZVK_ARITH_FORMS(99) ZVK_ARITH_FORMS(100) ZVK_ARITH_FORMS(101)
        ZVK_ARITH_FORMS(102)
        ZVK_COMPARE_FORMS(103) ZVK_COMPARE_FORMS(104) ZVK_COMPARE_FORMS(105) ZVK_COMPARE_FORMS(106)
        ZVK_COMPARE_FORMS(107) ZVK_COMPARE_FORMS(108) ZVK_COMPARE_FORMS(109) ZVK_COMPARE_FORMS(110)
        ZVK_COMPARE_FORMS(111) ZVK_COMPARE_FORMS(112) ZVK_COMPARE_FORMS(113) ZVK_COMPARE_FORMS(114)
        ZVK_COMPARE_FORMS(115) ZVK_COMPARE_FORMS(116) ZVK_COMPARE_FORMS(117) ZVK_COMPARE_FORMS(118)
        ZVK_COMPARE_FORMS(119) ZVK_COMPARE_FORMS(120)
// One or two bytes into the slot; its other bytes stay.
#define ZVK_OP_CNST(LEN)                                      \
    op_cnst##LEN : {                                          \
        const std::uint32_t v = d->operand;                   \
        std::uint8_t* slot = stack.at(s, LEN);                \
        if (slot == nullptr) [[unlikely]] ZVK_FAULT(s, LEN);  \
        std::memcpy(slot, &v, LEN);                           \
        s += 4;                                               \
        ZVK_NEXT(1 + LEN);                                    \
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
        ZVK_PUSH(args + (d->operand & ~3u));
        ZVK_NEXT(3);
    }
    op_addrl : {
        ZVK_PUSH(locals + d->operand);
        ZVK_NEXT(3);
    }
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

    call : {
        // The callee word is popped; `call_next` is the slot after the call.
        const std::uint8_t op = call_op;
        std::uint32_t target = call_target;
        if ((target & 0xFF) == 0xFF) {
            const std::uint32_t index = ((target >> 8) - 1) >> 1;
            const auto& imports = scripts[f.script].imports;
            if (index < imports.size()) {
                const ScriptImport& imp = imports[index];
                if (imp.link.kind == Link::Kind::Unresolved) [[unlikely]] ZVK_FAIL(Error::unresolved_import(imp.name));
                if (imp.link.kind == Link::Kind::Native) {
                    // The slots may be decoded again during the native.
                    const std::uint32_t next_pc = pc_of(call_next);
                    if (op != static_cast<std::uint8_t>(Op::CALLB)) {
                        std::array<std::uint32_t, 16> few;
                        std::vector<std::uint32_t> many;
                        std::uint32_t* words = few.data();
                        if (f.argc > few.size()) {
                            many.resize(f.argc);
                            words = many.data();
                        }
                        for (std::uint32_t k = 0; k < f.argc; ++k) {
                            const std::uint32_t from = f.out_base + 4 * k;
                            ZVK_MEM(p, from, 4u);
                            words[k] = load32(p);
                        }
                        const std::uint32_t hash = imp.hash;  // the import list may move during the call
                        sp = s;
                        steps = top - left;
                        auto result = cold->host->call(*this, hash, std::span(words, f.argc), f.fmask);
                        top = std::max(limit, steps);
                        left = top - steps;
                        // A nested call may have moved the stack pointer; this
                        // frame's stack goes on where it was.
                        sp = s;
                        ZVK_RENEW(false);
                        if (!result) [[unlikely]] ZVK_FAIL(std::move(result.error()));
                        if (op != static_cast<std::uint8_t>(Op::CALLV)) ZVK_PUSH(*result);
                    }
                    f.argc = 0;
                    f.fmask = 0;
                    f.out_ptr = f.out_base;
                    ZVK_GO(next_pc);
                }
                target = imp.link.value;
            }
        }
        const auto callee = script_at(target);
        if (!callee) [[unlikely]] ZVK_FAIL(Error::not_a_function(target));
        if (script_calls_ >= kMaxScriptCalls) [[unlikely]] ZVK_FAIL(Error::nesting());
        const std::uint32_t next_pc = pc_of(call_next);
        save(callers.emplace_back(), next_pc, op == static_cast<std::uint8_t>(Op::CALLV));
        callers.back().locals = locals;
        callers.back().arg_base = args;
        ++script_calls_;
        enter(target, *callee);
        locals = 0;
        args = f.arg_base;
        pc = target;
        if (f.script != dec_script) ZVK_SET_DECODED;
        ZVK_STEP;  // entering the callee; the call's own step is counted once it returns
        ZVK_LOCATE;
        ZVK_DISPATCH;
    }
#undef ZVK_SLOT
#undef ZVK_TOP
#undef ZVK_TWO
#undef ZVK_PUSH
#undef ZVK_MEM
#undef ZVK_LOAD
#undef ZVK_OP_RETURN
#undef ZVK_ARG_OUT
#undef ZVK_OP_ARG
#undef ZVK_OP_STORE
#undef ZVK_OP_LOAD
#undef ZVK_OP_CONVERT
#undef ZVK_OP_CALL
#undef ZVK_ARITH
#undef ZVK_COMPARE
#undef ZVK_NEED
#undef ZVK_LOAD_ARG
#undef ZVK_CONST_ARITH
#undef ZVK_CONST_COMPARE
#undef ZVK_LOAD_CONST_OP
#undef ZVK_LOAD_CONST_ARITH
#undef ZVK_LOAD_COMPARE
#undef ZVK_ARITH_STORE
#undef ZVK_LOCAL_STEP
#undef ZVK_LOAD_LOAD_COMPARE
#undef ZVK_ARITH_FORMS
#undef ZVK_COMPARE_FORMS
#undef ZVK_OP_CNST
#undef ZVK_NEXT
#undef ZVK_GO
#undef ZVK_LOCATE
#undef ZVK_DISPATCH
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
    if (labels_ == nullptr) (void)run(nullptr, 0, 0, 0);
    decoded_.resize(scripts.size());
    for (std::uint32_t i = 0; i < scripts.size(); ++i) {
        const memory::Region* r = std::as_const(memory).region(scripts[i].code_base);
        // Bytes past the code room are hidden behind the data section.
        const std::size_t size = r == nullptr || r->base != scripts[i].code_base
                                     ? 0 : std::min<std::size_t>(r->bytes.size(), kSectionRoom);
        decoded_[i].assign(size == 0 ? 0 : size + kGuardSlots, Slot{labels_[kSlow], 0, 0});
        decode(i, 0, static_cast<std::uint32_t>(size));
    }
    decoded_version_ = memory.code_version();
}

void Vm::decode(std::uint32_t script, std::uint32_t from, std::uint32_t to) noexcept {
    std::vector<Slot>& out = decoded_[script];
    if (from >= to) return;
    const memory::Region* r = std::as_const(memory).region(scripts[script].code_base);
    const std::vector<ScriptImport>& imports = scripts[script].imports;
    const auto size = static_cast<std::uint32_t>(r->bytes.size());
    for (std::uint32_t o = from; o < to; ++o) {
        const Decoded one = fuse(r->bytes.data(), size, o, imports);
        out[o] = Slot{labels_[one.kind], one.operand, one.operand2};
    }
}

void Vm::code_written(std::uint32_t addr, std::uint32_t len) noexcept {
    const std::uint32_t i = (addr - kCodeBase) >> 24;
    if (i >= decoded_.size() || decoded_[i].empty()) return;
    // Every slot whose instructions may cover a written byte.
    const std::uint32_t off = addr - scripts[i].code_base;
    const auto size = static_cast<std::uint32_t>(decoded_[i].size() - kGuardSlots);
    decode(i, off >= kReach - 1 ? off - (kReach - 1) : 0, std::min(off + len, size));
}

}  // namespace zvk_vrell::vm

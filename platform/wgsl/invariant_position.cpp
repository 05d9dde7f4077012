/*
 * Moves an invariant position out of its output block in a SPIR-V module by rewriting the raw
 * words. The module is first split into instructions, then scanned for the position's block and
 * member, the types and variable behind them, and uses that cannot be redirected. Only after those
 * checks is a second word list built, with a new variable standing in for the block's. The input
 * is replaced as the last step, so an error return leaves it as it was.
 */
#include "wgsl/invariant_position.hpp"

#include <spirv/unified1/spirv.hpp>

#include <optional>
#include <span>
#include <unordered_map>

namespace wgsl {

namespace {

using namespace spv;

constexpr std::uint32_t kHeader = 5;

// One decoded instruction. The operands leave out the leading word and point into the caller's
// vector, so that vector must not change while these are in use.
struct Inst {
    std::uint32_t op = 0;
    std::span<const std::uint32_t> operands;
};

// The word count includes this first word: opcode 71 with two operands has three words and gives
// 0x00030047.
std::uint32_t head(std::uint32_t op, std::size_t words) { return static_cast<std::uint32_t>(words << 16) | op; }

Error failure(std::string message) {
    Error e;
    e.kind = ErrorKind::Compilation;
    e.message = "internal translation error: " + std::move(message);
    return e;
}

// Words taken by the literal string at the start of `operands`.
std::size_t literal_words(std::span<const std::uint32_t> operands) {
    // Characters are packed four to a word, lowest byte first, and zero-padded, so the top byte is
    // zero only in the last word. "main" fills one word and needs a second for its terminator,
    // giving 2.
    for (std::size_t i = 0; i < operands.size(); ++i) {
        if ((operands[i] >> 24) == 0) return i + 1;  // the last byte is the terminator
    }
    return operands.size();
}

}  // namespace

tl::expected<void, Error> lift_invariant_position(std::vector<std::uint32_t>& words) {
    if (words.size() < kHeader || words[0] != MagicNumber) return tl::unexpected(failure("not a SPIR-V module"));
    std::vector<Inst> insts;
    for (std::size_t at = kHeader; at < words.size();) {
        const std::uint32_t count = words[at] >> 16;
        // A count of zero would never move `at` forward, so it is refused along with overruns.
        if (count == 0 || at + count > words.size()) return tl::unexpected(failure("a SPIR-V instruction runs past the end"));
        insts.push_back({words[at] & 0xFFFF, std::span<const std::uint32_t>(words).subspan(at + 1, count - 1)});
        at += count;
    }

    // The block and member that hold the position, and whether it is invariant.
    std::optional<std::uint32_t> block, member;
    bool invariant = false;
    for (const Inst& i : insts) {
        if (i.op == OpMemberDecorate && i.operands.size() == 4 && i.operands[2] == DecorationBuiltIn && i.operands[3] == BuiltInPosition) {
            block = i.operands[0];
            member = i.operands[1];
        }
    }
    if (!block) return {};
    // This needs its own pass: decorations come in no fixed order, so Invariant may stand before
    // the BuiltIn that identifies the member.
    for (const Inst& i : insts) {
        if (i.op == OpMemberDecorate && i.operands.size() == 3 && i.operands[0] == *block && i.operands[1] == *member &&
            i.operands[2] == DecorationInvariant)
            invariant = true;
    }
    if (!invariant) return {};

    std::optional<std::uint32_t> element, block_pointer, variable, element_pointer;
    std::unordered_map<std::uint32_t, std::uint32_t> constants;
    for (const Inst& i : insts) {
        // Operand 0 is the struct's own id, so the type of member m is operand m + 1.
        if (i.op == OpTypeStruct && !i.operands.empty() && i.operands[0] == *block && *member + 1 < i.operands.size())
            element = i.operands[*member + 1];
        // Three operands mean a one-word value (type, id, value); wider constants are not recorded
        // and so never match as an index.
        if (i.op == OpConstant && i.operands.size() == 3) constants[i.operands[1]] = i.operands[2];
    }
    for (const Inst& i : insts) {
        if (i.op == OpTypePointer && i.operands.size() == 3 && i.operands[1] == StorageClassOutput) {
            if (i.operands[2] == *block) block_pointer = i.operands[0];
            if (element && i.operands[2] == *element) element_pointer = i.operands[0];
        }
    }
    for (const Inst& i : insts) {
        if (block_pointer && i.op == OpVariable && i.operands.size() >= 3 && i.operands[0] == *block_pointer)
            variable = i.operands[1];
    }
    if (!element || !variable) return tl::unexpected(failure("the position's block has no output variable"));

    // Every use of the block must be an access chain into the position.
    for (const Inst& i : insts) {
        const auto ops = i.operands;
        switch (i.op) {
        case OpAccessChain:
        case OpInBoundsAccessChain:
            if (ops.size() >= 3 && ops[2] == *variable) {
                // Operand 3 is the first index, given as a constant's id. A missing or unrecorded
                // index counts as a failure, since the member reached is then unknown.
                auto index = ops.size() > 3 ? constants.find(ops[3]) : constants.end();
                if (index == constants.end() || index->second != *member)
                    return tl::unexpected(failure("a built-in other than the position is written"));
            }
            break;
        case OpPtrAccessChain:
            if (ops.size() >= 3 && ops[2] == *variable) return tl::unexpected(failure("the position's block is indexed as an array"));
            break;
        case OpLoad:
            if (ops.size() >= 3 && ops[2] == *variable) return tl::unexpected(failure("the position's block is read whole"));
            break;
        case OpStore:
        case OpCopyMemory:
        case OpCopyMemorySized:
            if (ops.size() >= 2 && (ops[0] == *variable || ops[1] == *variable))
                return tl::unexpected(failure("the position's block is copied whole"));
            break;
        case OpFunctionCall:
            // Arguments follow the result type, the result id and the callee.
            for (std::size_t k = 3; k < ops.size(); ++k) {
                if (ops[k] == *variable) return tl::unexpected(failure("the position's block is passed to a function"));
            }
            break;
        default: break;
        }
    }

    // Every id is below the bound, so the old bound is the first free id. With 40, the position
    // becomes 40, a new pointer type 41, and the header says 42.
    std::uint32_t bound = words[3];
    const std::uint32_t position = bound++;
    const bool new_pointer = !element_pointer;
    if (new_pointer) element_pointer = bound++;

    std::vector<std::uint32_t> out(words.begin(), words.begin() + kHeader);
    out[3] = bound;
    auto emit = [&](std::uint32_t op, std::initializer_list<std::uint32_t> ops) {
        out.push_back(head(op, ops.size() + 1));
        out.insert(out.end(), ops.begin(), ops.end());
    };
    bool declared = false;
    for (const Inst& i : insts) {
        const auto ops = i.operands;
        // Module-level types and variables must precede the first function, and by this point the
        // element type has been declared.
        if (i.op == OpFunction && !declared) {
            if (new_pointer) emit(OpTypePointer, {*element_pointer, StorageClassOutput, *element});
            emit(OpVariable, {*element_pointer, position, StorageClassOutput});
            declared = true;
        }
        if (i.op == OpVariable && ops.size() >= 2 && ops[1] == *variable) continue;
        // Names and decorations of the dropped variable go too, or they would refer to an id that
        // no longer exists.
        if ((i.op == OpName || i.op == OpDecorate) && !ops.empty() && ops[0] == *variable) continue;
        if (i.op == OpMemberDecorate && ops.size() == 3 && ops[0] == *block && ops[1] == *member && ops[2] == DecorationInvariant) {
            emit(OpDecorate, {position, DecorationBuiltIn, BuiltInPosition});
            emit(OpDecorate, {position, DecorationInvariant});
            continue;
        }
        if ((i.op == OpAccessChain || i.op == OpInBoundsAccessChain) && ops.size() >= 4 && ops[2] == *variable) {
            if (ops.size() == 4) {
                // The chain led to the whole position, which is now the variable itself. Copying
                // the pointer under the old result id keeps later loads and stores valid
                // unchanged.
                emit(OpCopyObject, {ops[0], ops[1], position});
            } else {
                // Dropping the member index takes one word away: a chain to one component had five
                // operands, now has four, and with the first word that makes `ops.size()`.
                out.push_back(head(i.op, ops.size()));
                out.insert(out.end(), {ops[0], ops[1], position});
                out.insert(out.end(), ops.begin() + 4, ops.end());
            }
            continue;
        }
        out.push_back(head(i.op, ops.size() + 1));
        if (i.op == OpEntryPoint && ops.size() >= 2) {
            // Execution model, function, name, then the interface's ids.
            const std::size_t ids = 2 + literal_words(ops.subspan(2));
            out.insert(out.end(), ops.begin(), ops.begin() + static_cast<std::ptrdiff_t>(ids));
            for (std::size_t k = ids; k < ops.size(); ++k) out.push_back(ops[k] == *variable ? position : ops[k]);
            continue;
        }
        out.insert(out.end(), ops.begin(), ops.end());
    }
    if (!declared) return tl::unexpected(failure("the module has no function"));
    // The instruction spans view the old words, so this must come after their last use.
    words = std::move(out);
    return {};
}

}  // namespace wgsl

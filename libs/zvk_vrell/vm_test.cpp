/*
 * Assembles short script sources or byte sequences into objects, loads them into a machine and
 * checks the results, error texts, step counts, stack pointer and memory left behind. Most tests
 * go through `Machine`, whose `run` links before it executes, so a native has to be registered on
 * the host before the run that calls it. Two tests that change code from outside finish with a
 * direct `vm.execute`, with no new link in between, so the machine itself must notice the change.
 * The randomized tests use fixed seeds and also run instructions out of the data section, which is
 * not decoded ahead.
 */
#include "zvk_vrell/vm.hpp"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/vso_assembler.hpp"
#include "zvk_formats/name_hash.hpp"
#include "zvk_formats/vso.hpp"
#include "zvk_vrell/table_host.hpp"

namespace {

using zvk_formats::flow::name_hash;
using zvk_vrell::vm::Error;
using zvk_vrell::vm::Result;
using zvk_vrell::vm::TableHost;
using zvk_vrell::vm::Vm;
using Words = std::vector<std::uint32_t>;

// A function's result is one raw word, so expected floats are given as bit patterns: bits(3.75f)
// is 0x40700000.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// The host sits beside the machine because `link` and `execute` take it as an argument each time.
// Some tests store natives in `host` that capture the `Machine` by reference, so it must not be
// copied or moved once they are added.
struct Machine {
    Vm vm;
    TableHost host;

    // A failure to assemble or load is recorded and 0 is returned, so the test goes on. 0 is also
    // the index of the first script, so a caller cannot tell the two apart by the value.
    std::uint32_t load(const std::string& source, const std::string& name = "test.vso") {
        auto obj = zvk_testing::vso::assemble(source);
        EXPECT_TRUE(obj) << obj.error();
        // EXPECT does not leave the function, so a missing object has to be stopped here, before
        // its bytes are used.
        if (!obj) return 0;
        auto index = vm.load(name, obj->bytes);
        EXPECT_TRUE(index) << index.error().text();
        return index ? *index : 0;
    }
    // Links again before each call, because imports are resolved against the natives and exports
    // present at that moment. This is why tests may add natives before or after `load`.
    Result<std::uint32_t> run(std::uint32_t script, std::string_view function, const Words& args = {}) {
        vm.link(host);
        return vm.execute(host, script, name_hash(function), args);
    }
};

// Turns success and failure into one string, so a single comparison covers both and a mismatch
// prints the actual error. The width of 10 includes the "0x": 7 becomes "0x00000007".
std::string text_of(const Result<std::uint32_t>& r) {
    return r ? fmt::format("{:#010x}", *r) : r.error().text();
}

// One instruction case: the body of a function "f" that ends with its value
// on the stack, its expected result (as a word) or error text.
struct OpCase {
    const char* what;
    // Placed between `ENTER 0 0` and a closing RETI. A body that branches has its own RETI before
    // `yes:`, and the `yes` path falls into the appended one.
    std::string body;
    // The alternative held decides the comparison: a word is formatted the way `text_of` does it,
    // a string is the whole error message. The words carry a u suffix or a cast so that they
    // select the unsigned alternative.
    std::variant<std::uint32_t, const char*> expect;
    std::string extra = {};  // data and lit the body refers to
};

// The quotient of -2^31 by -1 is 2^31, which a signed word cannot hold, so it gives the same error
// as a zero divisor, and so does the remainder. CVFI yields 0x80000000 for NaN and for values out
// of range; for -2^31 that word is also the exact result.
TEST(VmInstructions, EachCaseGivesItsResultOrError) {
    // Some results rest on bytes a stack slot already held. CNSTI1 writes one byte, so 255 over
    // the popped 0x12345678 gives 0x123456FF. INDIRU1 likewise replaces only the low byte of the
    // address 0x10D00000 with 'h' (0x68). ASGNB 6 copies 6 / 4 = 1 word: dst becomes 0x11111111,
    // 0x33333333, whose XOR is 0x22222222, while a second copied word would give 0x33333333. Shift
    // counts use their low five bits, so 33 shifts by 1 and 32 by 0.
    const std::vector<OpCase> cases = {
        {"CVFI of NaN", "CNSTF4 0x7fc00000\nCVFI 4", 0x80000000u},
        {"CVFI of 3.9", "CNSTF4 3.9\nCVFI 4", 3u},
        {"CVFI of -3.9", "CNSTF4 -3.9\nCVFI 4", static_cast<std::uint32_t>(-3)},
        {"CVFI of 3e9", "CNSTF4 3e9\nCVFI 4", 0x80000000u},
        {"CVFI of -3e9", "CNSTF4 -3e9\nCVFI 4", 0x80000000u},
        {"CVFI of -2^31", "CNSTF4 -2147483648\nCVFI 4", 0x80000000u},
        {"CVFI of infinity", "CNSTF4 0x7f800000\nCVFI 4", 0x80000000u},
        {"CVFI width 2 leaves the slot", "CNSTF4 3.9\nCVFI 2", bits(3.9f)},
        {"CVIF of -5", "CNSTI4 -5\nCVIF 4", bits(-5.0f)},
        {"DIVI of -2^31 by -1", "CNSTI4 -2147483648\nCNSTI4 -1\nDIVI", "integer division by zero"},
        {"MODI of -2^31 by -1", "CNSTI4 -2147483648\nCNSTI4 -1\nMODI", "integer division by zero"},
        {"DIVI by 0", "CNSTI4 5\nCNSTI4 0\nDIVI", "integer division by zero"},
        {"DIVU by 0", "CNSTI4 5\nCNSTI4 0\nDIVU", "integer division by zero"},
        {"MODU by 0", "CNSTI4 5\nCNSTI4 0\nMODU", "integer division by zero"},
        {"DIVI truncates toward zero", "CNSTI4 -7\nCNSTI4 2\nDIVI", static_cast<std::uint32_t>(-3)},
        {"MODI takes the sign of a", "CNSTI4 -7\nCNSTI4 2\nMODI", static_cast<std::uint32_t>(-1)},
        {"MODU", "CNSTU4 0xfffffff9\nCNSTI4 2\nMODU", 1u},
        {"DIVU", "CNSTU4 0xfffffff9\nCNSTI4 2\nDIVU", 0x7FFFFFFCu},
        {"RSHI", "CNSTI4 -8\nCNSTI4 1\nRSHI", static_cast<std::uint32_t>(-4)},
        {"RSHU", "CNSTU4 0xfffffff8\nCNSTI4 1\nRSHU", 0x7FFFFFFCu},
        {"LSHI by 33", "CNSTI4 1\nCNSTI4 33\nLSHI", 2u},
        {"RSHI by 33", "CNSTI4 -8\nCNSTI4 33\nRSHI", static_cast<std::uint32_t>(-4)},
        {"RSHU by 33", "CNSTU4 0x80000000\nCNSTI4 33\nRSHU", 0x40000000u},
        {"LSHU by 32", "CNSTI4 5\nCNSTI4 32\nLSHU", 5u},
        {"ADDI wraps", "CNSTI4 0x7fffffff\nCNSTI4 1\nADDI", 0x80000000u},
        {"SUBU wraps", "CNSTI4 0\nCNSTI4 1\nSUBU", 0xFFFFFFFFu},
        {"MULI keeps the low bits", "CNSTI4 0x10001\nCNSTI4 0x10001\nMULI", 0x00020001u},
        {"NEGI of -2^31", "CNSTI4 -2147483648\nNEGI", 0x80000000u},
        {"NEGF flips the sign bit", "CNSTF4 0x7fc00000\nNEGF", 0xFFC00000u},
        {"BCOMU", "CNSTI4 0x0f0f0f0f\nBCOMU", 0xF0F0F0F0u},
        {"BANDI BORI BXORI", "CNSTI4 0xff00\nCNSTI4 0x0ff0\nBANDI\nCNSTI4 1\nBORI\nCNSTI4 0xf000\nBXORI", 0xFF01u},
        {"ADDF", "CNSTF4 1.5\nCNSTF4 2.25\nADDF", bits(3.75f)},
        {"SUBF MULF", "CNSTF4 1\nCNSTF4 0.25\nSUBF\nCNSTF4 4\nMULF", bits(3.0f)},
        {"DIVF by zero is infinity", "CNSTF4 1\nCNSTF4 0\nDIVF", 0x7F800000u},
        {"CNSTI1 then CV26 sign-extends", "CNSTI1 255\nCV26 1", 0xFFFFFFFFu},
        {"CNSTI1 then CV2D zero-extends", "CNSTI4 0x12345678\nPOP\nCNSTI1 255\nCV2D 1", 0xFFu},
        {"CNSTI1 keeps the slot's upper bytes", "CNSTI4 0x12345678\nPOP\nCNSTI1 255", 0x123456FFu},
        {"CNSTI2 then CV29 width 2", "CNSTI2 0x8000\nCV29 2", 0xFFFF8000u},
        {"CV25 extends into the low half only", "CNSTI4 0xaabbcc80\nCV25 1", 0xAABBFF80u},
        {"CV2C clears bits 8 to 15", "CNSTI4 0xaabbccdd\nCV2C 1", 0xAABB00DDu},
        {"CV30 width 2", "CNSTI4 0xaabbccdd\nCV30 2", 0xCCDDu},
        {"CV24 changes nothing", "CNSTI4 0xaabbccdd\nCV24 1", 0xAABBCCDDu},
        {"EQF of +0 and -0 branches", "CNSTF4 0\nCNSTF4 -0\nEQF yes\nCNSTI4 0\nRETI\nyes: CNSTI4 1", 1u},
        {"EQI of +0 and -0 bits does not", "CNSTF4 0\nCNSTF4 -0\nEQI yes\nCNSTI4 0\nRETI\nyes: CNSTI4 1", 0u},
        {"EQF of NaN is false", "CNSTF4 0x7fc00000\nCNSTF4 0x7fc00000\nEQF yes\nCNSTI4 0\nRETI\nyes: CNSTI4 1", 0u},
        {"NEF of NaN is true", "CNSTF4 0x7fc00000\nCNSTF4 0x7fc00000\nNEF yes\nCNSTI4 0\nRETI\nyes: CNSTI4 1", 1u},
        {"GEF of NaN is false", "CNSTF4 0x7fc00000\nCNSTF4 1\nGEF yes\nCNSTI4 0\nRETI\nyes: CNSTI4 1", 0u},
        {"LTI is signed", "CNSTI4 -1\nCNSTI4 1\nLTI yes\nCNSTI4 0\nRETI\nyes: CNSTI4 1", 1u},
        {"LTU is unsigned", "CNSTI4 -1\nCNSTI4 1\nLTU yes\nCNSTI4 0\nRETI\nyes: CNSTI4 1", 0u},
        {"ASGNB of an odd size copies whole words",
         "ADDRG dst\nADDRG src\nASGNB 6\nADDRG dst\nINDIRI4\nADDRG dst\nCNSTI4 4\nADDP\nINDIRI4\nBXORI",
         0x22222222u, ".data\nsrc: .word 0x11111111, 0x22222222\ndst: .word 0, 0x33333333\n"},
        {"ASGNI1 stores one byte", "ADDRG cell\nCNSTI4 0x1234\nASGNI1\nADDRG cell\nINDIRI4", 0xAABBCC34u, ".data\ncell: .word 0xaabbcc00\n"},
        {"INDIRU1 keeps the address's upper bytes", "ADDRG text\nINDIRU1", 0x10D00068u, ".lit\ntext: .string \"hi\"\n"},
        {"INDIRU1 then CV30", "ADDRG text\nINDIRU1\nCV30 1", static_cast<std::uint32_t>('h'), ".lit\ntext: .string \"hi\"\n"},
        {"a relocated pointer in data reaches lit", "ADDRG ptr\nINDIRP4\nINDIRU2\nCV30 2",
         static_cast<std::uint32_t>('i' << 8 | 'h'), ".data\nptr: .word text\n.lit\ntext: .string \"hi\"\n"},
        {"bss starts zeroed", "ADDRG cell\nINDIRI4", 0u, ".bss\ncell: .space 4\n"},
        {"ADDRL without locals is its operand", "ADDRL 12", 12u},
        {"JUMPV into unmapped memory faults", "CNSTU4 0x1000\nJUMPV", "access to unmapped memory at 0x00001000 (1 bytes)"},
        {"a load from unmapped memory faults", "CNSTU4 0x20\nINDIRI2", "access to unmapped memory at 0x00000020 (2 bytes)"},
        {"a store into lit's end faults", "ADDRG text+2\nCNSTI4 0\nASGNI4", "access to unmapped memory at 0x10d00002 (4 bytes)",
         ".lit\ntext: .string \"hi\"\n"},
    };
    for (const auto& c : cases) {
        // Each case gets a new machine, since leftovers of an earlier case in the stack slots
        // would show through in results that keep a slot's upper bytes.
        Machine m;
        const std::uint32_t s = m.load(".func f\nENTER 0 0\n" + c.body + "\nRETI\nEND\n" + c.extra);
        const std::string want = std::holds_alternative<std::uint32_t>(c.expect)
                                     ? fmt::format("{:#010x}", std::get<std::uint32_t>(c.expect))
                                     : std::get<const char*>(c.expect);
        EXPECT_EQ(text_of(m.run(s, "f")), want) << c.what;
    }
}

// For n > 1 this computes Mul(fact(n - 1), n): the recursive result is passed first and n second.
// `ENTER 0 8` reserves no locals and 8 bytes for outgoing arguments, enough for the two words of
// the native call; the recursive call fills only the first.
constexpr const char* kFactorial = R"(
.import fact
.func fact
    ENTER 0 8
    ADDRF 0
    INDIRI4
    CNSTI4 1
    GTI recurse
    CNSTI4 1
    RETI
recurse:
    ADDRF 0
    INDIRI4
    CNSTI4 1
    SUBI
    ARGI
    ADDRG @fact         ; its own export through an import
    CALLI
    ARGI
    ADDRF 0
    INDIRI4
    ARGI
    ADDRG @Mul          ; a native
    CALLI
    RETI
    END
)";

// Division by the small divisors that skip the divide instruction, by a
// value and by a constant, against the host's own arithmetic: every sign,
// both ends of the range and divisors either side of the fast range.
TEST(VmInstructions, DivisionMatchesTheHostsForEveryDividendSign) {
    // One object holds all eight functions, so each combination below costs a call and not another
    // load.
    std::string source;
    for (const char* op : {"DIVI", "MODI", "DIVU", "MODU"}) {
        source += fmt::format(".func {0}\nENTER 0 0\nADDRF 0\nINDIRI4\nADDRF 4\nINDIRI4\n{0}\nRETI\nEND\n", op);
        source += fmt::format(".func {0}_7\nENTER 0 0\nADDRF 0\nINDIRI4\nCNSTI4 7\n{0}\nRETI\nEND\n", op);
    }
    Machine m;
    const auto script = m.load(source);
    const std::uint32_t dividends[] = {0, 1, 6, 7, 8, 254, 255, 256, 1000003, 0x7FFFFFFFu, 0x80000000u, 0x80000001u,
                                       0xFFFFFFFFu, 0xFFFFFFF9u, 0xFFFFFF00u, 0xDEADBEEFu};
    // Zero is left out because the machine reports it as an error, and 0xFFFFFFFF because as -1 it
    // would meet the dividend 0x80000000, a quotient that overflows here in C++ as well.
    // 0xFFFFFFFE still covers a negative divisor, -2.
    const std::uint32_t divisors[] = {1, 2, 3, 7, 10, 100, 254, 255, 256, 257, 1000, 0x7FFFFFFFu, 0xFFFFFFFEu};
    // C++ division truncates toward zero and the remainder takes the dividend's sign, the rule the
    // machine follows. For a = 0xFFFFFFF9 and b = 2 the signed results are -3 and -1, the unsigned
    // ones 0x7FFFFFFC and 1.
    const auto host = [](std::string_view op, std::uint32_t a, std::uint32_t b) {
        const auto i = static_cast<std::int32_t>(a), j = static_cast<std::int32_t>(b);
        if (op == "DIVI") return static_cast<std::uint32_t>(i / j);
        if (op == "MODI") return static_cast<std::uint32_t>(i % j);
        return op == "DIVU" ? a / b : a % b;
    };
    for (const std::string op : {"DIVI", "MODI", "DIVU", "MODU"}) {
        for (const std::uint32_t a : dividends) {
            for (const std::uint32_t b : divisors) {
                const auto r = m.run(script, op, Words{a, b});
                // An assertion and not an expectation, because `*r` on the next line needs a
                // value.
                ASSERT_TRUE(r) << r.error().text();
                EXPECT_EQ(*r, host(op, a, b)) << a << " " << op << " " << b;
            }
            const auto r = m.run(script, op + "_7", Words{a});
            ASSERT_TRUE(r) << r.error().text();
            EXPECT_EQ(*r, host(op, a, 7)) << a << " " << op << " 7";
        }
    }
}

TEST(Vm, FactorialThroughScriptCallsAndANative) {
    Machine m;
    m.host.add("Mul", [](Vm&, std::span<const std::uint32_t> a, std::uint32_t) -> Result<std::uint32_t> {
        return a[0] * a[1];
    });
    const std::uint32_t s = m.load(kFactorial);
    auto r = m.run(s, "fact", {12});
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(*r, 479001600u);
    // fact(12) down to fact(2) multiply once each and fact(1) returns before the native, which
    // makes 11 calls.
    ASSERT_EQ(m.host.calls.size(), 11u);  // the self-import never reached the host
    EXPECT_EQ(m.host.calls[0].hash, name_hash("Mul"));
    // The innermost multiplication runs first, with fact(1) = 1 and n = 2. That there are exactly
    // two words also shows that the argument list starts empty again after the recursive call.
    EXPECT_EQ(m.host.calls[0].args, (Words{1, 2}));
    // A finished call has given back its whole frame: the stack pointer is at the base of the
    // stack again and no host-started call is still counted.
    EXPECT_EQ(m.vm.sp, 0x08000000u);
    EXPECT_EQ(m.vm.depth, 0u);
}

TEST(Vm, NativesSeeArgumentsFloatMaskAndKeepTheCallersStack) {
    Machine m;
    m.host.add("Mix", [](Vm&, std::span<const std::uint32_t>, std::uint32_t) -> Result<std::uint32_t> { return 0; });
    // Runs a script function from inside a native. The native receives only the machine, so it
    // captures `m` to reach the host, and index 0 is right because this test loads a single
    // script.
    m.host.add("Twice", [&](Vm& vm, std::span<const std::uint32_t> a, std::uint32_t) -> Result<std::uint32_t> {
        return vm.execute(m.host, 0, name_hash("double"), Words{a[0]});
    });
    const std::uint32_t s = m.load(R"(
.func f
    ENTER 0 12
    CNSTF4 1.5
    ARGF
    CNSTI4 2
    ARGI
    CNSTF4 2.5
    ARGF
    ADDRG @Mix
    CALLV               ; a void native leaves the stack as it was
    CNSTI4 100
    CNSTI4 5
    ARGI
    ADDRG @Twice        ; calls back into the script mid-expression
    CALLI
    ADDI
    RETI
    END
.func double
    ENTER 0 0
    ADDRF 0
    INDIRI4
    CNSTI4 1
    LSHI
    RETI
    END
)");
    auto r = m.run(s, "f");
    ASSERT_TRUE(r) << r.error().text();
    // 100 waits on the stack while Twice(5) runs `double` in a nested call, whose frame must not
    // disturb it: 100 + 10 = 110.
    EXPECT_EQ(*r, 110u);
    ASSERT_EQ(m.host.calls.size(), 2u);
    EXPECT_EQ(m.host.calls[0].args, (Words{bits(1.5f), 2, bits(2.5f)}));
    // Arguments 0 and 2 were passed by ARGF and argument 1 by ARGI, so bits 0 and 2 are set.
    EXPECT_EQ(m.host.calls[0].float_mask, 0b101u);
    EXPECT_EQ(m.host.calls[1].args, Words{5});
    // The bits set for Mix must be cleared before the next call collects its arguments.
    EXPECT_EQ(m.host.calls[1].float_mask, 0u);
}

TEST(Vm, VoidCallsOfScriptFunctionsLeaveTheStackAsVoidNativeCallsDo) {
    // 100 + f(), where f makes void calls to script functions and returns 7.
    Machine m;
    // Returns a value on purpose: CALLV has to drop the 9.
    m.host.add("Note", [](Vm&, std::span<const std::uint32_t>, std::uint32_t) -> Result<std::uint32_t> { return 9; });
    const std::uint32_t s = m.load(R"(
.import g
.func main
    ENTER 0 0
    CNSTI4 100
    ADDRG f
    CALLI
    ADDI
    RETI
    END
.func f
    ENTER 4 0
    ADDRG g             ; by address
    CALLV
    ADDRG @g            ; through the script's own export
    CALLV
    ADDRG h             ; a value that a void call drops
    CALLV
    ADDRG @Note
    CALLV
    CNSTI4 7
    RETI
    END
.func g
    ENTER 4 0
    RETV
    END
.func h
    ENTER 0 0
    CNSTI4 5
    RETI
    END
)");
    auto r = m.run(s, "main");
    ASSERT_TRUE(r) << r.error().text();
    // `f` returns its own 7 to the waiting 100 whatever its four void calls produced: nothing from
    // `g`, 5 from `h` and 9 from Note.
    EXPECT_EQ(*r, 107u);
    // Note is the only native involved. `@g` was linked to the script's own export, so that call
    // never reached the host.
    EXPECT_EQ(m.host.calls.size(), 1u);
}

TEST(Vm, CallFailures) {
    Machine m;
    m.host.add("Note", [](Vm&, std::span<const std::uint32_t>, std::uint32_t) -> Result<std::uint32_t> { return 0; });
    // The message given here comes back to the outer caller as the error text, behind the prefix
    // "native: ".
    m.host.add("Fail", [](Vm&, std::span<const std::uint32_t>, std::uint32_t) -> Result<std::uint32_t> {
        return zvk_core::fail(Error::native("card not inserted"));
    });
    const std::uint32_t s = m.load(R"(
.func missing
    ENTER 0 0
    ADDRG @Note
    CALLV
    ADDRG @Missing
    CALLV
    RETV
    END
.func failing
    ENTER 0 0
    ADDRG @Fail
    CALLI
    RETI
    END
.func skipped
    ENTER 0 4
    CNSTI4 9
    ARGI
    ADDRG @Fail         ; CALLB never reaches a native
    CALLB
    CNSTI4 3
    RETI
    END
.func stray
    ENTER 0 0
    CNSTU4 0x10500000
    CALLI
    RETI
    END
.data
.global table
    .word 0
)");
    EXPECT_EQ(text_of(m.run(s, "missing")), "unresolved import Missing");
    // An import without a native stops neither linking nor the start of the function: Note ran and
    // was recorded before `Missing` was called.
    EXPECT_EQ(m.host.calls.size(), 1u);
    EXPECT_EQ(text_of(m.run(s, "failing")), "native: card not inserted");
    EXPECT_EQ(text_of(m.run(s, "skipped")), "0x00000003");
    // A failing native is recorded too, so `failing` added the second entry; `skipped` added none.
    EXPECT_EQ(m.host.calls.size(), 2u);
    // 0x10500000 is the data base of script 0, 0x10100000 + 0x400000. The word there is mapped,
    // but a call by address has to land in a script's code, whereas JUMPV may enter data, as later
    // tests do.
    EXPECT_EQ(text_of(m.run(s, "stray")), "call to 0x10500000, which is not a function");
    // `table` is exported with its hash but lacks the callable flag, and `execute` treats such an
    // export as absent.
    EXPECT_EQ(text_of(m.run(s, "table")), fmt::format("no function with hash {:#010x}", name_hash("table")));
    EXPECT_EQ(text_of(m.vm.call_addr(m.host, 0x1234, {})), "call to 0x00001234, which is not a function");
    // Failed calls have to restore the stack pointer just as successful ones do, or the next call
    // would start higher up.
    EXPECT_EQ(m.vm.sp, 0x08000000u);
}

TEST(Vm, HostCallsNestSixteenDeep) {
    Machine m;
    // Each trip from script to native and back into the script adds one host-started call. The
    // argument counts the trips down, and at 0 the native returns the depth it is running at.
    m.host.add("Reenter", [&](Vm& vm, std::span<const std::uint32_t> a, std::uint32_t) -> Result<std::uint32_t> {
        if (a[0] == 0) return vm.depth;
        auto r = vm.execute(m.host, 0, name_hash("deep"), Words{a[0] - 1});
        // Passing the inner error on unchanged lets the nesting error arrive at the top as itself
        // and not as a native's failure.
        if (!r) return r;
        return *r;
    });
    const std::uint32_t s = m.load(R"(
.func deep
    ENTER 0 4
    ADDRF 0
    INDIRI4
    ARGI
    ADDRG @Reenter
    CALLI
    RETI
    END
)");
    EXPECT_EQ(text_of(m.run(s, "deep", {15})), "0x00000010");  // the innermost call ran at depth 16
    // With 15 the first call runs at depth 1 and deep(0) at depth 16, which `kMaxDepth` still
    // allows. Starting from 16 would need a seventeenth level, which is refused.
    EXPECT_EQ(text_of(m.run(s, "deep", {16})), "calls nested too deeply");
    // The error came up through sixteen running calls, and each of them has to give back its depth
    // and its stack.
    EXPECT_EQ(m.vm.depth, 0u);
    EXPECT_EQ(m.vm.sp, 0x08000000u);
}

TEST(Vm, DeepScriptRecursionEndsWithAnError) {
    Machine m;
    m.vm.step_limit = 0;  // let the depth, not the step count, stop it
    const std::uint32_t s = m.load(R"(
.func bare              ; no frame at all: only the nesting limit stops it
    ENTER 0 0
    ADDRG bare
    CALLV
    RETV
    END
.func counted           ; passes n - 1 on: the stack runs out first
    ENTER 0 4
    ADDRF 0
    INDIRI4
    CNSTI4 0
    EQI stop
    ADDRF 0
    INDIRI4
    CNSTI4 1
    SUBI
    ARGI
    ADDRG counted
    CALLI
    RETI
stop:
    CNSTI4 0
    RETI
    END
)");
    // An empty frame keeps no stack from one call to the next, so what ends the recursion is the
    // limit of 65536 nested script calls.
    EXPECT_EQ(text_of(m.run(s, "bare")), "calls nested too deeply");
    // 0x40000 bytes of stack over 65536 calls leave 4 bytes for each. `counted` reserves an
    // argument word per call and pushes more on top, so a push reaches the stack's end at
    // 0x08040000 before the call limit does.
    EXPECT_EQ(text_of(m.run(s, "counted", {1000000})), "access to unmapped memory at 0x08040000 (4 bytes)");
    // The same machine still works after both failures, so neither left nested calls counted or
    // stack in use. The 1001 frames from n = 1000 down to 0 fit easily.
    EXPECT_EQ(text_of(m.run(s, "counted", {1000})), "0x00000000");
}

TEST(Vm, StackOverflowFaultsAtTheStackEnd) {
    Machine m;
    const std::uint32_t s = m.load(R"(
.func grow
    ENTER 0 0
loop:
    CNSTI4 1
    ADDRG loop
    JUMPV
    END
)");
    // Each pass leaves one word behind, so the stack is full after 0x40000 / 4 = 65536 of them. At
    // three instructions a pass that is about 196608 steps, well below the limit of 5000000, so
    // the fault comes first.
    EXPECT_EQ(text_of(m.run(s, "grow")), "access to unmapped memory at 0x08040000 (4 bytes)");
    // The argument blocks begin exactly where the stack ends and are mapped, so a push without its
    // own bounds check would land in them unnoticed. All 16 * 256 = 0x1000 bytes must still be
    // zero, as the call passed no arguments.
    for (std::uint32_t a = 0x08040000; a < 0x08041000; a += 4) ASSERT_EQ(*m.vm.memory.u32(a), 0u) << a;
}

TEST(Vm, StepLimitStopsEndlessLoopsAndResetsPerCall) {
    Machine m;
    const std::uint32_t s = m.load(R"(
.func spin
    ENTER 0 0
loop:
    CNSTI4 0
    CNSTI4 0
    EQI loop
    RETV
    END
.func quick
    ENTER 0 0
    CNSTI4 7
    RETI
    END
)");
    // EQI takes both zeros off again, so the loop neither grows the stack nor faults, and only the
    // step limit can end it.
    EXPECT_EQ(text_of(m.run(s, "spin")), "step limit reached");
    // The step that exceeds the limit is counted before the run stops, hence one more than
    // 5000000.
    EXPECT_EQ(m.vm.steps, 5'000'001u);
    EXPECT_EQ(text_of(m.run(s, "quick")), "0x00000007");
    EXPECT_EQ(m.vm.steps, 4u);  // entering, then three instructions
}

// A call's own step counts once the callee has returned: entering the
// caller, its ENTER and ADDRG are steps 1 to 3, entering the callee 4, and
// the callee's store is step 8.
TEST(Vm, ACallsStepCountsAfterItsCalleeReturns) {
    Machine m;
    const std::uint32_t s = m.load(R"(
.func outer
    ENTER 0 0
    ADDRG inner
    CALLV
    RETV
    END
.func inner
    ENTER 0 0
    ADDRG cell
    CNSTI4 7
    ASGNI4
    RETV
    END
.func swap
    ENTER 0 0
    ADDRG cell
    INDIRI4
    ADDRG cell
    CNSTI4 0
    ASGNI4
    RETI
    END
.bss
cell: .space 4
)");
    // Each tuple is the limit, the value left in `cell` and the steps counted. An instruction that
    // goes over the limit has still taken effect: with limit 7 the store is step 8 and writes its
    // 7. With limit 6 the run ends at step 7, the CNSTI4, and the cell stays 0. With no limit,
    // inner's RETV is step 9, the CALLV itself 10 and outer's RETV 11.
    for (const auto& [limit, stored, steps] : {std::tuple{7u, 7u, 8u}, std::tuple{6u, 0u, 7u}, std::tuple{0u, 7u, 11u}}) {
        m.vm.step_limit = limit;
        const auto r = m.run(s, "outer");
        EXPECT_EQ(r.has_value(), limit == 0) << limit;
        // Has to be read before `swap` runs, because each outermost call starts the count again.
        EXPECT_EQ(m.vm.steps, steps) << limit;
        // `swap` needs 8 steps, more than either limit allows. It returns the cell and clears it,
        // so every round starts from 0.
        m.vm.step_limit = 0;
        EXPECT_EQ(text_of(m.run(s, "swap")), fmt::format("{:#010x}", stored)) << limit;
    }
}

TEST(Vm, OnlySixtyFourArgumentsReachTheBlock) {
    Machine m;
    const std::uint32_t s = m.load(".func last\nENTER 0 0\nADDRF 252\nINDIRI4\nRETI\nEND\n");
    // One word more than a block of 256 bytes can hold; the 65th would belong at 0x08040100, the
    // start of the next block.
    Words args(65);
    for (std::uint32_t k = 0; k < 65; ++k) args[k] = 100 + k;
    // Offset 252 is argument 252 / 4 = 63, the last one that fits, and it holds 100 + 63 = 163 =
    // 0xa3.
    EXPECT_EQ(text_of(m.run(s, "last", args)), "0x000000a3");
    EXPECT_EQ(*m.vm.memory.u32(0x08040100), 0u);  // the next depth's block is untouched
}

TEST(Vm, TraceLineOfAFailingCall) {
    Machine m;
    const std::uint32_t s = m.load(R"(
.func ok
    ENTER 0 0
    CNSTI4 1
    RETI
    END
.func bad
    ENTER 0 0
    CNSTI4 1
    CNSTI4 0
    DIVI
    RETI
    END
)", "menu.vso");
    ::setenv("ZVK_VM_TRACE", "1", 1);
    testing::internal::CaptureStderr();
    (void)m.run(s, "ok");
    (void)m.run(s, "bad");
    const std::string printed = testing::internal::GetCapturedStderr();
    ::unsetenv("ZVK_VM_TRACE");
    // `ok` succeeds and prints nothing. It takes 5 + 5 + 1 + 1 = 12 bytes for ENTER, CNSTI4, RETI
    // and END, so `bad` starts at code+0xc, and the line names that start and not the address of
    // the DIVI.
    EXPECT_EQ(printed, "vm: menu.vso: function at code+0xc: integer division by zero\n");
    // The same failure is silent once the variable is gone, so a setting seen by an earlier call
    // must not stick.
    testing::internal::CaptureStderr();
    (void)m.run(s, "bad");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Vm, LoadingChecksTheObjectAndTheAddressMap) {
    Vm vm;
    // A new machine already has regions of its own, such as the stack, so later counts are
    // compared with this one and not with zero.
    const std::size_t regions = vm.memory.regions().size();
    const std::vector<std::uint8_t> junk{'J', 'U', 'N', 'K'};
    EXPECT_EQ(vm.load("junk.vso", junk).error().text(), "bad .vso: junk.vso: not a JBOF/.vso file");
    zvk_testing::vso::Assembler big;
    // One byte over the room of a section: 0x400000 is 4194304, and the message reports 4194305.
    big.section(zvk_testing::vso::Section::Bss).space(0x400001);
    EXPECT_EQ(vm.load("big.vso", big.bytes()).error().text(),
              "bad .vso: big.vso: bss section of 4194305 bytes is larger than its 4 MiB");
    // Neither failed load may leave a script entry or a mapped region behind.
    EXPECT_TRUE(vm.scripts.empty());
    EXPECT_EQ(vm.memory.regions().size(), regions);

    const auto empty = zvk_testing::vso::Assembler().bytes();
    // An object with nothing in its sections still takes one place in the address map, so 240 of
    // them use it up.
    for (int k = 0; k < 240; ++k) ASSERT_TRUE(vm.load(fmt::format("s{}", k), empty)) << k;
    EXPECT_EQ(vm.load("one too many", empty).error().text(), "bad .vso: one too many: too many scripts for the address space");
    // A broken object names its own fault even when there is no room left.
    EXPECT_EQ(vm.load("junk.vso", junk).error().text(), "bad .vso: junk.vso: not a JBOF/.vso file");
    // 239 << 24 is 0xEF000000, and added to 0x10100000 it gives 0xFF100000. One more script would
    // start at 0x100100000, past the end of a 32-bit address space.
    EXPECT_EQ(vm.scripts[239].code_base, 0xFF100000u);
    EXPECT_EQ(vm.scripts[239].lit_base, 0xFFD00000u);
}

TEST(Vm, LoadRelocatesAndExportsEverySymbol) {
    Machine m;
    // Takes index 0, so the script under test gets index 1 and all its bases lie 0x01000000
    // higher. An address computed without the index would not match.
    m.load(".func a\nENTER 0 0\nRETV\nEND\n");
    const std::uint32_t s = m.load(R"(
.func main
    ENTER 0 0
    ADDRG @helper
    CALLI
    RETI
    END
.global helper          ; not callable from the host, but linked to by the import
    ENTER 0 0
    ADDRG table
    RETI
    END
.data
.global table
    .word main, text+1, bss
.lit
text: .string "xy"
.bss
    .space 8
)");
    ASSERT_EQ(s, 1u);
    const auto& script = m.vm.scripts[1];
    EXPECT_EQ(script.code_base, 0x11100000u);
    EXPECT_EQ(script.data_base, 0x11500000u);
    EXPECT_EQ(script.bss_base, 0x11900000u);
    EXPECT_EQ(script.lit_base, 0x11D00000u);
    // The exports are `main`, `helper` and `table`, in source order. The plain label `text` is
    // usable in relocations but makes no export.
    ASSERT_EQ(script.exports.size(), 3u);
    EXPECT_TRUE(script.exports[0].callable);
    EXPECT_FALSE(script.exports[1].callable);
    EXPECT_EQ(script.exports[2].address, 0x11500000u);
    // `main` fills 5 + 5 + 1 + 1 + 1 = 13 = 0xD bytes (ENTER, ADDRG, CALLI, RETI, END), and
    // `helper` follows it directly.
    EXPECT_EQ(script.exported(name_hash("helper"))->address, 0x1110000Du);
    // `main` returns what it got from `helper`, the relocated address of `table`, so the import
    // worked although the host may not call `helper` itself.
    EXPECT_EQ(text_of(m.run(s, "main")), "0x11500000");
    EXPECT_EQ(text_of(m.run(s, "helper")), fmt::format("no function with hash {:#010x}", name_hash("helper")));
    // The three words of `table` after relocation are the start of code, one byte into lit and the
    // start of bss, all with script 1's bases.
    EXPECT_EQ(*m.vm.memory.u32(0x11500000), 0x11100000u);
    EXPECT_EQ(*m.vm.memory.u32(0x11500004), 0x11D00001u);
    EXPECT_EQ(*m.vm.memory.u32(0x11500008), 0x11900000u);
    // Links are made by `link`, which `run` calls first; right after `load` this import would
    // still be unresolved.
    EXPECT_EQ(m.vm.scripts[1].imports[0].link.kind, zvk_vrell::vm::Link::Kind::Script);
}

TEST(Vm, ManyFunctionsLinkEachImportToTheFirstExportOfItsHash) {
    // Searching the exports from the start for each import would take about 32000 * 32000 / 2 =
    // 512 million comparisons, so at this size a link that works that way is noticeably slow.
    constexpr std::uint32_t n = 32000;
    zvk_testing::vso::Assembler a;
    for (std::uint32_t i = 0; i < n; ++i) a.import(fmt::format("f{}", i));
    a.func("main").enter(0, 0).call("@f5").call("@f31999").op(zvk_testing::vso::Op::ADDI);
    a.op(zvk_testing::vso::Op::RETI).end();
    for (std::uint32_t i = 0; i < n; ++i) {
        a.func(fmt::format("f{}", i)).enter(0, 0).cnsti(static_cast<std::int32_t>(i));
        a.op(zvk_testing::vso::Op::RETI).end();
    }
    // A later symbol with f5's hash, at main: the import keeps f5.
    a.symbol("again", 0, zvk_formats::vso::kFlagCode | zvk_formats::vso::kFlagCallable, name_hash("f5"));
    Machine m;
    auto loaded = m.vm.load("many.vso", a.bytes());
    ASSERT_TRUE(loaded) << loaded.error().text();
    auto r = m.run(*loaded, "main");
    ASSERT_TRUE(r) << r.error().text();
    // 5 comes from f5 and 31999 from the last function. Had the later symbol `again` won the hash,
    // `main` would have called itself until the nesting limit.
    EXPECT_EQ(*r, 5u + 31999u);
    const auto& script = m.vm.scripts[*loaded];
    ASSERT_EQ(script.imports.size(), n);
    for (std::uint32_t i = 0; i < n; ++i) {
        ASSERT_EQ(script.imports[i].link.kind, zvk_vrell::vm::Link::Kind::Script) << i;
        // `main` is export 0, so function f<i> is export i + 1.
        ASSERT_EQ(script.imports[i].link.value, script.exports[i + 1].address) << i;
    }
}

// Code reached by a jump into data is never checked by the reader: random
// bytes there must end in a value or an error, never a crash (the sanitizers
// watch).
TEST(Vm, RandomBytesRunSafely) {
    // The standard fixes the engine's sequence, and taking remainders avoids library-specific
    // distributions, so a failing body can be reproduced anywhere from its round number.
    std::mt19937 rng(99);
    for (int n = 0; n < 1000; ++n) {
        zvk_testing::vso::Assembler a;
        // `f` itself is well formed, so the object loads. Its jump then leaves the checked code
        // for the bytes at `junk`.
        a.func("f").enter(8, 8).op(zvk_testing::vso::Op::ADDRG, "junk").op(zvk_testing::vso::Op::JUMPV).end();
        a.func("g").enter(0, 0).op(zvk_testing::vso::Op::RETV).end();
        a.section(zvk_testing::vso::Section::Data).label("junk");
        for (int k = 0; k < 48; ++k) {
            // Mostly real opcodes, with operands that sometimes point at code.
            const std::uint32_t pick = rng() % 8;
            if (pick == 0) {
                // `f` takes 12 bytes and `g` 7, so offsets 0 to 31 hit the starts of both
                // functions, the middles of instructions and the room behind them.
                a.word(0x10100000u + rng() % 32);
            } else {
                // Picks 1 to 5 give a byte below 125, picks 6 and 7 any byte at all.
                a.byte(static_cast<std::uint8_t>(pick < 6 ? rng() % 125 : rng()));
            }
        }
        Vm vm;
        TableHost host;
        host.add("N", [](Vm&, std::span<const std::uint32_t>, std::uint32_t) -> Result<std::uint32_t> { return 1; });
        ASSERT_TRUE(vm.load("junk.vso", a.bytes()));
        vm.link(host);
        // Random branches can loop; the low limit turns that into an ordinary error and keeps 1000
        // rounds short.
        vm.step_limit = 20000;
        (void)vm.execute(host, 0, name_hash("f"), Words{1, 2, 3});
        // However a body ends, the machine has to be ready for the next call, with no depth or
        // stack left in use.
        EXPECT_EQ(vm.depth, 0u);
        EXPECT_EQ(vm.sp, 0x08000000u);
    }
}

}  // namespace

namespace {

// Code the loop wrote or a native wrote runs as it now reads, though the
// machine decoded it ahead; the constant of a CNSTI4/ADDI pair is patched.
TEST(Vm, WrittenCodeRunsAsWritten) {
    Machine m;
    // Writes through the memory object while a script call is running, a different path from the
    // store instruction that `stored` uses.
    m.host.add("Poke", [](Vm& vm, std::span<const std::uint32_t> a, std::uint32_t) -> Result<std::uint32_t> {
        if (!vm.memory.write_u32(a[0], a[1])) return zvk_core::fail(Error::native("poke"));
        return 0;
    });
    const std::uint32_t s = m.load(R"(
.func stored
    ENTER 0 0
    ADDRG patch+1
    CNSTI4 40
    ASGNI4
    CNSTI4 2
patch:
    CNSTI4 1
    ADDI
    RETI
    END
.func poked
    ENTER 0 8
    ADDRG patch2+1
    ARGP
    CNSTI4 50
    ARGI
    ADDRG @Poke
    CALLV
    CNSTI4 2
patch2:
    CNSTI4 1
    ADDI
    RETI
    END
)");
    // `patch+1` skips the opcode byte and names the constant behind it. The store makes it 40
    // before the instruction is reached, so the sum is 2 + 40 = 42 = 0x2a and not 3.
    EXPECT_EQ(text_of(m.run(s, "stored")), "0x0000002a");
    EXPECT_EQ(text_of(m.run(s, "stored")), "0x0000002a");
    // Poke has set the second constant to 50 by the time its caller resumes: 2 + 50 = 52 = 0x34.
    EXPECT_EQ(text_of(m.run(s, "poked")), "0x00000034");
    // From outside any call too: the operand of "stored"'s CNSTI4 2.
    const std::uint32_t two = m.vm.scripts[s].exported(name_hash("stored"))->address + 17;
    ASSERT_TRUE(m.vm.memory.write_u32(two, 10));
    // Called without `Machine::run`, whose `link` would come first, so the call alone has to
    // notice the write. The new 10 and the stored 40 make 50 = 0x32.
    EXPECT_EQ(text_of(m.vm.execute(m.host, s, name_hash("stored"), {})), "0x00000032");
}

// Memory assigned wholesale brings its own code, though both memories had
// changed code as often.
TEST(Vm, AssignedMemoryRunsItsOwnCode) {
    Machine a, b;
    const std::uint32_t s = a.load(".func f\nENTER 0 0\nCNSTI4 1\nRETI\nEND\n");
    b.load(".func f\nENTER 0 0\nCNSTI4 2\nRETI\nEND\n");
    EXPECT_EQ(text_of(a.run(s, "f")), "0x00000001");
    // `a.vm` keeps its script table and whatever it decoded, and only the bytes are exchanged.
    // Both objects have the same layout, so the export address still fits.
    a.vm.memory = b.vm.memory;
    // With no link in between, code decoded from the former memory would still return 1.
    EXPECT_EQ(text_of(a.vm.execute(a.host, s, name_hash("f"), {})), "0x00000002");
}

// A native that maps a region again, or resizes one, takes the bytes the
// machine was reading from: the script reads the new ones, never the old
// (freed) ones. One that only writes bytes is read through as before.
TEST(Vm, NativesThatRemapMemoryLeaveNoStaleView) {
    Machine m;
    // Puts a fresh 64-byte buffer under script 0's data with `value` in front. Without `resize`
    // the region is mapped again at the same base; with it the region object stays and only its
    // byte vector is replaced, so a check for new regions alone would miss it.
    const auto remap = [](Vm& vm, std::uint32_t value, bool resize) {
        const std::uint32_t base = vm.scripts[0].data_base;
        std::vector<std::uint8_t> bytes(64, 0);
        std::memcpy(bytes.data(), &value, 4);
        if (resize) {
            vm.memory.region(base)->bytes = std::move(bytes);
        } else {
            vm.memory.map(base, std::move(bytes));
        }
    };
    m.host.add("Remap", [&](Vm& vm, std::span<const std::uint32_t> a, std::uint32_t) -> Result<std::uint32_t> {
        remap(vm, a[0], false);
        return 0;
    });
    m.host.add("Resize", [&](Vm& vm, std::span<const std::uint32_t> a, std::uint32_t) -> Result<std::uint32_t> {
        remap(vm, a[0], true);
        return 0;
    });
    // Writes in place and leaves the buffer where it is. The script drops the returned value with
    // CALLV, so a failed write would show in the final sum.
    m.host.add("Poke", [](Vm& vm, std::span<const std::uint32_t> a, std::uint32_t) -> Result<std::uint32_t> {
        return vm.memory.write_u32(vm.scripts[0].data_base, a[0]) ? 0u : 1u;
    });
    const std::uint32_t s = m.load(R"(
.func f
    ENTER 0 4
    ADDRG cell
    INDIRI4             ; 1: the data region in view
    CNSTI4 20
    ARGI
    ADDRG @Remap
    CALLV
    ADDRG cell
    INDIRI4             ; 20
    ADDI
    CNSTI4 300
    ARGI
    ADDRG @Resize
    CALLV
    ADDRG cell
    INDIRI4             ; 300
    ADDI
    CNSTI4 4000
    ARGI
    ADDRG @Poke
    CALLV
    ADDRG cell
    INDIRI4             ; 4000
    ADDI
    RETI
    END
.data
cell: .word 1
)");
    // 1 + 20 + 300 + 4000 = 4321 = 0x10e1. Each load contributes its own decimal digit, so a wrong
    // sum tells which of them read old bytes.
    EXPECT_EQ(text_of(m.run(s, "f")), "0x000010e1");
}

// Every instruction and pair runs the same from its decoded slot as fetched
// from memory: one random body in code and its copy in data, both reached by
// a jump and cut off at every step limit, on two machines given the same
// calls.
TEST(Vm, DecodedCodeRunsAsCodeFetchedFromMemory) {
    using zvk_testing::vso::Op;
    using zvk_testing::vso::Section;
    // Instructions are kept in this form and not as bytes because the body is emitted twice, and
    // its branch targets have different addresses in the two copies.
    struct Ins {
        Op op;
        std::uint32_t operand = 0;
        int form = 0;  // 0: none, 1: the operand, 2: a branch to instruction `operand`, 3: ADDRG cell
    };
    std::mt19937 twister(7);
    // The engine's result type may be wider than 32 bits, so the value is narrowed here once; the
    // braced initializers below would reject it otherwise.
    const auto rng = [&] { return static_cast<std::uint32_t>(twister()); };
    const auto pick = [&](std::initializer_list<std::uint32_t> from) { return *(from.begin() + rng() % from.size()); };
    for (int round = 0; round < 150; ++round) {
        std::vector<Ins> body;
        const int count = 12 + static_cast<int>(rng() % 24);
        while (static_cast<int>(body.size()) < count) {
            const auto at = static_cast<std::uint32_t>(body.size());
            // One pass adds one to three instructions, so a body can exceed `count` by two. Braced
            // lists are evaluated left to right, which keeps the order of the random draws, and
            // with it the bodies, the same under any compiler.
            switch (rng() % 12) {
                case 0: body.push_back({Op::ADDRL, pick({0, 4, 8, 12, 13}), 1}); body.push_back({rng() % 4 == 0 ? Op::INDIRU1 : Op::INDIRI4}); break;
                case 1: body.push_back({Op::ADDRF, pick({0, 4, 6}), 1}); body.push_back({Op::INDIRI4}); break;
                case 2: body.push_back({Op::CNSTI4, pick({0, 1, 7, 0xFFFFFFFFu, 0x80000000u, 33}), 1}); break;
                case 3: body.push_back({static_cast<Op>(pick({76, 80, 101, 98, 85, 83, 90, 75, 99, 87})), 0, 0}); break;
                // `at` is the branch's own index, so the target is one of the six instructions
                // after it and the branch never goes backward.
                case 4: body.push_back({static_cast<Op>(pick({116, 104, 108, 118, 110})), at + 1 + rng() % 6, 2}); break;
                case 5: body.push_back({Op::ADDRL, pick({0, 4, 8}), 1}); body.push_back({Op::CNSTI4, rng() % 100, 1}); body.push_back({Op::ASGNI4}); break;
                case 6: body.push_back({Op::ADDRG, 0, 3}); body.push_back({Op::INDIRI4}); break;
                case 7: body.push_back({Op::CNSTI1, rng() % 256, 1}); body.push_back({Op::CV26, 1, 1}); break;
                case 8: body.push_back({static_cast<Op>(pick({124, 11, 51}))}); break;
                case 9:
                    body.push_back({Op::CNSTI4, pick({0, 2, 0xFFFFFFFFu, 31}), 1});
                    body.push_back({static_cast<Op>(pick({76, 80, 98, 85, 83, 99, 100}))});
                    break;
                case 10:
                    body.push_back({Op::CNSTI4, pick({0, 3, 0x80000000u}), 1});
                    // The constant is at index `at` and the branch at `at + 1`, so the offset
                    // starts from `at + 2` to keep the target behind the branch.
                    body.push_back({static_cast<Op>(pick({116, 104, 108, 118, 110})), at + 2 + rng() % 6, 2});
                    break;
                default: body.push_back({Op::ADDRG, 0, 3}); body.push_back({Op::CNSTI4, rng(), 1}); body.push_back({Op::ASGNI4}); break;
            }
        }
        zvk_testing::vso::Assembler a;
        // Writes the body once into the given section. The prefix keeps the labels of the two
        // copies apart, and each instruction gets one so that branches can name it by index.
        const auto emit = [&](Section section, const std::string& prefix) {
            a.section(section).label(prefix);
            for (std::size_t k = 0; k < body.size(); ++k) {
                const Ins& i = body[k];
                a.label(prefix + std::to_string(k));
                if (i.form == 0) a.op(i.op);
                if (i.form == 1) a.op(i.op, i.operand);
                // A target beyond the body is cut to `body.size()`, the label of the closing RETI.
                if (i.form == 2) a.op(i.op, prefix + std::to_string(std::min<std::size_t>(i.operand, body.size())));
                if (i.form == 3) a.op(i.op, "cell");
            }
            a.label(prefix + std::to_string(body.size())).op(Op::RETI);
        };
        // Both entry functions run the same ENTER, ADDRG and JUMPV, so the body starts at the same
        // step count in either copy.
        a.func("from_code").enter(16, 8).op(Op::ADDRG, "c").op(Op::JUMPV);
        emit(Section::Code, "c");
        a.end();
        a.func("from_data").enter(16, 8).op(Op::ADDRG, "d").op(Op::JUMPV).end();
        // `cell` is the first word of data and so lies at the data base 0x10500000, where the
        // check after the loop reads it.
        a.section(Section::Data).label("cell").word(5);
        emit(Section::Data, "d");
        const std::vector<std::uint8_t> bytes = a.bytes();
        // A run changes `cell`, and the next one starts from what it left. With a machine for each
        // copy, both pass through the same sequence of states.
        Vm code_vm, data_vm;
        TableHost host;
        auto loaded = code_vm.load("c.vso", bytes);
        ASSERT_TRUE(loaded) << loaded.error().text();
        ASSERT_TRUE(data_vm.load("d.vso", bytes));
        code_vm.link(host);
        data_vm.link(host);
        // Raising the limit by one each time stops the run at every instruction in turn, also
        // between the two halves of a pair that shares a slot.
        for (std::uint64_t limit = 1; limit < 80; ++limit) {
            code_vm.step_limit = data_vm.step_limit = limit;
            const auto c = code_vm.execute(host, 0, name_hash("from_code"), Words{3, 0xFFFFFFFFu});
            const auto d = data_vm.execute(host, 0, name_hash("from_data"), Words{3, 0xFFFFFFFFu});
            ASSERT_EQ(text_of(c), text_of(d)) << "round " << round << ", limit " << limit;
            ASSERT_EQ(code_vm.steps, data_vm.steps) << "round " << round << ", limit " << limit;
            // A run that ended in a value or another error was not cut off, so higher limits would
            // only repeat it.
            if (c || c.error().kind != Error::Kind::StepLimit) break;
        }
        ASSERT_EQ(*code_vm.memory.u32(0x10500000), *data_vm.memory.u32(0x10500000)) << round;
    }
}

}  // namespace

namespace {

// The longer runs the machine fuses into one slot (a local or argument
// loaded and passed, combined with a constant, compared, stored, a local
// updated by a constant, two words compared, or an address and a call) run
// as their instructions one by one: each body in
// code and its copy in data give the same results, steps, faults and stack
// bytes at every step limit.
TEST(Vm, FusedRunsMatchTheirInstructionsFetchedFromMemory) {
    using zvk_testing::vso::Op;
    using zvk_testing::vso::Section;
    struct Ins {
        Op op;
        std::uint32_t operand = 0;
        // 0: none, 1: the operand, 2: a branch to instruction `operand`, 3: ADDRG `name`, 4: ADDRG of N
        int form = 0;
        std::string name = {};
    };
    std::mt19937 twister(23);
    const auto rng = [&] { return static_cast<std::uint32_t>(twister()); };
    const auto pick = [&](std::initializer_list<std::uint32_t> from) { return *(from.begin() + rng() % from.size()); };
    for (int round = 0; round < 150; ++round) {
        std::vector<Ins> body;
        const int count = 12 + static_cast<int>(rng() % 30);
        // Offset 13 gives an unaligned word: with `ENTER 16 8` its bytes 13 to 16 reach from the
        // locals into the argument area.
        const auto local = [&] { return Ins{Op::ADDRL, pick({0, 4, 8, 12, 13}), 1}; };
        // 0xFFFC lies outside the two argument words passed, so runs that load through an odd
        // operand are compared too.
        const auto arg = [&] { return Ins{Op::ADDRF, pick({0, 4, 0xFFFC}), 1}; };
        const auto constant = [&] { return Ins{Op::CNSTI4, pick({0, 1, 7, 0xFFFFFFFFu, 0x80000000u, 33}), 1}; };
        const auto arith = [&] { return Ins{static_cast<Op>(pick({75, 76, 80, 83, 85, 87, 88, 98, 99, 101})), 0, 0}; };
        // The target is one of eight instructions from `at` on. Case 7 passes the branch's own
        // index, so it may jump to itself, while case 11 passes the one after it.
        const auto branch = [&](std::uint32_t at) {
            return Ins{static_cast<Op>(pick({104, 106, 110, 113, 116, 117, 118})), at + rng() % 8, 2};
        };
        while (static_cast<int>(body.size()) < count) {
            const auto at = static_cast<std::uint32_t>(body.size());
            std::vector<Ins> run;
            switch (rng() % 13) {
                case 0: run = {local(), local(), {Op::INDIRI4}}; break;
                case 1: run = {local(), {Op::INDIRI4}, {Op::ARGI}}; break;
                case 2: run = {arg(), {Op::INDIRU4}, {Op::ARGU}}; break;
                case 3: run = {local(), {Op::INDIRI4}, constant(), arith()}; break;
                case 4: run = {arg(), {Op::INDIRI4}, constant(), arith()}; break;
                // Pushes the address of one local, then the value of another plus a constant, and
                // stores it. The offsets are drawn separately, so some runs update a local in
                // place and others copy between two.
                case 5: run = {local(), local(), {Op::INDIRI4}, constant(), {Op::ADDI}, {Op::ASGNI4}}; break;
                // As case 5 but with the constant as the left operand, which matters for
                // subtraction, division and shifts.
                case 6: run = {local(), constant(), local(), {Op::INDIRI4}, arith(), {Op::ASGNI4}}; break;
                case 7: run = {constant(), rng() % 2 ? local() : arg(), {Op::INDIRI4}, branch(at + 3)}; break;
                case 8: run = {local(), {Op::INDIRI4}, {Op::ARGI}, {Op::ADDRG, 0, 3, "g"}, {rng() % 2 ? Op::CALLI : Op::CALLV}}; break;
                case 9: run = {constant(), {Op::ARGI}, {Op::ADDRG, 0, 4}, {rng() % 2 ? Op::CALLI : Op::CALLV}}; break;
                case 10: run = {local(), local(), {Op::INDIRI4}, constant(), arith(), {Op::ASGNI4}}; break;
                case 11: run = {local(), {Op::INDIRI4}, rng() % 2 ? local() : arg(), {Op::INDIRI4}, branch(at + 5)}; break;
                default: run = {rng() % 2 ? constant() : local(), {rng() % 2 ? Op::POP : Op::ARGP}}; break;
            }
            body.insert(body.end(), run.begin(), run.end());
        }
        zvk_testing::vso::Assembler a;
        // The bare reference word that the data copy uses stands for import 0, so N has to be the
        // first import.
        EXPECT_EQ(a.import("N"), 0u);
        const auto emit = [&](Section section, const std::string& prefix) {
            a.section(section).label(prefix);
            for (std::size_t k = 0; k < body.size(); ++k) {
                const Ins& i = body[k];
                a.label(prefix + std::to_string(k));
                if (i.form == 0) a.op(i.op);
                if (i.form == 1) a.op(i.op, i.operand);
                if (i.form == 2) a.op(i.op, prefix + std::to_string(std::min<std::size_t>(i.operand, body.size())));
                if (i.form == 3) a.op(i.op, i.name);
                // Code refers to an import through a fix-up; data holds the
                // reference's bare word (N is import 0).
                if (i.form == 4 && section == Section::Code) a.op(i.op, "@N");
                if (i.form == 4 && section != Section::Code) a.op(i.op, 0x1FFu);
            }
            a.label(prefix + std::to_string(body.size())).op(Op::RETI);
        };
        a.func("from_code").enter(16, 8).op(Op::ADDRG, "c").op(Op::JUMPV);
        emit(Section::Code, "c");
        a.end();
        a.func("from_data").enter(16, 8).op(Op::ADDRG, "d").op(Op::JUMPV).end();
        // `g` returns its argument plus 3, so the result of a script call depends on the word the
        // run passed.
        a.func("g").enter(0, 0).op(Op::ADDRF, 0).op(Op::INDIRI4).cnsti(3).op(Op::ADDI).op(Op::RETI).end();
        emit(Section::Data, "d");
        const std::vector<std::uint8_t> bytes = a.bytes();
        Vm code_vm, data_vm;
        TableHost host;
        host.add("N", [](Vm&, std::span<const std::uint32_t> args, std::uint32_t) -> Result<std::uint32_t> {
            // A branch can land behind the ARGI, so N may be called with no arguments; `args[0]`
            // must not be read then.
            return args.empty() ? 0xABCDu : args[0] * 5;
        });
        auto loaded = code_vm.load("c.vso", bytes);
        ASSERT_TRUE(loaded) << loaded.error().text();
        ASSERT_TRUE(data_vm.load("d.vso", bytes));
        code_vm.link(host);
        data_vm.link(host);
        // The step at which a fused slot is cut off has to be the one where the separate
        // instructions stop, so each limit is tried. A body with a backward or self-directed
        // branch may still be running at the last limit, and then the comparison simply ends.
        for (std::uint64_t limit = 1; limit < 120; ++limit) {
            code_vm.step_limit = data_vm.step_limit = limit;
            const auto c = code_vm.execute(host, 0, name_hash("from_code"), Words{3, 0xFFFFFFFFu});
            const auto d = data_vm.execute(host, 0, name_hash("from_data"), Words{3, 0xFFFFFFFFu});
            ASSERT_EQ(text_of(c), text_of(d)) << "round " << round << ", limit " << limit;
            ASSERT_EQ(code_vm.steps, data_vm.steps) << "round " << round << ", limit " << limit;
            // Both stacks alike but for the word where each pushed its own
            // body's address, above the 16 bytes of locals and 8 of arguments.
            const auto stack_of = [](const Vm& vm) {
                // Reads past the stack pointer on purpose. Words already popped stay in memory and
                // later instructions can expose them, as CNSTI1 does, so a fused slot has to leave
                // the same leftovers as its single instructions.
                const auto bytes = vm.memory.read(0x08000000, 256);
                std::vector<std::uint8_t> out(bytes->begin(), bytes->end());
                for (std::size_t k = 24; k < 28 && k < out.size(); ++k) out[k] = 0;
                return out;
            };
            ASSERT_EQ(stack_of(code_vm), stack_of(data_vm)) << "round " << round << ", limit " << limit;
            if (c || c.error().kind != Error::Kind::StepLimit) break;
        }
    }
}

}  // namespace

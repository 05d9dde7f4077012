// The data store's and the run-time library's natives, called as a script
// calls them.
#include <bit>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/fe_calls.hpp"
#include "testing/scoped_env.hpp"
#include "zvk_formats/name_hash.hpp"
#include "zvk_vrell/frontend/front_end.hpp"

namespace {

namespace fe = zvk_vrell::frontend;
namespace vm = zvk_vrell::vm;
using zvk_formats::flow::name_hash;

using zvk_testing::fe_calls::Host;

// Hashes of the test entries. Entries are appended in order of creation, so the tests find them by
// position in the datastore.
constexpr std::uint32_t kA = 0xABCD, kB = 0xB0B0, kC = 0xC0C0;

TEST(DataStoreNatives, CreateEntries) {
    Host h;
    const std::uint32_t out = h.put({0, 0, 0, 0});
    // The arguments are hash, type, count, element size and an address that receives the block's
    // address. Size 0 takes the type's own, 4 for type 2, so three elements need the 12 bytes
    // looked up below.
    EXPECT_EQ(h.ok("DataStore_CreateEntry", {kA, 2, 3, 0, out}), 0u);
    ASSERT_EQ(h.host.datastore.size(), 1u);
    const fe::Entry a = h.host.datastore[0];
    EXPECT_EQ(a.count, 3);
    EXPECT_EQ(a.size, 4);
    EXPECT_EQ(*h.vm.memory.u32(out), a.address);
    EXPECT_NE(h.vm.memory.find(a.address, 12), nullptr);
    // The same hash again keeps the first block and allocates nothing.
    const std::uint32_t next = h.vm.memory.next_alloc();
    EXPECT_EQ(h.ok("DataStore_CreateEntry", {kA, 0, 9, 1}), 0u);
    EXPECT_EQ(h.host.datastore, std::vector<fe::Entry>{a});
    EXPECT_EQ(h.vm.memory.next_alloc(), next);

    // A type above 8 has no default size: a block of one byte.
    h.ok("DataStore_CreateEntry", {kB, 20, 1});
    EXPECT_EQ(h.host.datastore[1].size, 0);
    const std::uint32_t user = h.ok("DataStore_GetUserType", {kB});
    EXPECT_EQ(user, h.host.datastore[1].address);
    EXPECT_NE(h.vm.memory.find(user, 1), nullptr);
    EXPECT_EQ(h.vm.memory.find(user, 2), nullptr);
    // A size of 0 given takes the type's.
    h.ok("DataStore_CreateEntry", {kC, 5, 2, 0x10000});
    // The size passed was 0x10000, whose low 16 bits are 0, so it counts as not given and type 5's
    // size of 2 is used.
    EXPECT_EQ(h.host.datastore[2].size, 2);

    // More than script memory holds fails, and adds no entry.
    EXPECT_EQ(h.error("DataStore_CreateEntry", {0x1234, 9, 0xFFFF, 0xFFFF}),
              "native: DataStore_CreateEntry: no room for 4294836225 bytes");
    EXPECT_EQ(h.host.datastore.size(), 3u);
    // A bad address-out fails after the entry is made.
    EXPECT_EQ(h.error("DataStore_CreateEntry", {0x1235, 0, 1, 1, 0x10}), "access to unmapped memory at 0x00000010 (4 bytes)");
    // The new entry stays although the call failed, which makes four.
    EXPECT_EQ(h.host.datastore.size(), 4u);
}

TEST(DataStoreNatives, ReadAndWriteElements) {
    Host h;
    h.ok("DataStore_CreateEntry", {kA, 2, 3});
    const fe::Entry e = h.host.datastore[0];
    EXPECT_EQ(h.ok("DataStore_SetU16", {kA, 0x12345, 1}), 0u);
    // The element size sets the stride, so index 1 lies 4 bytes in even for a 16-bit write. The
    // value is cut to its low 16 bits, 0x2345.
    EXPECT_EQ(*h.vm.memory.u32(e.address + 4), 0x2345u);
    EXPECT_EQ(h.ok("DataStore_GetU16", {kA, 1}), 0x2345u);
    h.ok("DataStore_SetS16", {kA, 0xFFFF, 2});
    // The signed getters don't extend the sign: 0xFFFF comes back as 65535 here, and 0xFF as 255
    // below.
    EXPECT_EQ(h.ok("DataStore_GetS16", {kA, 2}), 65535u);
    h.ok("DataStore_SetU8", {kA, 0x1FF});
    EXPECT_EQ(h.ok("DataStore_GetS8", {kA}), 255u);
    EXPECT_EQ(h.ok("DataStore_GetU32", {kA}), 0xFFu);
    h.ok("DataStore_SetFP32", {kA, std::bit_cast<std::uint32_t>(2.5f), 1});
    EXPECT_EQ(h.ok("DataStore_GetFP32", {kA, 1}), std::bit_cast<std::uint32_t>(2.5f));
    h.ok("DataStore_SetS32", {kA, 0xFFFFFFF0, 2});
    EXPECT_EQ(h.ok("DataStore_GetS32", {kA, 2}), 0xFFFFFFF0u);
    h.ok("DataStore_SetU32", {kA, 7, 0});
    EXPECT_EQ(h.ok("DataStore_GetU32", {kA, 0}), 7u);

    // Missing entries read 0 and write nothing.
    EXPECT_EQ(h.ok("DataStore_GetU32", {kB}), 0u);
    // Writing to a missing entry isn't an error; the script gets 0 and can't tell the difference.
    EXPECT_EQ(h.ok("DataStore_SetU32", {kB, 5}), 0u);
    EXPECT_EQ(h.ok("DataStore_GetUserType", {kB}), 0u);
    // The index is only bounded by script memory; faults keep their own text.
    EXPECT_EQ(h.error("DataStore_GetU32", {kA, 0x100000}),
              fmt::format("access to unmapped memory at {:#010x} (4 bytes)", e.address + 0x400000));
    // Index 0x100000 times the element size 4 gives the offset 0x400000. The width in the message
    // is the native's own, 2 bytes here against 4 above.
    EXPECT_EQ(h.error("DataStore_SetU16", {kA, 1, 0x100000}),
              fmt::format("access to unmapped memory at {:#010x} (2 bytes)", e.address + 0x400000));

    // A user type copies its element size.
    h.ok("DataStore_CreateEntry", {kC, 9, 2, 3});
    const std::uint32_t from = h.put({1, 2, 3, 4});
    // Index 1 starts at byte 3, and 3 of the 4 source bytes are copied.
    h.ok("DataStore_SetUserType", {kC, from, 1});
    const std::uint32_t at = h.ok("DataStore_GetUserType", {kC, 1});
    EXPECT_EQ(at, h.host.datastore[1].address + 3);
    const auto copied = h.vm.memory.read(at, 3);
    ASSERT_TRUE(copied);
    EXPECT_EQ(std::vector<std::uint8_t>(copied->begin(), copied->end()), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(h.error("DataStore_SetUserType", {kC, 0x10, 0}), "access to unmapped memory at 0x00000010 (3 bytes)");
    h.ok("DataStore_CreateEntry", {kB, 20, 1});
    // With an element size of 0 there is nothing to copy, so the unmapped source 0x10 causes no
    // fault.
    EXPECT_EQ(h.ok("DataStore_SetUserType", {kB, 0x10, 0}), 0u);
}

TEST(DataStoreNatives, LogSetsWhenAsked) {
    Host h;
    zvk_testing::ScopedEnv env;
    // Being set is what turns the log on, even with the value 0. Removing the variable stops it at
    // the next call, so it isn't read once and remembered.
    env.set("ZVK_DS_LOG", "0");
    testing::internal::CaptureStderr();
    h.ok("DataStore_SetU32", {kA, 7, 1});
    // Missing arguments are logged as zeros.
    h.ok("DataStore_SetS8", {});
    // SetUserType adds no line: the expected text has just the two calls before it.
    h.ok("DataStore_SetUserType", {kA, 1, 2});
    env.set("ZVK_DS_LOG", std::nullopt);
    h.ok("DataStore_SetU32", {kA, 7, 1});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "DataStore_SetU32(0x0000abcd, 0x7, 1)\nDataStore_SetS8(0x00000000, 0x0, 0)\n");
}

TEST(DataStore, TheLiveGameAndTextsReadEntries) {
    Host h;
    h.ok("DataStore_CreateEntry", {kA, 1, 1});
    h.ok("DataStore_CreateEntry", {kB, 1, 0});
    h.ok("DataStore_CreateEntry", {kC, 1, 3});
    h.ok("DataStore_SetU16", {kA, 0xBEEF});
    h.ok("DataStore_SetU16", {kC, 0x0102, 2});
    const auto& mem = h.vm.memory;
    EXPECT_EQ(h.host.datastore_u16(mem, kA, 0), 0xBEEF);
    // These readers check the index against the entry's count, unlike the script natives, which
    // are bounded by memory alone.
    EXPECT_EQ(h.host.datastore_u16(mem, kA, 1), std::nullopt);
    EXPECT_EQ(h.host.datastore_u16(mem, kB, 1), std::nullopt);
    EXPECT_EQ(h.host.datastore_u16(mem, kC, 2), 0x0102);
    EXPECT_EQ(h.host.datastore_u16(mem, 0x5, 0), std::nullopt);
    // A count of 0 has a one-byte block: index 0 passes the count but not memory.
    EXPECT_EQ(h.host.datastore_u16(mem, kB, 0), std::nullopt);

    // Four bytes are written over elements 0 and 1 of two bytes each, lowest byte first. Element 2
    // keeps its 0x0102, as the bytes compared further down show.
    h.host.set_datastore_u32(h.vm.memory, kC, 0xCAFEF00D);
    EXPECT_EQ(h.host.datastore_u32(mem, kC), 0xCAFEF00Du);
    h.host.set_datastore_u32(h.vm.memory, 0x5, 1);
    EXPECT_EQ(h.host.datastore_u32(mem, 0x5), std::nullopt);
    // The entry exists, but its one-byte block can't supply four bytes.
    EXPECT_EQ(h.host.datastore_u32(mem, kB), std::nullopt);

    const fe::DataStoreView view(h.host.datastore, h.vm.memory);
    auto c = view.value(kC);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->bytes, (std::vector<std::uint8_t>{0x0D, 0xF0, 0xFE, 0xCA, 0x02, 0x01}));
    EXPECT_EQ(c->type, 1u);
    EXPECT_EQ(c->count, 3);
    EXPECT_EQ(c->size, 2);
    // An entry with a count of 0 gives a value without bytes, while a missing hash gives no value
    // at all.
    EXPECT_EQ(view.value(kB)->bytes.size(), 0u);
    EXPECT_EQ(view.value(0x5), std::nullopt);
    // The entry is added by hand because CreateEntry would give it a mapped block.
    h.host.datastore.push_back({0x6, 2, 0x10, 1, 4});  // unmapped
    EXPECT_EQ(view.value(0x6), std::nullopt);
}

TEST(EngineNatives, RandomNumbers) {
    Host h;
    // These bits are 1/32767 as a float, so a state from 0 to 32767 becomes a number from 0 to 1.
    const float step = std::bit_cast<float>(0x38000100u);
    // The expected states fit (previous * 214013 + 2531011) >> 16 cut to 15 bits, with each result
    // serving as the next state: 41 gives 172, and 172 gives 600.
    for (std::uint32_t state : {41u, 172u, 600u, 1997u, 6559u, 21457u}) {
        EXPECT_EQ(h.ok("rand", {}), std::bit_cast<std::uint32_t>(static_cast<float>(state) * step));
        EXPECT_EQ(h.host.random, state);
    }
    h.ok("srand", {});
    EXPECT_EQ(h.host.random, 0u);
    // From state 0 the same rule gives 38, so the 7 passed to rand has no effect.
    h.ok("rand", {7});
    EXPECT_EQ(h.host.random, 38u);
    // The seed 30091 leads to state 32767, the largest, whose product with the step rounds to
    // exactly 1.0.
    h.ok("srand", {30091});
    EXPECT_EQ(h.ok("rand", {}), std::bit_cast<std::uint32_t>(1.0f));
}

TEST(EngineNatives, NameHashesOfScriptMemory) {
    Host h;
    const std::uint32_t wide = h.put({'A', 0, 'B', 0, 0, 0});
    const std::uint32_t narrow = h.put({'A', 'B', 0});
    const std::uint32_t empty = h.put({0, 0});
    // Python's zlib.crc32(b"A\0B\0", 0xFFFFFFFF) ^ 0xFFFFFFFF: the raw register.
    EXPECT_EQ(h.ok("VRELL_CalcCRCFromWCHAR", {wide}), 0xE1E712DFu);
    const std::vector<std::uint8_t> units = {'A', 0, 'B', 0};
    // The four bytes of the two units without the terminator give the same hash, so the
    // terminating zero unit isn't part of it.
    EXPECT_EQ(zvk_formats::flow::name_hash_seed(units, 0), 0xE1E712DFu);
    // Address 0 is accepted here and hashes to 0, while the CHAR version further down faults on
    // it.
    EXPECT_EQ(h.ok("VRELL_CalcCRCFromWCHAR", {}), 0u);
    EXPECT_EQ(h.ok("VRELL_CalcCRCFromWCHAR", {empty}), 0u);
    // This address is just past the end of the mapped text, so reading the first unit fails.
    EXPECT_EQ(h.error("VRELL_CalcCRCFromWCHAR", {wide + 6}),
              fmt::format("access to unmapped memory at {:#010x} (2 bytes)", wide + 6));

    // "AB" over two touching regions: counted, then refused as one read,
    // as VRELL_CalcCRC refuses the same bytes.
    h.vm.memory.map(0x40000000, {'A', 0});
    h.vm.memory.map(0x40000002, {'B', 0, 0, 0});
    EXPECT_EQ(h.error("VRELL_CalcCRCFromWCHAR", {0x40000000}),
              "access to unmapped memory at 0x40000000 (4 bytes)");
    EXPECT_EQ(h.error("VRELL_CalcCRC", {0x40000000, 4, 0}), "access to unmapped memory at 0x40000000 (4 bytes)");

    EXPECT_EQ(h.ok("VRELL_CalcCRCFromCHAR", {narrow}), name_hash("AB"));
    EXPECT_EQ(h.ok("VRELL_CalcCRCFromCHAR", {empty}), 0u);
    EXPECT_EQ(h.error("VRELL_CalcCRCFromCHAR", {}), "access to unmapped memory at 0x00000000 (1 bytes)");

    // A length of 0 hands the starting value back unchanged.
    EXPECT_EQ(h.ok("VRELL_CalcCRC", {narrow, 0, 0x1234}), 0x1234u);
    EXPECT_EQ(h.ok("VRELL_CalcCRC", {narrow, 2, 0}), name_hash("AB"));
    // A hash can be carried on: starting from the hash of "A" and adding the byte of "B" gives the
    // hash of "AB".
    EXPECT_EQ(h.ok("VRELL_CalcCRC", {narrow + 1, 1, name_hash("A")}), name_hash("AB"));
    EXPECT_EQ(h.error("VRELL_CalcCRC", {narrow, 0x1000000, 0}),
              fmt::format("access to unmapped memory at {:#010x} (16777216 bytes)", narrow));

    // The second argument comes back when the two differ; left out, it reads as 0.
    EXPECT_EQ(h.ok("VRELL_CheckCRC", {5, 7}), 7u);
    EXPECT_EQ(h.ok("VRELL_CheckCRC", {5}), 0u);
}

TEST(EngineNatives, PrintAppendsAMessage) {
    Host h;
    const std::uint32_t format = h.put({'n', '=', '%', 'd', 0});
    h.ok("VRELL_Printf", {format, 0xFFFFFFFE});
    h.ok("VRELL_Printf", {format});
    // %d reads the word as signed, so 0xFFFFFFFE prints as -2, and a missing argument prints as 0.
    EXPECT_EQ(h.host.messages, (std::vector<std::string>{"n=-2", "n=0"}));
    // The fault passes through as the machine's own, without the name.
    EXPECT_EQ(h.error("VRELL_Printf", {}), "access to unmapped memory at 0x00000000 (1 bytes)");
    // The failed print must not leave a partial or empty message behind.
    EXPECT_EQ(h.host.messages.size(), 2u);
}

}  // namespace

// The process-wide stack is built once per process, so every case runs in
// a child process of its own (a death test that exits with the verdict);
// this program itself never builds it, and the cases pass in any order.

#include <cstdio>
#include <cstdlib>
#include <latch>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "testing/test_library.hpp"
#include "zvk_packs/stack.hpp"

namespace zvk_packs {
namespace {

namespace fs = std::filesystem;
using ::testing::Eq;
using ::testing::ExitedWithCode;

// Ends the child with 0 when `ok`, else 1, without running any exit-time code.
[[noreturn]] void verdict(bool ok) {
    // _Exit need not write out buffered streams, so they are flushed first; the parent compares
    // what the child printed.
    std::fflush(nullptr);
    std::_Exit(ok ? 0 : 1);
}

bool is_empty(const Stack& s) {
    return s.packs.empty() && s.findings.empty() && !s.profile_path && s.profile == Profile{};
}

// The exact text expected on stderr, one prefixed line for each finding.
std::string printed(const std::vector<std::string>& findings) {
    std::string out;
    for (const auto& f : findings)
        out += "packs: " + f + "\n";
    return out;
}

class CurrentStack : public ::testing::Test {
protected:
    // ZVK_LIBRARY points into the temporary folder so that the player's real library cannot affect
    // a case. Cases that want the test library set it themselves.
    void SetUp() override {
        lib = zvk_packs_testing::write_test_library(tmp.path());
        env.set("ZVK_PROFILE", std::nullopt);
        env.set("ZVK_LIBRARY", (tmp.path() / "empty-library").string());
    }

    // Members are destroyed in reverse order, so the environment object goes before the folder its
    // values point into.
    zvk_testing::TempDir tmp;
    zvk_packs_testing::TestLibrary lib;
    zvk_testing::ScopedEnv env;
};

// The matcher compares the child's whole stderr, so findings printed twice would fail. The closing
// init call asks for no packs, yet must return the stack already built.
TEST_F(CurrentStack, EightThreadsBuildItOnceAndPrintItsFindingsOnce) {
    env.set("ZVK_PROFILE", lib.profile.string());
    EXPECT_EXIT(
        {
            std::latch start(8);
            const Stack* seen[8] = {};
            std::vector<std::thread> threads;
            for (int k = 0; k < 8; ++k)
                threads.emplace_back([&, k] {
                    // The latch holds the threads until all eight have arrived, so their first
                    // calls overlap as closely as possible.
                    start.arrive_and_wait();
                    // Each thread writes its own slot, and the slots are read after the joins, so
                    // no lock is needed.
                    seen[k] = &current();
                });
            for (auto& t : threads)
                t.join();
            bool same = true;
            for (const Stack* s : seen)
                same = same && s == seen[0];
            verdict(same && seen[0]->packs.size() == 3 && seen[0]->profile_path == lib.profile &&
                    &init(std::nullopt, true) == seen[0]);
        },
        ExitedWithCode(0), Eq(printed(zvk_packs_testing::expected_findings(lib))));
}

// The variable names an absent file: if it won over the argument, the stack would be empty and the
// verdict false.
TEST_F(CurrentStack, ArgumentComesBeforeTheEnvironment) {
    env.set("ZVK_PROFILE", (tmp.path() / "missing.ron").string());
    EXPECT_EXIT(
        {
            const Stack& s = init(lib.profile, false);
            verdict(s.packs.size() == 3 && s.profile_path == lib.profile && &current() == &s);
        },
        ExitedWithCode(0), Eq(printed(zvk_packs_testing::expected_findings(lib))));
}

TEST_F(CurrentStack, LibraryProfileIsTheLastChoice) {
    env.set("ZVK_LIBRARY", tmp.path().string());
    EXPECT_EXIT(
        {
            const Stack& s = current();
            verdict(s.packs.size() == 3 && s.profile_path == tmp.path() / "profile.ron");
        },
        ExitedWithCode(0), Eq(printed(zvk_packs_testing::expected_findings(lib))));
}

// The flag beats both an explicit profile and the variable. A later init without the flag cannot
// bring the packs back.
TEST_F(CurrentStack, NoPacksIsEmptySilentAndFinal) {
    env.set("ZVK_PROFILE", lib.profile.string());
    EXPECT_EXIT(
        {
            const Stack& s = init(lib.profile, true);
            verdict(is_empty(s) && &current() == &s && &init(lib.profile, false) == &s);
        },
        ExitedWithCode(0), Eq(""));
}

// A library without a profile is an ordinary state, so nothing is printed.
TEST_F(CurrentStack, NothingToReadIsEmptyAndSilent) {
    EXPECT_EXIT(verdict(is_empty(current())), ExitedWithCode(0), Eq(""));
}

// A profile that was asked for by name but cannot be read is reported, unlike a library that has
// none. This line carries no "packs: " prefix.
TEST_F(CurrentStack, UnreadableProfileSaysNoPacks) {
    const fs::path missing = tmp.path() / "missing.ron";
    env.set("ZVK_PROFILE", missing.string());
    EXPECT_EXIT(verdict(is_empty(current())), ExitedWithCode(0),
                Eq(missing.string() + ": No such file or directory; no packs\n"));
}

}  // namespace
}  // namespace zvk_packs

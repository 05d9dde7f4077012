/*
 * Drives the memory card natives and the frame-by-frame card machine behind them on a staged
 * script host. A test starts an operation with Memcard_ChangeState, steps it with run or
 * memcard_frame and answers its questions with Memcard_Reply. The script callbacks leave their
 * lines among the host's messages, which calls() hands over and clears, so each comparison sees
 * what came since the last one. A state line ends with the result and the operation, both in hex.
 * run gives the frames used, or -1 when its limit comes first, as with a question still open.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "testing/memcard_stage.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_formats/name_hash.hpp"

namespace {

using zvk_testing::memcard_stage::CardStage;
using Lines = std::vector<std::string>;
namespace mc = zvk_vrell::memcard;


// The test and the host share this card, so a test can limit its space or damage its image between
// operations.
std::shared_ptr<mc::MemoryCard> memory_card(CardStage& s) {
    auto card = std::make_shared<mc::MemoryCard>();
    s.host.memory_card.card = card;
    return card;
}

// The state callback's lines among `lines`.
Lines reports(const Lines& lines) {
    Lines out;
    for (const std::string& l : lines)
        if (l.starts_with("state ")) out.push_back(l);
    return out;
}

TEST(Memcard, SavingPacksWritesAndReportsWithOneLogLinePerState) {
    CardStage s;
    auto card = memory_card(s);
    s.start();
    s.fill(3);
    s.native("Memcard_ChangeState", {7});
    // 3 * 7 - 1 = 20, the 0x14 of the first log line below.
    EXPECT_EQ(s.host.memory_card.state, 20u);
    zvk_testing::ScopedEnv env;
    env.set("ZVK_MC_LOG", "1");
    testing::internal::CaptureStderr();
    const int frames = s.run();
    // One frame beyond the report is captured too: 103 frames in all give four log lines, however
    // long the countdown stays in its state.
    s.host.memcard_frame(s.vm);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(frames, 1 + 1 + 1 + 97 + 1 + 1);  // pack, write, notice, countdown, done, report
    EXPECT_EQ(log,
              "memcard: state 0x14 (result 0, sub 0)\n"
              "memcard: state 0x15 (result 0, sub 0)\n"
              "memcard: state 0x16 (result 0, sub 5)\n"
              "memcard: state 0x1 (result 0, sub 5)\n");
    const Lines calls = s.calls();
    EXPECT_EQ(calls, (Lines{"msg 30000000 ffffffff ffffffff ffffffff 0 0 0 0", "state 30000000 0 7"}));
    ASSERT_TRUE(card->image);
    // The card gets the host's image byte for byte, and its first header word must agree with the
    // checksum computed afresh.
    EXPECT_EQ(*card->image, s.host.memory_card.image);
    EXPECT_EQ(mc::header_word(*card->image, 0), mc::checksum(*card->image));

    // 16 is past the last operation, so the state stays 1. Operation 3 is then called off by 0
    // before a frame can run it.
    s.native("Memcard_ChangeState", {16});
    EXPECT_EQ(s.host.memory_card.state, 1u);
    s.native("Memcard_ChangeState", {3});
    s.native("Memcard_ChangeState", {0});
    EXPECT_EQ(s.host.memory_card.state, 1u);
    // No question is open, so the 2 is refused and the stored reply stays 0.
    EXPECT_EQ(s.native("Memcard_Reply", {2}), 0u);
    EXPECT_EQ(s.host.memory_card.reply, 0u);
}

TEST(Memcard, LoadingFromAnEmptyCardReportsNoSave) {
    // Operations 4 and 5 both end with result a here. The filter leaves out any other messages on
    // the way.
    for (std::uint32_t k : {4u, 5u}) {
        CardStage s;
        s.start();
        s.native("Memcard_ChangeState", {k});
        EXPECT_GT(s.run(), 0);
        EXPECT_EQ(reports(s.calls()), (Lines{fmt::format("state 30000000 a {:x}", k)}));
    }
}

TEST(Memcard, TooLittleSpaceAsksUntilThePlayerGivesUp) {
    CardStage s;
    auto card = memory_card(s);
    card->free_space = 10;
    s.start();
    s.native("Memcard_ChangeState", {1});
    // A reference, not a copy, so the checks below follow the live state from frame to frame.
    const mc::MemCard& m = s.host.memory_card;
    for (int i = 0; i < 3; ++i) {
        // Checked before each frame, so the question may open in the third one and no sooner.
        EXPECT_FALSE(m.waiting);
        s.host.memcard_frame(s.vm);  // start, no room, question
    }
    EXPECT_TRUE(m.waiting);
    EXPECT_EQ(s.calls(), (Lines{"msg 30000000 4 1 2 ffffffff ffffffff 0 2"}));
    // A frame with the question open neither closes it nor asks again; the next comparison would
    // show a second line.
    s.host.memcard_frame(s.vm);
    EXPECT_TRUE(m.waiting);
    // Reply 0 tries again and meets the same lack of space; reply 1, further down, gives up with
    // result 14. A second reply to the same question is turned away with 0.
    EXPECT_EQ(s.native("Memcard_Reply", {0}), 1u);
    EXPECT_FALSE(m.waiting);
    EXPECT_EQ(s.native("Memcard_Reply", {1}), 0u);
    for (int i = 0; i < 3; ++i) s.host.memcard_frame(s.vm);  // check again, no room, question
    EXPECT_EQ(s.calls(), (Lines{"msg 30000000 4 1 2 ffffffff ffffffff 0 2"}));
    EXPECT_TRUE(m.waiting);
    EXPECT_EQ(s.native("Memcard_Reply", {1}), 1u);
    EXPECT_GT(s.run(), 0);
    EXPECT_EQ(s.calls(), (Lines{"state 30000000 14 1"}));
    EXPECT_FALSE(m.waiting);

    // With room: a save is there or not.
    card->free_space.reset();
    // The order matters, as the image put on the card stays there. Four zero bytes are enough for
    // result 0, so operation 1 looks for a save without judging its contents.
    for (const bool saved : {false, true}) {
        if (saved) card->image.emplace(4, 0);
        s.native("Memcard_ChangeState", {1});
        EXPECT_GT(s.run(), 0);
        EXPECT_EQ(s.calls(), (Lines{saved ? "state 30000000 0 1" : "state 30000000 a 1"}));
    }
}

TEST(Memcard, RepliesFromInsideTheCallbackAreTakenOnlyByTheEarlyQuestions) {
    CardStage s;
    s.start();
    s.set_reply(0);  // answer 3
    s.native("Memcard_ChangeState", {8});
    // The run finishes without a Reply from the test: the one given inside the callback has
    // answered the question.
    EXPECT_GT(s.run(), 0);
    EXPECT_EQ(s.calls(), (Lines{"msg 30000000 a f 10 ffffffff ffffffff 1 2", "state 30000000 1 8"}));
    EXPECT_FALSE(s.host.memory_card.waiting);
    // The bad-save question of a delete waits past its callback's reply.
    s.native("Memcard_ChangeState", {3});
    // Five frames end with the question still open, although the callback replied during them.
    EXPECT_EQ(s.run(5), -1);
    EXPECT_TRUE(s.host.memory_card.waiting);
    EXPECT_EQ(s.native("Memcard_Reply", {1}), 1u);  // answer 4: delete
    // Nothing to delete: the retry question, then giving up.
    EXPECT_EQ(s.run(5), -1);
    EXPECT_EQ(s.calls(), (Lines{"msg 30000000 11 ffffffff ffffffff 0 2 0 0",
                                "msg 30000000 2 ffffffff ffffffff 0 2 0 0"}));
    EXPECT_EQ(s.native("Memcard_Reply", {1}), 1u);
    EXPECT_GT(s.run(), 0);
    EXPECT_EQ(s.calls(), (Lines{"state 30000000 1 3"}));
}

TEST(Memcard, AnAskGoesToItsAwaitStateAfterItsQuestionsCallback) {
    CardStage s;
    s.start();
    // The message callback is the state callback, which starts operation 10.
    s.native("Memcard_RegisterMessageCB", {zvk_vrell::layer::handle(s.object), zvk_testing::fe_stage::key("state")});
    s.set_next(10);
    s.native("Memcard_ChangeState", {8});
    s.host.memcard_frame(s.vm);
    // The state function prints the question's first two arguments, a and f, where a report would
    // have its result and operation.
    EXPECT_EQ(s.calls(), Lines{"state 30000000 a f"});
    // Operation 8 starts at 3 * 8 - 1 = 23 and waits in 24. The callback set 29 for operation 10,
    // so the machine must write its own next state after the call, or the question would be lost.
    EXPECT_EQ(s.host.memory_card.state, 24u);
    EXPECT_TRUE(s.host.memory_card.waiting);
}

TEST(Memcard, AFailingCallbackIsNotedAndTheMachineGoesOn) {
    CardStage s;
    s.start();
    // No function has this hash, so the call fails when the question is asked, not when the
    // callback is registered.
    s.native("Memcard_RegisterMessageCB", {zvk_vrell::layer::handle(s.object), 0x0BADF00D});
    s.native("Memcard_ChangeState", {9});
    const std::size_t before = s.host.messages.size();
    s.host.memcard_frame(s.vm);
    ASSERT_EQ(s.host.messages.size(), before + 1);
    EXPECT_EQ(s.host.messages.back(), "memcard callback 0badf00d: no function with hash 0x0badf00d");
    // The question stays open although its callback failed, so a reply can still move the
    // operation on.
    EXPECT_TRUE(s.host.memory_card.waiting);
    EXPECT_EQ(s.native("Memcard_Reply", {1}), 1u);
    EXPECT_GT(s.run(), 0);
    EXPECT_EQ(s.host.messages.back(), "state 30000000 1 9");
    // A value that is no object's handle clears the callback: nothing is called.
    s.native("Memcard_RegisterStateCB", {0x30000000, zvk_testing::fe_stage::key("state")});
    // Drops the lines of operation 9, so the check for emptiness covers operation 2 alone.
    s.calls();
    s.native("Memcard_ChangeState", {2});
    EXPECT_GT(s.run(), 0);
    EXPECT_TRUE(s.calls().empty());
}

TEST(Memcard, SavedValuesComeBackFromTheCard) {
    CardStage s;
    auto card = memory_card(s);
    s.start();
    // The current slot is set before saving because it decides which slot gets packed: slot 1 can
    // be activated below, slot 2 can't.
    s.set_u32(mc::kCurrentSlot, 1);
    s.fill(3);
    const auto saved = s.snapshot();
    s.native("Memcard_ChangeState", {7});
    EXPECT_GT(s.run(), 0);
    s.fill(90);
    // Without this check the comparison at the end could pass with nothing restored.
    ASSERT_NE(s.snapshot(), saved);
    s.native("Memcard_ChangeState", {5});
    EXPECT_GT(s.run(), 0);
    EXPECT_EQ(reports(s.calls()).back(), "state 30000000 0 5");
    EXPECT_EQ(s.native("Memcard_ActivateSlot", {1}), 0u);
    EXPECT_EQ(s.snapshot(), saved);
    EXPECT_EQ(s.native("Memcard_ActivateSlot", {2}), 1u);  // never packed
    // The current slot moves to 2 even though the activation answered 1.
    EXPECT_EQ(s.u32(mc::kCurrentSlot), 2u);
}

TEST(Memcard, ABadSaveIsRefusedAndDeletedOnlyByOperationFour) {
    for (std::uint32_t k : {5u, 4u}) {
        CardStage s;
        auto card = memory_card(s);
        s.start();
        s.fill(3);
        s.native("Memcard_ChangeState", {7});
        // After a good save, one flipped bit in the card's image is enough for the load to refuse
        // it.
        EXPECT_GT(s.run(), 0);
        (*card->image)[40] ^= 1;
        s.calls();
        s.native("Memcard_ChangeState", {k});
        EXPECT_EQ(s.run(5), -1);
        EXPECT_EQ(s.calls(), (Lines{"msg 30000000 11 ffffffff ffffffff 0 2 0 0"}));
        EXPECT_EQ(s.native("Memcard_Reply", {1}), 1u);
        EXPECT_GT(s.run(), 0);
        EXPECT_EQ(s.calls(), (Lines{fmt::format("state 30000000 e {:x}", k)}));
        // Reply 1 and result e are the same for both operations; the card tells them apart, since
        // 5 keeps the bad image and 4 removes it.
        EXPECT_EQ(card->image.has_value(), k == 5);
    }
}

TEST(Memcard, ASaveCrossesHostsThroughTheFolderCard) {
    zvk_testing::TempDir dir;
    zvk_testing::ScopedEnv env;
    // With USERPROFILE gone and HOME in the temporary folder, the card's folder is made there and
    // not in the real user's documents.
    env.set("USERPROFILE", std::nullopt);
    env.set("HOME", dir.path().string());
    std::vector<std::vector<std::uint8_t>> saved;
    {
        CardStage a;
        a.host.memory_card.card = std::make_shared<mc::DirCard>(*mc::DirCard::documents("T"));
        a.start();
        a.set_u32(mc::kCurrentSlot, 3);
        a.fill(11);
        saved = a.snapshot();
        a.native("Memcard_ChangeState", {6});
        EXPECT_GT(a.run(), 0);
        EXPECT_EQ(reports(a.calls()), (Lines{"state 30000000 0 6"}));
    }
    // The first host is gone by now, so the folder is all the two have in common.
    CardStage b;
    b.host.memory_card.card = std::make_shared<mc::DirCard>(*mc::DirCard::documents("T"));
    b.start();
    b.native("Memcard_ChangeState", {5});
    EXPECT_GT(b.run(), 0);
    EXPECT_EQ(reports(b.calls()), (Lines{"state 30000000 0 5"}));
    // The current slot is already 3 after the load, before ActivateSlot puts the values back.
    EXPECT_EQ(b.u32(mc::kCurrentSlot), 3u);
    EXPECT_EQ(b.native("Memcard_ActivateSlot", {3}), 0u);
    EXPECT_EQ(b.snapshot(), saved);
}

TEST(Memcard, AMissingEntryMakesSummaryOnlySaves) {
    CardStage s(0x642C41E9);
    s.start();
    EXPECT_EQ(mc::header_word(s.host.memory_card.image, 12), 0u);
    EXPECT_EQ(s.host.memory_card.image.size(), 20u + 4 * 8);
    EXPECT_EQ(s.host.messages.back(), "memcard: entry 642c41e9 missing, saves hold summaries only");
    s.native("Memcard_EnableMemoryCards", {0});
    // The low byte of 0x101 is 1, so this enables again. The image isn't empty, so it isn't
    // rebuilt and the message isn't repeated.
    s.native("Memcard_EnableMemoryCards", {0x101});
    EXPECT_EQ(s.host.messages.back(), "memcard: entry 642c41e9 missing, saves hold summaries only");
    EXPECT_EQ(s.calls().size(), 1u);  // once, at the first enable
}

}  // namespace

namespace {

TEST(Memcard, TheSaveNameKeepsTheLowByteOfEachUnit) {
    CardStage s;
    s.native("Memcard_SetSaveGameName", {100});  // no strings store: nothing
    EXPECT_EQ(s.host.memory_card.save_name, "");
    zvk_formats::sts::Sts table;
    table.table = 3;
    table.entries = {{{'S', 0x0141, 'v', 0x263A}, {}, 100}};
    const std::vector<zvk_formats::sts::SdxEntry> index = {{100, 3, 0, 0}};
    s.host.strings = zvk_vrell::text::Strings::create(index, std::move(table));
    s.native("Memcard_SetSaveGameName", {101});  // unknown id: nothing
    EXPECT_EQ(s.host.memory_card.save_name, "");
    s.native("Memcard_SetSaveGameName", {100});
    // 0x0141 loses its high byte and becomes 0x41, and 0x263A becomes 0x3A.
    EXPECT_EQ(s.host.memory_card.save_name, std::string("S\x41v\x3A"));
    EXPECT_EQ(s.host.strings->slots()[0].holders, 0u);  // released again
}

}  // namespace

namespace {

TEST(Memcard, AReportThatStartsTheNextOperationKeepsIt) {
    CardStage s;
    s.start();
    s.set_next(2);
    s.native("Memcard_ChangeState", {12});
    for (int i = 0; i < 3; ++i) s.host.memcard_frame(s.vm);  // start, work, report
    // The report's callback started operation 2, which is state 3 * 2 - 1 = 5. The machine must
    // not write its idle state 1 after that call, or the new operation would vanish.
    EXPECT_EQ(s.host.memory_card.state, 5u);
    EXPECT_GT(s.run(), 0);
    EXPECT_EQ(s.calls(), (Lines{"state 30000000 a c", "state 30000000 0 2"}));
}

}  // namespace

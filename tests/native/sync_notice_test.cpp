// The sync notice between a synchronising program and a running Tavrin: what
// Tavrin replies and does for each message, what the notifier sends for each
// of its codes and what it returns.
#include <gtest/gtest.h>

#include "common/sync_notice.h"

using namespace tavrin;

namespace {

BusyState busy(bool outlook, bool google, bool download) {
    BusyState b;
    b.outlookSync = outlook;
    b.googleSync = google;
    b.subscriptionDownload = download;
    return b;
}

TEST(SyncNotice, TavrinsAnswerToEachMessage) {
    struct Case {
        uintptr_t wParam;
        SyncNoticeStep step;
        intptr_t reply;
    } cases[] = {
        {0, SyncNoticeStep::None, 5684},      {5, SyncNoticeStep::CloseEditors, 1},
        {1, SyncNoticeStep::SetFlag, 1},      {2, SyncNoticeStep::Reload, 1},
        {3, SyncNoticeStep::ClearFlag, 1},    {6, SyncNoticeStep::None, 1},
        {4, SyncNoticeStep::None, 1},         {7, SyncNoticeStep::None, 1},
        {0xFFFFFFFFu, SyncNoticeStep::None, 1},
    };
    for (const Case& c : cases) {
        SyncNoticeAnswer a = answerSyncNotice(c.wParam, BusyState{});
        EXPECT_EQ(a.step, c.step) << c.wParam;
        EXPECT_EQ(a.reply, c.reply) << c.wParam;
    }
}

TEST(SyncNotice, NoSyncMayStartWhileAnythingOwnsTheCalendar) {
    const BusyState owners[] = {busy(true, false, false), busy(false, true, false),
                                busy(false, false, true), busy(true, true, true)};
    for (const BusyState& b : owners) {
        SyncNoticeAnswer a = answerSyncNotice(5, b);
        EXPECT_EQ(a.reply, 0);
        EXPECT_EQ(a.step, SyncNoticeStep::None) << "editors stay open when refused";
        // The other messages do not depend on who is busy: an end notice
        // always clears the flag, a ping always answers.
        EXPECT_EQ(answerSyncNotice(0, b).reply, 5684);
        EXPECT_EQ(answerSyncNotice(3, b).step, SyncNoticeStep::ClearFlag);
        EXPECT_EQ(answerSyncNotice(2, b).step, SyncNoticeStep::Reload);
    }
}

TEST(SyncNotice, NotifierCodesAndResults) {
    struct Case {
        int32_t code;
        std::optional<uint32_t> sent;
        intptr_t tavrinReply;
        int32_t result;
    } cases[] = {
        {0, 5u, 0, 0},  {0, 5u, 1, 1},  {1, 1u, 1, 1},  {1, 1u, 0, 0},
        {2, 2u, 0, 1},  {2, 2u, 1, 1},  {3, 3u, 1, 1},  {4, 6u, 1, 1},
        {5, std::nullopt, 1, 1},       {7, std::nullopt, 1, 1},
        {-1, std::nullopt, 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(notifierMessage(c.code), c.sent) << c.code;
        EXPECT_EQ(notifierResult(c.code, c.tavrinReply), c.result) << c.code;
    }
}

TEST(SyncNotice, OnlyAWatchedPeerThatVanishedDuringASyncClearsTheFlag) {
    EXPECT_TRUE(syncPeerLost(true, true, true));
    EXPECT_FALSE(syncPeerLost(true, true, false));   // still working
    EXPECT_FALSE(syncPeerLost(true, false, true));   // a sender we cannot watch
    EXPECT_FALSE(syncPeerLost(false, true, true));   // no sync flagged
}

}  // namespace

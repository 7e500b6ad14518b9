/*
 * Pure decision functions for the sync notice protocol. answerSyncNotice maps an incoming wParam
 * and the busy state to a step and a reply, notifierMessage and notifierResult give the notifier's
 * side of the exchange, and syncPeerLost decides whether a peer vanished. No state is kept here;
 * the callers carry out the steps.
 */
#include "common/sync_notice.h"

namespace tavrin {

SyncNoticeAnswer answerSyncNotice(uintptr_t wParam, const BusyState& busy) {
    switch (wParam) {
    // The ping is answered with the message number itself, so a sender can tell that Tavrin
    // received it.
    case sync_notice::kPing: return {SyncNoticeStep::None, intptr_t(kSyncNoticeMessage)};
    case sync_notice::kMayStart:
        // If any of the three owners is active, the answer is a refusal (reply 0) and no editors
        // are closed.
        if (busy.outlookSync || busy.googleSync || busy.subscriptionDownload)
            return {SyncNoticeStep::None, 0};
        return {SyncNoticeStep::CloseEditors, 1};
    case sync_notice::kStarted: return {SyncNoticeStep::SetFlag, 1};
    case sync_notice::kSucceeded: return {SyncNoticeStep::Reload, 1};
    case sync_notice::kFailed: return {SyncNoticeStep::ClearFlag, 1};
    // Unknown values, including kReserved (6), get reply 1 and no step.
    default: return {SyncNoticeStep::None, 1};
    }
}

std::optional<uint32_t> notifierMessage(int32_t code) {
    switch (code) {
    case 0: return sync_notice::kMayStart;
    case 1: return sync_notice::kStarted;
    case 2: return sync_notice::kSucceeded;
    case 3: return sync_notice::kFailed;
    case 4: return sync_notice::kReserved;
    default: return std::nullopt;
    }
}

int32_t notifierResult(int32_t code, intptr_t reply) {
    // For example, code 0 with a refusal reply of 0 returns 0; codes 2 to 4 return 1 whatever the
    // reply.
    if (code == 0 || code == 1) return int32_t(reply);
    return 1;
}

bool syncPeerLost(bool syncFlag, bool peerWatched, bool peerGone) {
    return syncFlag && peerWatched && peerGone;
}

}  // namespace tavrin

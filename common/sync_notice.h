// The sync notice: how a synchronising program (the Outlook add-in, through
// tvnotif.dll) tells a running Tavrin that a sync starts and how it ended.
// One private window message, sent to Tavrin's main window; wParam carries
// the step, lParam a caller value Tavrin ignores.
#pragma once

#include <cstdint>
#include <optional>

#include "common/env.h"

namespace tavrin {

constexpr uint32_t kSyncNoticeMessage = 5684;
// A named mutex the notifier's caller holds while its sync runs; Tavrin
// opens it at "the sync starts" and finds it abandoned when the caller died.
constexpr char kSyncPeerMarkerName[] = "TavrinSyncPeerMarker";

// wParam values of the message.
namespace sync_notice {
constexpr uint32_t kPing = 0;       // reply 5684: "I am Tavrin and alive"
constexpr uint32_t kStarted = 1;    // the sync starts now
constexpr uint32_t kSucceeded = 2;  // reload the calendar
constexpr uint32_t kFailed = 3;     // the file was restored; nothing to reload
constexpr uint32_t kMayStart = 5;   // 0 = no, 1 = yes (after the editors closed)
constexpr uint32_t kReserved = 6;
}  // namespace sync_notice

// What Tavrin does with one message.
enum class SyncNoticeStep {
    None,          // reply only
    CloseEditors,  // close open editors, then reply
    SetFlag,       // the sync owns the calendar from now on
    Reload,        // clear the flag and reload; the reply is the reload's outcome
    ClearFlag,     // clear the flag, keep the data in memory
};

struct SyncNoticeAnswer {
    SyncNoticeStep step = SyncNoticeStep::None;
    intptr_t reply = 1;   // for Reload: 1 when the reload succeeded, 0 when it failed
};

// Tavrin's answer to wParam. "May a sync start" is no while anything owns the
// calendar: an Outlook sync, a Google sync or a subscription download.
SyncNoticeAnswer answerSyncNotice(uintptr_t wParam, const BusyState& busy);

// The notifier's side: the wParam a notifier code sends after a successful
// ping (0 → 5, 1 → 1, 2 → 2, 3 → 3, 4 → 6), nothing for other codes.
std::optional<uint32_t> notifierMessage(int32_t code);
// What HS_Notify returns for the code once Tavrin answered the ping with
// `reply` to the code's message: codes 0 and 1 pass the reply on, the others
// answer 1.
int32_t notifierResult(int32_t code, intptr_t reply);

// A sync peer that set the flag and then vanished. peerWatched: Tavrin holds
// the peer's marker (taken when the sync started); peerGone: the marker was
// abandoned or released without an end notice.
bool syncPeerLost(bool syncFlag, bool peerWatched, bool peerGone);

}  // namespace tavrin

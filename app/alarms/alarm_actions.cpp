/*
 * Keeps the process-wide hooks behind the alarm actions: an installable sound that falls back to
 * the platform's, and the e-mail reminder sender. Both sit in function-local statics, so they
 * exist on first use.
 */
#include "alarm_actions.h"

namespace tavrin {

namespace {

ReminderMailer& mailer() {
    static ReminderMailer m;
    return m;
}

AlarmSound*& installedSound() {
    static AlarmSound* s = nullptr;
    return s;
}

}  // namespace

AlarmSound& platformAlarmSound();   // alarm_actions_win.cpp / alarm_actions_posix.cpp

AlarmSound& alarmSound() {
    AlarmSound* s = installedSound();
    return s ? *s : platformAlarmSound();
}

void setAlarmSound(AlarmSound* sound) { installedSound() = sound; }

void setReminderMailer(ReminderMailer m) { mailer() = std::move(m); }

ReminderMailResult sendReminderEmail(void* window, const EventTable& table, int32_t eventIndex) {
    if (!mailer()) return ReminderMailResult::Unavailable;
    // A bad index fails here, so the installed sender only ever sees indexes inside the table.
    if (eventIndex < 0 || eventIndex >= table.count()) return ReminderMailResult::Failed;
    return mailer()(window, table, eventIndex);
}

}  // namespace tavrin

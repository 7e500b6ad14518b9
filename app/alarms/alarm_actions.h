// What a claimed alarm item does besides showing: play its sound, start its
// task program, send its e-mail reminder. The platform parts sit behind this
// seam so that the window's fill can be tested and the real ones swapped in:
// AlarmSound (the Windows build plays through PlaySound), runTaskProgram (a
// program by its full path with CreateProcess), and the e-mail reminder's
// call point, which the e-mail engine fills in with setReminderMailer().
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "alarm_window_rules.h"
#include "common/event_table.h"

namespace tavrin {

class AlarmSound {
public:
    virtual ~AlarmSound() = default;
    // Plays the file; loop = asynchronously and repeating until stop(),
    // otherwise returns when the sound has ended. False when it did not play.
    virtual bool play(const std::string& file, bool loop) = 0;
    virtual void stop() = 0;
};
// The process-wide sound (the platform's by default); tests replace it.
AlarmSound& alarmSound();
void setAlarmSound(AlarmSound* sound);   // null: the platform's again

// The e-mail reminder of the event at eventIndex, composed and sent; the
// caller stores the sent date on Sent. `window` is the alarm window (the
// parent of any message the sending shows).
using ReminderMailer =
    std::function<ReminderMailResult(void* window, const EventTable& table, int32_t eventIndex)>;
// Installs the e-mail engine's sender (empty: none).
void setReminderMailer(ReminderMailer mailer);
// Unavailable while no sender is installed.
ReminderMailResult sendReminderEmail(void* window, const EventTable& table, int32_t eventIndex);

// Starts the task program of an alarm (or the Event dialog's Test button with
// reportErrors). Only a program named by its full path is started, by that
// path (never searched in the current folder or PATH); with
// startup/usecreateprocess 0 a document by its full path or an internet
// address opens through the shell. Failures are reported only with
// reportErrors. Windows build only; elsewhere it starts nothing.
bool runTaskProgram(const std::string& commandLine, bool reportErrors);

}  // namespace tavrin

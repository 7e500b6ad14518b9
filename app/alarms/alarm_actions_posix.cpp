// The native build has no sound device and starts no programs: the alarm
// window exists only in the Windows build, and tests install their own sound.
#include "alarm_actions.h"

namespace tavrin {

namespace {
class SilentSound : public AlarmSound {
public:
    bool play(const std::string&, bool) override { return false; }
    void stop() override {}
};
}  // namespace

AlarmSound& platformAlarmSound() {
    static SilentSound sound;
    return sound;
}

bool runTaskProgram(const std::string&, bool) { return false; }

}  // namespace tavrin

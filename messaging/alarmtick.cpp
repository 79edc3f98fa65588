/*
 * Advances the alarm tick's counter and flags and answers which steps this tick runs; with alarms
 * off the state is left as it was.
 */
#include "alarmtick.h"

namespace flotar {

AlarmTickSteps NextAlarmTick(AlarmTickState &state, bool alarmsOn, bool devicesLoaded)
{
    AlarmTickSteps steps;
    if (!alarmsOn)
        return steps;
    ++state.TickCount;
    steps.checkAlarms = state.TickCount > 1;
    if (state.FirstTick && devicesLoaded) {
        steps.startMessages = true;
        state.FirstTick = false;
        state.TickCount = 0;
    }
    steps.alert = state.NewAlarm;
    state.NewAlarm = false;
    return steps;
}

} // namespace flotar

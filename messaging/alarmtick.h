#pragma once
// The alarm window's 5000 ms tick as a state and a step. While alarms are
// on, the alarm query runs from the second tick on; the first tick that
// finds the device list loaded starts the messages window's first refresh
// and builds the alarm rules, and the tick after it skips the query once; a
// new row in the alarm list brings the program to the front with the sound
// and the window. With alarms off a tick does nothing and changes nothing.
namespace flotar {

struct AlarmTickState
{
    // The next tick with the device list loaded starts the messages and
    // builds the rules; set again by the device-settings save.
    bool FirstTick = true;
    // A writer added a row since the last alert.
    bool NewAlarm = false;
    int TickCount = 0;
};

struct AlarmTickSteps
{
    bool checkAlarms = false;   // the main window's alarm query
    bool startMessages = false; // the messages window's first refresh, then the rules
    bool alert = false;         // front, sound, window
};

// Advances state by one tick and answers what the tick does, in the order
// of the fields. Nothing the steps start adds a row before the tick ends
// (the queries complete later), so the alert is decided here as well.
AlarmTickSteps NextAlarmTick(AlarmTickState &state, bool alarmsOn, bool devicesLoaded);

} // namespace flotar

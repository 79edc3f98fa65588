#pragma once
// "Flotar.ini" has one owner: the object SettingsFile() answers. The main
// window's settings, every form storage and the login's remembered values
// write into this one object and save it whole, so no writer can put back an
// older copy of keys another writer has just written.
//
// The object reads the file of the program folder on first use (and again
// when the program folder has changed, which only tests do). Main thread only.
#include "inifile.h"

namespace flotar {

IniFile &SettingsFile();
// Writes the object to disk; a failure goes to the debug log and answers false.
bool SaveSettingsFile();

} // namespace flotar

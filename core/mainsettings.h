#pragma once
// The main window's settings page, kept in "Flotar.ini" by the main window's
// form storage: the staleness threshold and the server's outside and local
// addresses. Their rules hold what the page and the file take; a stored value
// they refuse does not come back (the built-in value stays, and the user is
// told).
#include "fieldrule.h"

namespace flotar {

// The threshold's built-in value, minutes.
constexpr double kDefaultStaleMinutes = 5.0;

namespace rules {

// "Čas mirovanja": 1 to 1440 minutes (a day). It counts in whole minutes,
// the fraction dropped: below 1 every device would stand.
const FieldRule &StaleMinutes();
// "Zunaji IP naslov": compared with the user's server host (text 100).
const FieldRule &WanAddress();
// "Lokalni IP naslov": the host used in its place.
const FieldRule &LocalAddress();

} // namespace rules

} // namespace flotar

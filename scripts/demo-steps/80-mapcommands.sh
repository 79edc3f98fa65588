# The map window's commands. The map-type button "map" in the middle of the
# map's bar at (944, 123) opens its menu, "google" (980, 136) its submenu,
# "satellite" (1115, 155) builds the page anew (offline: dark sea, green
# land); the wheel steps out to the coast, then the context menu of the
# position under the mouse opens over the map at (900, 450). An alarm window
# that came up meanwhile is put away first (its hide button as in the alarm
# step): while a tool window is shown the map leaves the mouse alone.
hide_window Alarm
click 944 123
sleep 1
xdotool mousemove 980 136
sleep 1
click 1115 155
sleep 6
hide_window Alarm
wheel 900 450 5
sleep 5
hide_window Alarm
xdotool mousemove 905 455 sleep 0.5 mousemove 900 450 click 3
sleep 1
shot screenshot-mapcommands
xdotool key Escape
sleep 1

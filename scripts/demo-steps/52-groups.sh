# The device groups, on the map page with the states on and the track the
# track step showed off (their toggles at (133, 61) and (384, 61)): the group
# button "brez" at the foot of the left menu strip opens the group menu at
# the mouse, and Down Down Return chooses its second item, the demo user's
# group "Tovorna" (1001, 1002, 1003): the map and the device list show only
# those. Then the group editor ("urej. filtrov" on the settings page; it
# opens at the screen's top left) with the line of "Tovorna" clicked; its
# hide button puts it away, and the menu's first item "brez" shows every
# device again. The alarm window, which a new terminal message brings up at
# any time, is put away before each picture.
hide_window Alarm
click 45 103
sleep 2
click 133 61
click 384 61
sleep 2
click 66 771
sleep 1
xdotool key Down Down Return
sleep 6
hide_window Alarm
shot screenshot-group-map
click 45 74
sleep 2
hide_window Alarm
shot screenshot-group-devices
hide_window Alarm
click 45 161
sleep 1
click 362 176
sleep 2
hide_window Alarm
raise_window "skupine za filtriranje"
click 60 61
sleep 1
shot screenshot-group-editor
hide_window "skupine za filtriranje"
hide_window Alarm
click 45 103
sleep 1
click 66 771
sleep 1
xdotool key Down Return
sleep 3

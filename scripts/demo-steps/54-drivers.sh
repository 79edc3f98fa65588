# The driver list: "seznam voznikov" on the settings page loads the drivers
# of the demo user's driver groups and shows the window (at the screen's top
# left); a click on the second driver puts its values into the edits below
# the list. Its hide button puts it away. The alarm window, when a new
# message has brought it up, is put away first.
hide_window Alarm
click 45 161
sleep 1
click 518 176
sleep 3
hide_window Alarm
raise_window "seznam voznikov"
click 100 82
sleep 1
shot screenshot-drivers
hide_window "seznam voznikov"

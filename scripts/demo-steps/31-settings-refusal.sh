# Values the device settings cannot hold, on the page "dogodki/alarmiranje"
# (tab at (850, 118)) of the settings of the vehicle chosen before: an "Ω"
# typed into the notice phone (600, 179) is refused where it is typed, with
# the reason beside the field; an e-mail (the next field) and "abc" in the geofence
# diameter (790, 503), then "potrdi" at (1021, 626): the message names the
# field, and after it the window is still open with every edit; Escape then
# closes it unchanged.
click 45 74
sleep 2
click 200 63
sleep 2
settings_win=$(find_window "device settings")
click 850 118
sleep 1
click 600 179
xdotool type --delay 120 "041Ω"
sleep 0.5
shot screenshot-device-settings-refused-character
xdotool key Tab
xdotool type --delay 60 "servis@podjetje.si"
click 790 503
xdotool key ctrl+a
xdotool type --delay 80 "abc"
click 1021 626
sleep 1.5
shot screenshot-device-settings-refused
xdotool key Return
sleep 1
shot screenshot-device-settings-kept
if [ -n "$settings_win" ]; then
  xdotool windowfocus --sync "$settings_win" 2>/dev/null
fi
xdotool key Escape
sleep 1

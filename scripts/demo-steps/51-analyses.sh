# The special-reports window, opened by "napredna poročila" (236, 71) on the
# reports page (46, 133); the demo folder's "Flotar.ini" places it at (30, 70).
# Its tab "nadzor temperature" (652, 167) shows the temperature log of the
# cooled vehicle 1005 over the last three days, one reading per 15 minutes
# from 0 °C up; then the tab "efektivnost stroja" (220, 108) computes
# yesterday's efficiency of 1001, a vehicle that drives every day. Without a
# window manager the keys go to the window that raise_window activated; a
# date is typed from its day section on, a number over its selected text.
click 46 133
sleep 1.5
click 236 71
sleep 2
raise_window "posebna poročila"
click 652 167
sleep 0.5
xdotool mousemove 100 136 click 1 key Home shift+Right shift+Right type --delay 80 "$(date -d "-2 days" +%d%m%Y)"
xdotool mousemove 240 136 click 1 key Home shift+Right shift+Right type --delay 80 "$(date +%d%m%Y)"
xdotool mousemove 660 136 click 1 key ctrl+a type --delay 80 "1005"
xdotool mousemove 290 196 click 1 key ctrl+a type --delay 80 "0"
xdotool mousemove 555 196 click 1 key ctrl+a type --delay 80 "15"
click 697 196
sleep 5
hide_window Alarm
raise_window "posebna poročila"
shot analyses-temperature
click 220 108
sleep 1
raise_window "posebna poročila"
xdotool mousemove 300 149 click 1 key Home shift+Right shift+Right type --delay 80 "$(date -d "-1 day" +%d%m%Y)"
click 916 149
sleep 6
hide_window Alarm
raise_window "posebna poročila"
shot analyses-efficiency
click 1233 82
sleep 1

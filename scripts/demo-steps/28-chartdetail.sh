# The charts window's record detail and pane properties, for the day of the
# track step's vehicle: the map page ("zemljevid" at (45, 103)), "graf" at
# (739, 89), the window moved below the tool strip as in the chart step. Its
# toggle "podatki" (13, 42 in the window) shows the record detail, which is
# put at the screen's bottom left, clear of the toggle; a click on the speed
# pane's curve (810, 220 in the window) puts that record into it and its
# time into the caption row. Then "lastnosti" from the speed pane's context menu:
# the dialog pictured and cancelled with Escape. The detail and the charts
# window are closed again by their toggles.
click 45 103
sleep 1
click 739 89
sleep 3
chart=$(place_window "grafi" 290 110)
if [ -n "$chart" ]; then
  sleep 1
  xdotool mousemove --window "$chart" 13 42 click 1
  sleep 1
  # Titled "Grafi"; the search takes no notice of case.
  detail=$(xdotool search --onlyvisible --name "^grafi\$" 2>/dev/null | grep -vx "$chart" | head -n 1)
  [ -n "$detail" ] && xdotool windowmove "$detail" 0 462
  sleep 1
  xdotool mousemove --window "$chart" 810 220 click 1
  sleep 2
  hide_window Alarm
  shot screenshot-chart-detail
  xdotool mousemove --window "$chart" 700 190 click 3
  sleep 1
  xdotool key Down Return
  sleep 1.5
  props=$(find_window "lastnosti")
  if [ -n "$props" ]; then
    shot screenshot-chart-properties
    xdotool windowfocus --sync "$props" 2>/dev/null
    xdotool key Escape
    sleep 1
  else
    echo "demo: the chart's pane properties did not come up" >&2
    xdotool key Escape
  fi
  xdotool mousemove --window "$chart" 13 42 click 1
  sleep 1
else
  echo "demo: the charts window did not come up" >&2
fi
click 739 89
sleep 1

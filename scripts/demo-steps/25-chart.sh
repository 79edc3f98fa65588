# The charts window with that vehicle's day ("graf" at (739, 89)), moved below
# the tool strip, follow mode on ("sledenje" at (88, 42) in it); then the
# speed gauge ("števec" at (577, 89)), moved over the left menu. Both toggles
# are on the map page: its menu label "zemljevid" at (45, 103) first.
click 45 103
sleep 1
click 739 89
sleep 3
chart=$(place_window "grafi" 290 110)
if [ -n "$chart" ]; then
  sleep 1
  xdotool mousemove --window "$chart" 88 42 click 1
fi
click 577 89
sleep 2
gauge=$(xdotool search --name "^stanje" 2>/dev/null | head -n 1)
[ -n "$gauge" ] && xdotool windowmove "$gauge" 30 560
sleep 6
shot screenshot-chart
# Both closed again by their toggles, for the steps after this one.
click 739 89
click 577 89
sleep 1

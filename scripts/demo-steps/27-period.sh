# The history query window ("določi čas" at (1113, 61)) for the vehicle of
# the track step, with its days with data in bold; closed again with Escape.
click 1113 61
sleep 3
period=$(xdotool search --name "^Zgodovina" 2>/dev/null | head -n 1)
[ -n "$period" ] && xdotool windowmove "$period" 380 130 && sleep 1
shot screenshot-period
xdotool key Escape
sleep 1

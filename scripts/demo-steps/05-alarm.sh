# The alarm window comes up by itself: the first refresh of the messages
# window finds new messages (one "gd-in" row, the newest's), and the
# simulated input of 1003 raises an "alarm: 1003" row soon after (waited for
# up to 45 s). The tick after the newest row brings the window to the front
# once more; then its picture (it must be above the main window), and its hide button (20 px right of the close
# picture, 46 px from the right edge) puts it away before the main window's
# pictures.
alarm_win=""
for _ in $(seq 1 90); do
  alarm_win=$(find_window "Alarm")
  [ -n "$alarm_win" ] && grep -qa "alarm: 1003" "$FLOTAR_HOME/alarmi.cds" 2>/dev/null && break
  sleep 0.5
done
[ -n "$alarm_win" ] || echo "demo: the alarm window did not come up" >&2
sleep 6
shot alarm
[ -z "$alarm_win" ] || above_main "$alarm_win" || echo "demo: the alarm window is behind the main window" >&2
if [ -n "$alarm_win" ]; then
  eval "$(xdotool getwindowgeometry --shell "$alarm_win")"
  click $((X + WIDTH - 16)) $((Y + 12))
  sleep 1
fi

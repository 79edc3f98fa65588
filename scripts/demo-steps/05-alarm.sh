# The alarm window comes up by itself: the first refresh of the messages
# window finds new messages (one "gd-in" row, the newest's), and the
# simulated input of 1003 raises an "alarm: 1003" row soon after (waited for
# up to 45 s). The tick after the newest row brings the window to the front
# once more; then its picture (it must be above the main window), and its
# hide button puts it away before the main window's pictures.
for _ in $(seq 1 90); do
  find_window fAlarm >/dev/null && grep -qa "alarm: 1003" "$FLOTAR_HOME/alarmi.cds" 2>/dev/null && break
  sleep 0.5
done
grep -qa "alarm: 1003" "$FLOTAR_HOME/alarmi.cds" 2>/dev/null || fail "no alarm row of 1003 came"
need_window fAlarm
sleep 6
shot alarm fAlarm
above_main "$(find_window fAlarm)" || fail "the alarm window is behind the main window"
hide_window fAlarm
gone_window fAlarm

# The messages window: its toggle "sporočila" at (651, 89) on the map page
# ("zemljevid" at (45, 103)). The window is put at (300, 120), clear of the
# toggle; its first page "prejeto" holds the demo terminals' messages.
# "poslano" (89, 72 in the window) and "novo spročilo" (181, 75) open the
# new-message window, put at (830, 400) over the sent messages: the first
# device chosen in its list (258, 43 in that window) and a short text typed
# into the memo (215, 185), then "prekliči" (380, 312), so nothing is sent.
# The toggle closes the messages window again.
hide_window Alarm
click 45 103
sleep 2
click 651 89
sleep 3
msg_win=$(find_window "Sporočila")
if [ -n "$msg_win" ]; then
  xdotool windowmove "$msg_win" 300 120
  sleep 1
  hide_window Alarm
  shot screenshot-messages
  click 389 192
  sleep 1
  click 481 195
  sleep 2
  new_win=$(find_window "sporočilo")
  if [ -n "$new_win" ]; then
    xdotool windowmove "$new_win" 830 400
    sleep 0.5
    xdotool windowfocus --sync "$new_win" 2>/dev/null
    click $((830 + 258)) $((400 + 43))
    sleep 1
    xdotool key Down Return
    sleep 0.5
    xdotool mousemove $((830 + 215)) $((400 + 185)) click 1 key ctrl+a type --delay 60 "Prosim, javi se v pisarni."
    sleep 1
    hide_window Alarm
    shot screenshot-new-message
    click $((830 + 380)) $((400 + 312))
    sleep 1
  else
    echo "demo: the new-message window did not come up" >&2
  fi
else
  echo "demo: the messages window did not come up" >&2
fi
click 651 89
sleep 1

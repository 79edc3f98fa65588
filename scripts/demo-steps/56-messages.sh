# The messages window: its toggle "sporočila" at (651, 89) on the map page
# ("zemljevid" at (45, 103)). The window is put at (300, 120), clear of the
# toggle; its first page "prejeto" holds the demo terminals' messages.
# "dogodki" (50, 110 in the window) and its "prikaži" (862, 41) show the
# day's input events; "prejeto" (89, 53) leads back.
# "poslano" (89, 72 in the window) and "novo spročilo" (181, 75) open the
# new-message window, put at (830, 400) over the sent messages: terminal 1001
# typed into its device list (258, 43 in that window), a short text into the
# memo (215, 185), then "pošlji" (298, 312). The message waits ("ČAKA") until
# the terminal takes it (about 10 s) and confirms it about 20 s later
# ("POTRJEN"); its answer follows about 30 s later and stands first on
# "prejeto" (89, 53), read by the window's refresh. An answer
# raises the alarm window, which is put away before each click and picture.
# The window's own hide button puts it away again (having lost the focus,
# it has put the toggle off).
hide_window Alarm
click 45 103
sleep 2
click 651 89
msg_win=$(place_window "Sporočila" 300 120)
if [ -n "$msg_win" ]; then
  sleep 1
  to_front "$msg_win"
  shot screenshot-messages
  click 350 230
  sleep 1
  to_front "$msg_win"
  click 1162 161
  sleep 2
  to_front "$msg_win"
  shot screenshot-events
  click 389 173
  sleep 1
  to_front "$msg_win"
  click 389 192
  sleep 1
  to_front "$msg_win"
  click 481 195
  new_win=$(place_window "sporočilo" 830 400)
  if [ -n "$new_win" ]; then
    sleep 0.5
    click $((830 + 258)) $((400 + 43))
    sleep 1
    xdotool type --delay 60 "1001"
    xdotool key Return
    sleep 0.5
    xdotool mousemove $((830 + 215)) $((400 + 185)) click 1 key ctrl+a type --delay 60 "Prosim, javi se v pisarni."
    sleep 1
    hide_window Alarm
    shot screenshot-new-message
    click $((830 + 298)) $((400 + 312))
    sleep 3
    to_front "$msg_win"
    shot screenshot-message-waiting
    sleep 55
    to_front "$msg_win"
    shot screenshot-message-confirmed
    click 389 173
    sleep 2
    to_front "$msg_win"
    shot screenshot-message-answer
  else
    echo "demo: the new-message window did not come up" >&2
  fi
else
  echo "demo: the messages window did not come up" >&2
fi
hide_window Alarm
hide_window Sporočila
sleep 1

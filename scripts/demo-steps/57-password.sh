# The password change: "zamenjaj geslo" at (362, 208) on the settings page
# ("nastavitve" at (45, 161)) opens the dialog in the screen's middle with
# the user name; Escape closes it unchanged.
hide_window Alarm
click 45 161
sleep 1
click 362 208
sleep 2
pw_win=$(find_window "Zamenjava gesla")
if [ -n "$pw_win" ]; then
  shot screenshot-password
  xdotool windowfocus --sync "$pw_win" 2>/dev/null
  xdotool key Escape
  sleep 1
else
  echo "demo: the password window did not come up" >&2
  shot screenshot-password
fi

# The place search window: the map page through its menu label "zemljevid"
# at (55, 104), then the map's search button at (1019, 123). The window is
# put beside the map's right edge; "46.05, 14.51" typed into "kraj, naslov"
# (104, 175 in the window), "najdi" (260, 175) turns it into the hit and
# "pojdi na lokacijo" (260, 223) fixes the map there with the red mark.
# After the picture its hide button (16 px in from the right end of its
# strip) puts it away.
click 55 104
sleep 2
click 1019 123
search_win=$(place_window "lokacija in iskanje" 900 170)
if [ -n "$search_win" ]; then
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$search_win")"
  xdotool windowfocus --sync "$search_win" 2>/dev/null
  xdotool mousemove $((X + 104)) $((Y + 175)) click 1 type --delay 60 "46.05, 14.51"
  click $((X + 260)) $((Y + 175))
  sleep 2
  click $((X + 260)) $((Y + 223))
  sleep 6
  shot screenshot-search
  click $((X + WIDTH - 16)) $((Y + 12))
  sleep 1
else
  echo "demo: the search window did not come up" >&2
  shot screenshot-search
fi

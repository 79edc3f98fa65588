# The fleet book ("vozni park" at (206, 373) on the settings page): its third
# tab "pregled porabe" for "Kombi LJ 12-345" (1001, two fills on one day) over
# the last 14 days, with the totals under the grid; then its print
# ("natisni") in the preview, closed with Escape, and the window hidden with
# its hide button. The window is put at (40, 60); the clicks count from there.
click 55 161
sleep 2
click 206 373
book_win=$(place_window "vozni park" 40 60)
if [ -n "$book_win" ]; then
  sleep 1
  click 278 98
  sleep 0.5
  xdotool windowfocus --sync "$book_win" 2>/dev/null
  xdotool mousemove 80 129 click 1 key Home shift+Right shift+Right type --delay 80 "$(date -d "-14 days" +%d%m%Y)"
  xdotool mousemove 205 129 click 1 key Home shift+Right shift+Right type --delay 80 "$(date +%d%m%Y)"
  click 428 129
  sleep 0.7
  xdotool type --delay 60 "Kombi L"
  xdotool key Return
  sleep 0.5
  click 622 129
  sleep 4
  to_front "$book_win"
  shot screenshot-fleetbook
  click 811 129
  sleep 3
  preview_win=$(place_window "Poročila o porabi" 0 0)
  if [ -n "$preview_win" ]; then
    xdotool windowsize "$preview_win" 1280 800
    sleep 2
    shot screenshot-fleetbook-print
    xdotool windowfocus --sync "$preview_win" 2>/dev/null
    xdotool key Escape
    sleep 0.5
  else
    echo "demo: the fleet book's print preview did not come up" >&2
  fi
  eval "$(xdotool getwindowgeometry --shell "$book_win")"
  click $((X + WIDTH - 46 + 20 + 10)) $((Y + 12))
  sleep 0.5
else
  echo "demo: the fleet book did not come up" >&2
fi

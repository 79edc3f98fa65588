# The period profile: the stops tab's report of the remembered vehicle over
# the last seven days (run again here, as in 40-stops, so that this step also
# stands alone), then "obdobje" under the hourly profile. The profile window
# is put at (60, 120), pictured, and hidden again with its hide button (62 px
# right of the close picture, 86 px from the right edge). A print preview
# that 40-stops left open is closed first.
for preview in $(xdotool search --onlyvisible --name "^Poročilo o postankih in vožnjah\$" 2>/dev/null); do
  xdotool windowfocus --sync "$preview" 2>/dev/null
  xdotool key Escape
  sleep 0.5
done
raise_window Flotar
stops_last_week
click 927 357
profile_win=$(place_window "aktivnost vozila" 60 120)
if [ -n "$profile_win" ]; then
  sleep 1.5
  # A new terminal message meanwhile brings up the alarm window and the main
  # window over the profile: the alarm put away, the profile raised again.
  to_front "$profile_win"
  shot screenshot-profile
  eval "$(xdotool getwindowgeometry --shell "$profile_win")"
  click $((X + WIDTH - 86 + 62 + 10)) $((Y + 12))
  sleep 0.5
else
  echo "demo: the period profile did not come up" >&2
fi

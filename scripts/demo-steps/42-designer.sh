# The report designer on the stops report's template "porociloSI.fr3": a
# double click on the label "postanki/vožnje" (208, 379 on the reports page,
# "poročila" at (46, 133)). Its preview shows the report of the stops step's
# rows. The window is put at (0, 0); Escape closes it, nothing saved. The
# alarm window is put away first.
hide_window Alarm
click 46 133
sleep 1.5
dclick 208 379
designer=""
for _ in $(seq 1 20); do
  designer=$(xdotool search --onlyvisible --name "^Oblikovanje poročila" 2>/dev/null | head -n 1)
  [ -n "$designer" ] && break
  sleep 0.5
done
if [ -n "$designer" ]; then
  xdotool windowmove "$designer" 0 0
  sleep 2
  # Raised just before the picture: an alarm meanwhile raises the main window
  # over it, and the modal designer lets no click put the alarm away.
  xdotool windowraise "$designer"
  sleep 0.3
  shot screenshot-designer
  xdotool windowfocus --sync "$designer" 2>/dev/null
  xdotool key Escape
  sleep 1
else
  echo "demo: the report designer did not come up" >&2
fi

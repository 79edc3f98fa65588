# The language editor: "edit language file" on the settings page shows the
# demo language table (at the screen's top left); "Fflotar" typed into the
# FormName filter and Enter narrow it to the main window's rows. Its hide
# button puts it away; back to the map page. The alarm window, when a new
# message has brought it up, is put away first.
hide_window Alarm
click 45 161
sleep 1
click 374 329
sleep 2
hide_window Alarm
xdotool windowfocus --sync "$(xdotool search --onlyvisible --name "^edit language file\$" | head -1)" 2>/dev/null
click 88 63
xdotool type --delay 60 "Fflotar"
xdotool key Return
sleep 1
shot screenshot-language-editor
hide_window "edit language file"
click 45 103
sleep 1

# The stops tab: the remembered vehicle over the last seven days, then
# "urni profil" and "natisni" with its preview. Without a window manager the
# keys go where the input focus is set; each date is typed from its day
# section on (dd, MM and yyyy in turn).
click 46 133
sleep 1.5
xdotool windowfocus --sync "$(xdotool search --onlyvisible --name "^Flotar$" | head -1)" 2>/dev/null
xdotool mousemove 172 177 click 1 key Home shift+Right shift+Right type --delay 80 "$(date -d "-7 days" +%d%m%Y)"
xdotool mousemove 172 206 click 1 key Home shift+Right shift+Right type --delay 80 "$(date -d "-1 day" +%d%m%Y)"
click 247 234
sleep 6
click 145 403
sleep 0.3
click 247 429
sleep 5
shot screenshot-stops
# The preview closed again.
escape_window "^(Predogled|Poročilo)"
sleep 1

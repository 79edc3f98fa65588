# The stops tab: the remembered vehicle over the last seven days, then
# "urni profil" and "natisni" with its preview. Without a window manager the
# keys go where the input focus is set; each date is typed from its day
# section on (dd, MM and yyyy in turn).
stops_last_week
click 145 403
sleep 0.3
click 247 429
sleep 5
shot screenshot-stops
# The preview closed again.
escape_window "^(Predogled|Poročilo)"
sleep 1

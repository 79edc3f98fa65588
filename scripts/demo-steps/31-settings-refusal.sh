# Values the device settings cannot hold, on the page "dogodki/alarmiranje"
# of the settings of the vehicle chosen before: an "Ω" typed into the notice
# phone is refused where it is typed, with the reason beside the field; an
# e-mail into the next field (Tab) and "abc" into the geofence diameter,
# then "potrdi": the message names the field, and after it the window is
# still open with every edit; Escape then closes it unchanged. Each field is
# checked to have the keyboard before anything is typed, so nothing lands
# in another field, and "potrdi" is pressed only with "abc" in the diameter:
# this step stores nothing.
main_page devices
press rect Fflotar BtnSetDevice
need_window Fnaprava
sleep 1
open_tab Fnaprava TabEvents
field Fnaprava atel
xdotool type --delay 120 "041Ω"
sleep 0.5
shot screenshot-device-settings-refused-character Fnaprava
xdotool key Tab
DEMO_WAIT=3 ask focus Fnaprava aemail || fail "Tab did not lead to the e-mail field ($REFUSAL)"
xdotool type --delay 60 "servis@podjetje.si"
field Fnaprava cgeod
xdotool key ctrl+a
xdotool type --delay 80 "abc"
# "potrdi" only while the diameter holds the text it must refuse: were it
# to hold another, "potrdi" would store the device's settings.
ask text Fnaprava cgeod || fail "the diameter cannot be read ($REFUSAL)"
[ "$ANSWER" = abc ] || fail "the diameter holds \"$ANSWER\", not \"abc\"; \"potrdi\" not pressed"
press rect Fnaprava BtnCommit
sleep 1.5
ask active || fail "no window has the keyboard after potrdi"
read -r message name _ <<<"$ANSWER"
[ "$name" != Fnaprava ] || fail "potrdi showed no message"
shot screenshot-device-settings-refused Fnaprava
xdotool windowfocus --sync "$message" 2>/dev/null
xdotool key Return
sleep 1
need_window Fnaprava
shot screenshot-device-settings-kept Fnaprava
escape_window Fnaprava
gone_window Fnaprava

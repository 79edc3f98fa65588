# The settings page, reached by its menu label "nastavitve" at (55, 161): its
# buttons and the partner's bulk SMS account, which the 30 s refresh has read
# by now. Its button "nastavitve" at (206, 176) then opens the settings of the
# vehicle chosen before, "Kombi LJ 12-345"; Escape closes them unchanged.
click 55 161
sleep 2
shot screenshot-settings
click 206 176
sleep 2
shot screenshot-device-settings
xdotool key Escape
sleep 1

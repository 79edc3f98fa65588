# The settings page, reached by its menu label "nastavitve" at (55, 161): its
# buttons and the partner's bulk SMS account, which the 30 s refresh has read
# by now. Then the device list page ("naprave" at (45, 74)), whose button
# "nastavitve" at (200, 63) opens the settings of the vehicle chosen before,
# "Kombi LJ 12-345"; Escape closes them unchanged.
click 55 161
sleep 2
shot screenshot-settings
click 45 74
sleep 2
shot screenshot-devices
click 200 63
sleep 2
shot screenshot-device-settings
xdotool key Escape
sleep 1

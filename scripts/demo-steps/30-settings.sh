# The settings page, reached by its menu label "nastavitve": its buttons and
# the partner's bulk SMS account, which the 30 s refresh has read by now.
# Then the device list page ("naprave"), whose button "nastavitve" opens the
# settings of the vehicle chosen before, "Kombi LJ 12-345"; Escape closes
# them unchanged.
main_page settings
shot screenshot-settings Fflotar
main_page devices
shot screenshot-devices Fflotar
press rect Fflotar BtnSetDevice
need_window Fnaprava
sleep 1
shot screenshot-device-settings Fnaprava
escape_window Fnaprava
gone_window Fnaprava

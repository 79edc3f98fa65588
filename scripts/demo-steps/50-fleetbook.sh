# The fleet book ("vozni park" on the settings page): its third tab "pregled
# porabe" for "Kombi LJ 12-345" (1001, two fills on one day) over the last
# 14 days, with the totals under the grid; then its print ("natisni") in the
# preview, closed with Escape, and the window hidden with its hide button.
# The window is put at (40, 60).
main_page settings
press rect Fflotar btnVozniPark
place_window fCounter 40 60
sleep 1
open_tab fCounter TabConsumption
type_date fCounter epod1 "$(date -d "-14 days" +%d%m%Y)"
type_date fCounter epdo1 "$(date +%d%m%Y)"
press rect fCounter Enapravas1
sleep 0.7
xdotool type --delay 60 "Kombi L"
xdotool key Return
sleep 0.5
press rect fCounter BtnShow1
sleep 4
shot screenshot-fleetbook fCounter
press rect fCounter AdvGlassButton5
DEMO_WAIT=20 place_window ReportPreview 0 0
xdotool windowsize "$WIN" 1280 800
sleep 2
shot screenshot-fleetbook-print ReportPreview
escape_window ReportPreview
gone_window ReportPreview
hide_window fCounter
gone_window fCounter

# The special-reports window, opened by "napredna poročila" on the reports
# page; the demo folder's "Flotar.ini" places it at (30, 70). Its tab
# "nadzor temperature" (under "analiza podatkov") shows the temperature log
# of the cooled vehicle 1005 over the last three days, one reading per 15
# minutes from 0 °C up; then the tab "efektivnost stroja" computes
# ("izračunaj in prikaži") yesterday's efficiency of 1001, a vehicle that
# drives every day. A date is typed from its day section on, a number over
# its selected text.
main_page reports
press rect Fflotar BtnAdvanced
need_window radvance
raise_window radvance
open_tab radvance TabAnaliza
open_tab radvance TabTemperatura
type_date radvance epod "$(date -d "-2 days" +%d%m%Y)"
type_date radvance epdo "$(date +%d%m%Y)"
field radvance Eiddevice
xdotool key ctrl+a type --delay 80 "1005"
field radvance tempod
xdotool key ctrl+a type --delay 80 "0"
field radvance edt
xdotool key ctrl+a type --delay 80 "15"
press rect radvance AdvGlassButton10
sleep 5
shot analyses-temperature radvance
open_tab radvance TabEfektivnost
type_date radvance pdat "$(date -d "-1 day" +%d%m%Y)"
press rect radvance BtnCalcShow
sleep 6
shot analyses-efficiency radvance
hide_window radvance
gone_window radvance

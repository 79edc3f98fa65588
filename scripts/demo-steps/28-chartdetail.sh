# The charts window's record detail and pane properties, for the day of the
# track step's vehicle: "graf" on the map page, the window moved below the
# tool strip as in the chart step. Its toggle "podatki" shows the record
# detail, which is put at the screen's bottom left, clear of the toggle; a
# click on the speed pane's curve (the first pane, near its right end, where
# the day's newest records are) puts that record into it and its time into
# the caption row. Then "lastnosti" from the speed pane's context menu: the
# dialog pictured and cancelled with Escape. The detail and the charts
# window are closed again by their toggles.
main_page map
switch_to Fflotar btngraf 1
place_window Fchart 290 110
sleep 1
switch_to Fchart btndata 1
need_window Fgraf
xdotool windowmove "$WIN" 0 462
sleep 1
locate rect Fchart pane0
point_at $((X + W * 83 / 100)) $((Y + H * 72 / 100))
xdotool click 1
sleep 2
shot screenshot-chart-detail Fchart Fgraf
locate rect Fchart pane0
point_at $((X + W * 72 / 100)) $((Y + H * 56 / 100))
xdotool click 3
press item - Properties1
sleep 1.5
need_window ChartProperties
shot screenshot-chart-properties ChartProperties
escape_window ChartProperties
gone_window ChartProperties
switch_to Fchart btndata 0
gone_window Fgraf
switch_to Fflotar btngraf 0
gone_window Fchart

# The charts window with that vehicle's day ("graf" on the map page's tool
# strip), moved below the tool strip, follow mode on ("sledenje" in it); then
# the speed gauge ("števec"), moved over the left menu. Both toggles are on
# the map page.
main_page map
switch_to Fflotar btngraf 1
place_window Fchart 290 110
sleep 1
switch_to Fchart cupdate 1
switch_to Fflotar BtnStevec 1
need_window Fstevec
xdotool windowmove "$WIN" 30 560
sleep 6
shot screenshot-chart Fchart Fstevec
# Both closed again by their toggles, for the steps after this one.
switch_to Fflotar btngraf 0
switch_to Fflotar BtnStevec 0
gone_window Fchart
gone_window Fstevec

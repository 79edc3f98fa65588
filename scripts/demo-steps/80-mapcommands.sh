# The map window's commands. The map-type button "map" in the middle of the
# map's bar opens its menu, "google" its submenu, "satellite" builds the page
# anew (offline: dark sea, green land); the wheel steps out to the coast
# over the map's middle, then the context menu of the position under the
# mouse opens there.
main_page map
press rect FEarth1 pp
hover item pmap google1
sleep 1
press item google1 oznaka1
sleep 6
locate rect Fflotar PanelMap
mx=$((X + W / 2)) my=$((Y + H / 2))
wheel "$mx" "$my" 5
sleep 5
hide_window fAlarm
xdotool mousemove $((mx + 5)) $((my + 5)) sleep 0.5 mousemove "$mx" "$my" click 3
sleep 1
DEMO_WAIT=5 ask item p Hitrost1 || fail "the map's context menu did not open"
shot screenshot-mapcommands
xdotool key Escape
sleep 1

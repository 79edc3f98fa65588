# The layer window over the map, then its legend: "nastavitve" in the left
# menu at (61, 161), the settings page's button "plasti" at (206, 236), back
# to the map ("zemljevid" at (52, 103)) and the layer window raised again;
# its button "legenda" at (909, 360) (the window opens in the middle of the
# screen).
click 61 161
sleep 2
click 206 236
sleep 2
click 52 103
sleep 2
raise_window plasti
xdotool search --name '^plasti$' windowraise 2>/dev/null
sleep 1
shot screenshot-layers
click 909 360
sleep 2
shot screenshot-legend
# Both windows closed again for the steps after this one: the legend's close
# button at (1242, 131), the layer window's "izhod" at (900, 424).
click 1242 131
sleep 1
click 900 424
sleep 1

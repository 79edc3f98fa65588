# The layer window over the map, its legend, then its tab of the partner's
# points of interest. "nastavitve" in the left menu at (61, 161), the
# settings page's button "plasti" at (206, 208), back to the map
# ("zemljevid" at (52, 103)) and the layer window raised again; it opens in
# the middle of the screen, with "legenda" at (909, 360). The legend opens at
# the screen's right edge; its close button at (1242, 131).
open_layer_window
shot screenshot-layers
click 909 360
sleep 2
shot screenshot-legend
click 1242 131
sleep 1
# "globalne točke" at (449, 198): "osveži" of the groups at (938, 232), then
# "osveži" of the first group's points at (340, 559).
click 449 198
sleep 1
click 938 232
sleep 2
click 340 559
sleep 2
shot screenshot-poi
# The layer window closed again (its close button at (973, 172)), so the
# map takes the device states again.
click 973 172
sleep 1

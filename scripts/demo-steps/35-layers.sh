# The layer window over the map, its legend, then its tab of the partner's
# points of interest. The layer window ("plasti" on the settings page) opens
# in the middle of the screen, the legend ("legenda" in it) at the screen's
# right edge; each is put away by its hide button.
open_layer_window
shot screenshot-layers Fset
press rect Fset Btnleg
need_window Fleg
sleep 2
shot screenshot-legend Fset Fleg
hide_window Fleg
gone_window Fleg
# "globalne točke": "osveži" of the groups, then "osveži" of the first
# group's points.
open_tab Fset TabGlobal
press rect Fset btnFuel
sleep 2
press rect Fset AdvGlassButton13
sleep 2
shot screenshot-poi Fset
# The layer window closed again, so the map takes the device states again.
hide_window Fset
gone_window Fset

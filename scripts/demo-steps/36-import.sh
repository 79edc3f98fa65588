# The demo point file "tocke.csv" (Windows-1250) imported into the layer
# "Stranke": the layer window again, its tab "lokalne plasti" and "uvozi >>".
# The import window is put under the layer window; the file's path typed
# into its edit, then "uvozi", which closes it. The layer's grid then holds the imported
# points; "shrani" and "izhod" save them and draw the layer on the map, one
# wheel step in over Ljubljana.
open_layer_window
open_tab Fset TabLocal
press rect Fset EzRgnBtn5
place_window fuvoz 300 630
field fuvoz edat
xdotool key ctrl+a type --delay 20 "$FLOTAR_HOME/tocke.csv"
sleep 0.5
shot screenshot-import-file Fset fuvoz
press rect fuvoz EzRgnBtn4
gone_window fuvoz
sleep 2
shot screenshot-import Fset
press rect Fset EzRgnBtn4
sleep 1
press rect Fset Btnizhod
gone_window Fset
sleep 2
locate rect Fflotar PanelMap
wheel $((X + W / 2)) $((Y + H / 2)) -1
sleep 5
shot screenshot-import-map Fflotar

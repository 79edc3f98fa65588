# The demo point file "tocke.csv" (Windows-1250) imported into the layer
# "Stranke": the layer window again ("nastavitve" at (61, 161), its button
# "plasti" at (206, 208), back to the map at (52, 103)), its tab "lokalne
# plasti" at (341, 198) and "uvozi >>" at (600, 591). The import window is put
# under the layer window; the file's path typed into its edit (203, 76 in the
# window), "uvozi" (389, 106). The layer's grid then holds the imported
# points; "shrani" at (426, 591) and "izhod" at (909, 424) save them and draw
# the layer on the map, one wheel step in over Ljubljana.
open_layer_window
click 341 198
sleep 1
click 600 591
import_win=$(place_window "Uvozi" 300 630)
if [ -n "$import_win" ]; then
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$import_win")"
  xdotool windowfocus --sync "$import_win" 2>/dev/null
  xdotool mousemove $((X + 203)) $((Y + 76)) click 1 key ctrl+a type --delay 20 "$FLOTAR_HOME/tocke.csv"
  sleep 0.5
  shot screenshot-import-file
  click $((X + 389)) $((Y + 106))
  sleep 2
else
  echo "demo: the import window did not come up" >&2
fi
shot screenshot-import
click 426 591
sleep 1
click 909 424
sleep 2
wheel 910 450 -1
sleep 5
shot screenshot-import-map

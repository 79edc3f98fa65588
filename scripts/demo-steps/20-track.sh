# A vehicle chosen, then the history layer on; once its track of the day has
# arrived, the map steps back so the whole day fits. The device list is
# sorted by description: "Kombi LJ 12-345" is a vehicle that drives every
# day; the history layer's toggle "cz" is on the map page's tool strip.
main_page map
press cell Fflotar GridSelect "Kombi LJ 12-345"
sleep 2
switch_to Fflotar cz 1
sleep 8
locate rect Fflotar PanelMap
wheel $((X + W / 2)) $((Y + H / 2)) "${FLOTAR_DEMO_TRACKOUT:-2}"
sleep 5
shot screenshot-track Fflotar

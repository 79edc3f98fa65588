# A vehicle chosen, then the history layer on; once its track of the day has
# arrived, the map steps back so the whole day fits. The device list is
# sorted by description: the fifth row, "Kombi LJ 12-345" (a vehicle that
# drives every day), lies at (330, 224), the history layer toggle cz at
# (384, 61) on the map page's tool strip and the map's middle at (910, 450).
click 330 224
sleep 2
click 384 61
sleep 8
wheel 910 450 "${FLOTAR_DEMO_TRACKOUT:-2}"
sleep 5
shot screenshot-track

# The device list and the map with every vehicle's state. The wheel over the
# map zooms out a few steps, so the picture shows more than the few streets
# around the selected vehicle.
sleep "${FLOTAR_DEMO_WAIT:-20}"
wheel 760 410 "${FLOTAR_DEMO_ZOOMOUT:-2}"
sleep 4
shot screenshot

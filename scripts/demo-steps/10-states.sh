# The device list and the map with every vehicle's state. The wheel over the
# map's middle zooms out a few steps, so the picture shows more than the few
# streets around the selected vehicle.
sleep "${FLOTAR_DEMO_WAIT:-20}"
locate rect Fflotar PanelMap
wheel $((X + W / 2)) $((Y + H / 2)) "${FLOTAR_DEMO_ZOOMOUT:-2}"
sleep 4
shot screenshot Fflotar

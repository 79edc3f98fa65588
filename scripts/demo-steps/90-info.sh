# The information page ("informacije" in the left menu at (58, 190)): the
# web pages the demo folder's "flotar.conf" names.
click 58 190
sleep 2
shot screenshot-info

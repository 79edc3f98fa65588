# The information page ("informacije" in the left menu): the web pages the
# demo folder's "flotar.conf" names.
main_page info
sleep 1
shot screenshot-info Fflotar

# The settings page with the language choice ("Language": the languages of
# "lngpar.ini", "set language", "edit language file"); then back to the map
# page.
main_page settings
sleep 1
shot screenshot-language Fflotar
main_page map

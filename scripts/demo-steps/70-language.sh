# The settings page with the language choice ("Language": the languages of
# "lngpar.ini", "set language", "edit language file"): the fourth entry of the
# left menu strip; then back to the map page.
click 45 161
sleep 2
shot screenshot-language
click 45 103
sleep 1

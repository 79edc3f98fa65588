# The device groups, on the map page with the states on and the track the
# track step showed off (their toggles "cn" and "cz"): the group button
# "brez" at the foot of the left menu strip opens the group menu at the
# mouse, and its second item is the demo user's group "Tovorna" (1001, 1002,
# 1003): the map and the device list show only those. Then the group editor
# ("urej. filtrov" on the settings page; it opens at the screen's top left)
# with the line of "Tovorna" clicked; its hide button puts it away, and the
# menu's first item "brez" shows every device again.
main_page map
switch_to Fflotar cn 1
switch_to Fflotar cz 0
sleep 2
press rect Fflotar pfilter
press item pfilters filter1
sleep 6
shot screenshot-group-map Fflotar
main_page devices
shot screenshot-group-devices Fflotar
main_page settings
press rect Fflotar BtnFIlters
need_window FFilters
raise_window FFilters
press cell FFilters Efilters "Tovorna;1001,1002,1003"
sleep 1
shot screenshot-group-editor FFilters
hide_window FFilters
gone_window FFilters
main_page map
press rect Fflotar pfilter
press item pfilters brez
sleep 3

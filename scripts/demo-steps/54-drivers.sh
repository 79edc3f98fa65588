# The driver list: "seznam voznikov" on the settings page loads the drivers
# of the demo user's driver groups and shows the window (at the screen's top
# left); a click on the second driver, "Marko Kranjc", puts its values into
# the edits below the list. Its hide button puts it away.
main_page settings
press rect Fflotar AdvGlassButton3
need_window fdriverList
sleep 2
raise_window fdriverList
press cell fdriverList Grid "Marko Kranjc"
sleep 1
shot screenshot-drivers fdriverList
hide_window fdriverList
gone_window fdriverList

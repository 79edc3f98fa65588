# The language editor: "edit language file" on the settings page shows the
# demo language table (at the screen's top left); "Fflotar" typed into the
# FormName filter and Enter narrow it to the main window's rows. Its hide
# button puts it away; back to the map page.
main_page settings
press rect Fflotar BtnEditLanguage
need_window Flng
sleep 1
raise_window Flng
field Flng EformName
xdotool type --delay 60 "Fflotar"
xdotool key Return
sleep 1
shot screenshot-language-editor Flng
hide_window Flng
gone_window Flng
main_page map

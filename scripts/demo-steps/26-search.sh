# The place search window: the map page, then the map's search button. The
# window is put beside the map's right edge; "46.05, 14.51" typed into
# "kraj, naslov", "najdi" turns it into the hit and "pojdi na lokacijo"
# fixes the map there with the red mark. After the picture its hide button
# puts it away.
main_page map
press rect FEarth1 btnSearch
place_window Fsearch 900 170
field Fsearch esearch
xdotool type --delay 60 "46.05, 14.51"
press rect Fsearch btnSearch
sleep 2
press rect Fsearch AdvGlassButton1
sleep 6
shot screenshot-search Fsearch
hide_window Fsearch BtnHideSearch
gone_window Fsearch

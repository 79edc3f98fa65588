# The history query window ("določi čas" on the map page's tool strip) for
# the vehicle of the track step, with its days with data in bold; closed
# again with Escape.
main_page map
press rect Fflotar LMainBtnTimeDef
place_window Fzgodovina 380 130
sleep 1
shot screenshot-period Fzgodovina
escape_window Fzgodovina
gone_window Fzgodovina

# The password change: "zamenjaj geslo" on the settings page opens the
# dialog in the screen's middle with the user name; Escape closes it
# unchanged.
main_page settings
press rect Fflotar BtnPwChange
need_window Fgeslo
sleep 1
shot screenshot-password Fgeslo
escape_window Fgeslo
gone_window Fgeslo

# The messages window: its toggle "sporočila" on the map page. The window is
# put at (300, 120), clear of the toggle; its first page "prejeto" holds the
# demo terminals' messages. Its tree's lines are "sporočila" (0) with
# "prejeto" (1), "poslano" (2) and "koš" (3) under it, then "dogodki" (4).
# "dogodki" and its "prikaži" show the day's input events; "prejeto" leads
# back. "poslano" and "novo spročilo" open the new-message window, put at
# (830, 400) over the sent messages: terminal 1001 typed into its device
# list, a short text into the memo, then "pošlji". The message waits
# ("ČAKA") until the terminal takes it (about 10 s) and confirms it about
# 20 s later ("POTRJEN"); its answer follows about 30 s later and stands
# first on "prejeto", read by the window's refresh. An answer raises the
# alarm window, which is put away before each click and picture. The
# window's own hide button puts it away again (having lost the focus, it
# has put the toggle off).
main_page map
switch_to Fflotar btnSporocila 1
place_window Fsporocila 300 120
sleep 1
shot screenshot-messages Fsporocila
press line Fsporocila eTree 4
DEMO_WAIT=5 ask rect Fsporocila pfilter1 || fail "the events page did not show"
press rect Fsporocila BtnShow1
sleep 2
shot screenshot-events Fsporocila
press line Fsporocila eTree 1
sleep 1
press line Fsporocila eTree 2
DEMO_WAIT=5 ask rect Fsporocila tabSent || fail "the sent messages did not show"
press rect Fsporocila btnd
place_window FSporocilo 830 400
press rect FSporocilo rrr
sleep 1
xdotool type --delay 60 "1001"
xdotool key Return
sleep 0.5
field FSporocilo emsgcontent
xdotool key ctrl+a type --delay 60 "Prosim, javi se v pisarni."
sleep 1
# Sent only to the terminal meant.
ask text FSporocilo EMsgDevice || fail "the new message's device cannot be read ($REFUSAL)"
[ "$ANSWER" = 1001 ] || fail "the new message is for \"$ANSWER\", not 1001; not sent"
shot screenshot-new-message Fsporocila FSporocilo
press rect FSporocilo AdvGlassButton1
sleep 3
shot screenshot-message-waiting Fsporocila
sleep 55
shot screenshot-message-confirmed Fsporocila
press line Fsporocila eTree 1
sleep 2
shot screenshot-message-answer Fsporocila
hide_window Fsporocila
gone_window Fsporocila

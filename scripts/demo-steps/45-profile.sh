# The period profile: the stops tab's report of the remembered vehicle over
# the last seven days (run again here, as in 40-stops, so that this step also
# stands alone), then "obdobje" under the hourly profile. The profile window
# is put at (60, 120), pictured, and hidden again with its hide button. A
# print preview that 40-stops left open is closed first.
while find_window ReportPreview >/dev/null; do
  escape_window ReportPreview
  sleep 0.5
done
stops_last_week
press rect Fflotar btnPeriod
place_window Fprofil 60 120
sleep 1.5
shot screenshot-profile Fprofil
hide_window Fprofil
gone_window Fprofil

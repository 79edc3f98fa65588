# The stops tab: the remembered vehicle over the last seven days, then
# "urni profil" and "natisni" with its preview. Each date is typed from its
# day section on (dd, MM and yyyy in turn).
stops_last_week
switch_to Fflotar curni 1
press rect Fflotar BtnShowprint
DEMO_WAIT=20 need_window ReportPreview
sleep 4
shot screenshot-stops ReportPreview
# The preview closed again.
escape_window ReportPreview
gone_window ReportPreview

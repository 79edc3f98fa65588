# The report designer on the stops report's template "porociloSI.fr3": a
# double click on the label "postanki/vožnje" of the reports page. Its
# preview shows the report of the stops step's rows. The window is put at
# (0, 0); Escape closes it, nothing saved.
main_page reports
dpress rect Fflotar LreportStateDrive
DEMO_WAIT=20 place_window ReportDesigner 0 0
sleep 2
shot screenshot-designer ReportDesigner
escape_window ReportDesigner
gone_window ReportDesigner

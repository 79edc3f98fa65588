// The stops tab: the report worker t4 (one device over a date range, or
// every device on one day after recomputing each in a run of its own), the
// day and stops grids kept in step, the hourly-profile picture, the printed
// report with its PDF, HTML and Excel copies in the temp folder, and the
// device list print.
#include "fflotar.h"

#include "chrome.h"
#include "clicklabel.h"
#include "controlsoff.h"
#include "cutlabel.h"
#include "datagrid.h"
#include "datetime.h"
#include "debuglog.h"
#include "fearth1.h"
#include "formtag.h"
#include "fprofil.h"
#include "langhooks.h"
#include "report.h"
#include "reportdesigner.h"
#include "reportoutput.h"
#include "reportpreview.h"
#include "ruleedit.h"
#include "stopsreport.h"
#include "templatefile.h"
#include "fieldrules.h"
#include "weblink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace flotar {

namespace {

// A template that does not load, in the error window (its own key: a
// translated message of the key would replace the fault's words).
const QString kTemplateFaultTitle = QStringLiteral("Predloga poročila");
const QString kTemplateFaultKey = QStringLiteral("report_1");

// A small document picture with a coloured band and its kind written on it.
QIcon fileIcon(const QString &kind, const QColor &band)
{
    // Draws on a transparent 32 by 32 pixmap: a white page from x 6 to 27 with its top right
    // corner cut off from (21,2) to (27,8), outlined in grey.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath page;
    page.moveTo(6, 2);
    page.lineTo(21, 2);
    page.lineTo(27, 8);
    page.lineTo(27, 30);
    page.lineTo(6, 30);
    page.closeSubpath();
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    p.setBrush(Qt::white);
    p.drawPath(page);
    // The band runs from x 3 to 29, so it sticks out past both edges of the page, and the kind is
    // centred in the same rectangle in white bold 9-pixel type.
    p.fillRect(QRectF(3, 15, 26, 11), band);
    QFont f = p.font();
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(3, 15, 26, 11), Qt::AlignCenter, kind);
    return QIcon(pm);
}

// Returns an empty string when the field does not exist, or the dataset is inactive or empty. This
// lets callers compare and join the current record's values without checking first.
QString fieldText(const TClientDataSet *ds, const char *field)
{
    const TField *f = ds->FindField(QString::fromLatin1(field));
    return f && ds->Active() && !ds->IsEmpty() ? f->AsString() : QString();
}

// Sets the filter text before switching filtering on or off. Callers that pass an empty text with
// the default still leave Filtered switched on.
void setFilter(TClientDataSet *ds, const QString &filter, bool on = true)
{
    ds->SetFilter(filter);
    ds->SetFiltered(on);
}

// A copy of the printed report that could not be written: the file, and why.
QString ReportFileFailedText(const QString &path, const QString &why)
{
    // If the writer's message already begins with the path, only the rest of it follows the path.
    // For example, the path "r.pdf" with the message "r.pdf is locked" gives " is locked";
    // otherwise the message follows ": ".
    const QString detail = why.startsWith(path) ? why.mid(path.size()) : QStringLiteral(": ") + why;
    // The path, in native separators, joined with its detail, is the one parameter passed for the
    // default text's <par>.
    return lngConst(QStringLiteral("Fflotar"), QStringLiteral("exportFailed"), QDir::toNativeSeparators(path) + detail,
                    QStringLiteral("Datoteke poročila ni bilo mogoče zapisati: <par>"));
}

// The hourly picture that could not be drawn.
QString HourlyPictureFailedText(const QString &why)
{
    // An empty reason becomes "?", so the message never ends on an empty parameter; the same holds
    // for the report message below.
    return lngConst(QStringLiteral("Fflotar"), QStringLiteral("hourlyFailed"), why.isEmpty() ? QStringLiteral("?") : why,
                    QStringLiteral("Slike urnega profila ni mogoče pripraviti: <par>"));
}

// A printed report whose preparation broke off.
QString ReportNotPreparedText(const QString &why)
{
    return lngConst(QStringLiteral("Fflotar"), QStringLiteral("reportFailed"), why.isEmpty() ? QStringLiteral("?") : why,
                    QStringLiteral("Poročila ni bilo mogoče pripraviti: <par>"));
}

// The spinner is switched on and shown together, and switched off and hidden together.
void showSpinner(chrome::BusySpinner *s, bool on)
{
    s->setEnabled(on);
    s->setVisible(on);
}

// The report's days as their boxes show them: a day a box shows but cannot
// take is named, its box given the keyboard, and nothing runs with another.
bool daysRefused(TFflotar &w, const QList<QWidget *> &days)
{
    // Returns true when some box refused its day, after its message has been shown through the
    // window. Every caller returns at once on true.
    return RefuseFirst(days, [&w](const QString &message) { w.showMessage(message); });
}

} // namespace

// ---- the tab ------------------------------------------------------------------------

void TFflotar::buildReportTab(QVBoxLayout *repLay)
{
    // The splitter's left side is the scrolled control panel and its right side the grids. Both
    // are added only at the end of this method.
    ReportSplitter = new QSplitter(Qt::Horizontal, TabPostanki);
    ReportSplitter->setObjectName(QStringLiteral("ReportSplitter"));

    PanelGridPostanki = new QFrame(ReportSplitter);
    PanelGridPostanki->setObjectName(QStringLiteral("PanelGridPostanki"));
    auto *side = new QVBoxLayout(PanelGridPostanki);
    side->setContentsMargins(4, 4, 4, 4);
    // These small helpers only create a widget and set its object name; the connects and the
    // scroll area find the widgets through the fields they are stored in.
    auto label = [](const QString &name, const QString &text, QWidget *parent) {
        auto *l = new QLabel(text, parent);
        l->setObjectName(name);
        return l;
    };
    // a text of the user's, or an error: it must not widen the window
    auto cutLabel = [](const QString &name, QWidget *parent) {
        auto *l = new chrome::CutLabel(parent);
        l->setObjectName(name);
        return l;
    };
    auto button = [](const QString &name, const QString &text, QWidget *parent) {
        auto *b = new QPushButton(text, parent);
        b->setObjectName(name);
        return b;
    };
    // Writes the new toggle through the given field pointer, so conlyprint and curni are set
    // before they are connected further down.
    auto toggle = [&](chrome::ToggleImage **t, const QString &name, const QString &labelName, const QString &text) {
        auto *row = new QHBoxLayout;
        *t = new chrome::ToggleImage(PanelGridPostanki);
        (*t)->setObjectName(name);
        row->addWidget(*t);
        row->addWidget(label(labelName, text, PanelGridPostanki));
        row->addStretch();
        side->addLayout(row);
    };

    // One device over a date range.
    side->addWidget(label(QStringLiteral("LreportDevice"), QStringLiteral("naprava"), PanelGridPostanki));
    // Choosing a device copies its id into Eidnaprava and its text into lopis (see
    // EnapravaSelectChange). Both labels are read by the runs and the reports, even though lopis
    // stays hidden.
    EnapravaSelect = new TDeviceSelector(PanelGridPostanki);
    EnapravaSelect->setObjectName(QStringLiteral("EnapravaSelect"));
    EnapravaSelect->setMinimumWidth(150);
    side->addWidget(EnapravaSelect);
    Eidnaprava = cutLabel(QStringLiteral("Eidnaprava"), PanelGridPostanki);
    lopis = cutLabel(QStringLiteral("lopis"), PanelGridPostanki);
    lopis->setVisible(false);
    side->addWidget(Eidnaprava);
    auto *dates = new QFormLayout;
    epod = new QDateEdit(PanelGridPostanki);
    epod->setObjectName(QStringLiteral("epod"));
    epdo = new QDateEdit(PanelGridPostanki);
    epdo->setObjectName(QStringLiteral("epdo"));
    pdat = new QDateEdit(PanelGridPostanki);
    pdat->setObjectName(QStringLiteral("pdat"));
    // All three editors get the same day format, a calendar popup and the short-date rule.
    for (QDateEdit *d : {epod, epdo, pdat}) {
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        d->setCalendarPopup(true);
        BindRule(d, rules::ShortDate()); // the queries carry a two-digit year
    }
    dates->addRow(label(QStringLiteral("LRepFrom"), QStringLiteral("od"), PanelGridPostanki), epod);
    dates->addRow(label(QStringLiteral("LRepTo"), QStringLiteral("do"), PanelGridPostanki), epdo);
    side->addLayout(dates);
    auto separator = [&] {
        auto *line = new QFrame(PanelGridPostanki);
        line->setFrameShape(QFrame::HLine);
        side->addWidget(line);
    };
    // A run button with its busy sign beside it.
    auto runRow = [&](QPushButton **run, const QString &name, chrome::BusySpinner **busy, const QString &busyName) {
        // Both output fields are filled. The spinner stays hidden until t4's start handler shows
        // it for the run of its mode.
        auto *row = new QHBoxLayout;
        *run = button(name, QStringLiteral(" prikaži"), PanelGridPostanki);
        *busy = new chrome::BusySpinner(PanelGridPostanki);
        (*busy)->setObjectName(busyName);
        (*busy)->setFixedSize(24, 24);
        row->addWidget(*run, 1);
        row->addWidget(*busy);
        side->addLayout(row);
    };
    // The single-device run (mode "0") shows its busy sign in ppost.
    runRow(&BtnRepDevice, QStringLiteral("BtnRepDevice"), &ppost, QStringLiteral("ppost"));

    // All devices on one day.
    separator();
    side->addWidget(label(QStringLiteral("LreportAll"), QStringLiteral("vse naprave na dan"), PanelGridPostanki));
    side->addWidget(pdat);
    // The all-devices run uses ppost1. lpostid shows the device being recomputed at the moment,
    // with "..." after it.
    runRow(&BtnRepDate, QStringLiteral("BtnRepDate"), &ppost1, QStringLiteral("ppost1"));
    lpostid = label(QStringLiteral("lpostid"), QString(), PanelGridPostanki);
    side->addWidget(lpostid);

    // What is printed, and the print with its files.
    separator();
    // conlyprint's state becomes the request's onlyRead flag when t4 starts.
    toggle(&conlyprint, QStringLiteral("conlyprint"), QStringLiteral("Lonlyprint"), QStringLiteral("samo izpis"));
    {
        // Its label answers a double click (the designer).
        auto *row = new QHBoxLayout;
        // Built by hand instead of with the toggle helper, because its label has to be a
        // ClickLabel for the double-click connection.
        cpo = new chrome::ToggleImage(PanelGridPostanki);
        cpo->setObjectName(QStringLiteral("cpo"));
        LreportStateDrive = new chrome::ClickLabel(QStringLiteral("postanki/vožnje"), PanelGridPostanki);
        LreportStateDrive->setObjectName(QStringLiteral("LreportStateDrive"));
        row->addWidget(cpo);
        row->addWidget(LreportStateDrive);
        row->addStretch();
        side->addLayout(row);
    }
    toggle(&curni, QStringLiteral("curni"), QStringLiteral("Lurni"), QStringLiteral("urni profil"));
    BtnShowprint = button(QStringLiteral("BtnShowprint"), QStringLiteral("  natisni"), PanelGridPostanki);
    side->addWidget(BtnShowprint);
    auto *files = new QHBoxLayout;
    // Each file button shows a drawn icon with its kind and has the kind as its tooltip. A click
    // prepares the report again and opens its own copy.
    auto fileButton = [&](const QString &name, const QString &kind, const QColor &band) {
        auto *b = new QToolButton(PanelGridPostanki);
        b->setObjectName(name);
        b->setIcon(fileIcon(kind, band));
        b->setIconSize(QSize(32, 32));
        b->setAutoRaise(true);
        b->setToolTip(kind);
        files->addWidget(b);
        return b;
    };
    btntpdf = fileButton(QStringLiteral("btntpdf"), QStringLiteral("PDF"), QColor(0xc0, 0x28, 0x28));
    btnxls = fileButton(QStringLiteral("btnxls"), QStringLiteral("XLS"), QColor(0x1f, 0x7a, 0x3d));
    btnhtm = fileButton(QStringLiteral("btnhtm"), QStringLiteral("HTM"), QColor(0x2a, 0x5d, 0xa8));
    files->addStretch();
    side->addLayout(files);
    BtnPrintDevices = button(QStringLiteral("BtnPrintDevices"), QStringLiteral("izpis stanja"), PanelGridPostanki);
    side->addWidget(BtnPrintDevices);
    // Receives run faults from Event4. It is a cut label with word wrap, so a long fault wraps
    // instead of widening the panel.
    lerr = cutLabel(QStringLiteral("lerr"), PanelGridPostanki);
    lerr->setWordWrap(true);
    lerr->setStyleSheet(QStringLiteral("color:#b00000"));
    side->addWidget(lerr);
    side->addStretch();
    // The busy signs and the device label are shown only while a run is going.
    for (QWidget *w : std::initializer_list<QWidget *>{ppost, ppost1, lpostid})
        w->setVisible(false);

    // The two grids and the hourly profile.
    auto *grids = new QSplitter(Qt::Vertical, ReportSplitter);
    // The top row holds the day grid with the picture column beside it; the lower pane holds the
    // stops grid.
    grids->setObjectName(QStringLiteral("ReportGrids"));
    auto *top = new QWidget(grids);
    auto *topLay = new QHBoxLayout(top);
    topLay->setContentsMargins(0, 0, 0, 0);
    // The day grid shows ClogPst1, one row per device and day. Its current row drives the stop
    // filter and the hourly picture through timerMasterDetail.
    RxGridpostanki = new TDataGrid(ClogPst1, top);
    RxGridpostanki->setObjectName(QStringLiteral("RxGridpostanki"));
    topLay->addWidget(RxGridpostanki, 1);
    auto *picture = new QVBoxLayout;
    // Holds either the hourly picture, sized to the pixmap by ShowHourlyProfile, or fault text set
    // by ShowHourlyPictureFault.
    iurni = new chrome::CutLabel(top);
    iurni->setObjectName(QStringLiteral("iurni"));
    iurni->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    iurni->setWordWrap(true); // a fault stands in for the picture
    iurni->setStyleSheet(QStringLiteral("color:#b00000"));
    btnPeriod = button(QStringLiteral("btnPeriod"), QStringLiteral("obdobje"), top);
    picture->addWidget(iurni);
    picture->addWidget(btnPeriod, 0, Qt::AlignLeft);
    picture->addStretch();
    topLay->addLayout(picture);
    // The stops grid shows Clogpst2x, filtered by FilterStopDetails to the current day.
    Rxgridpostankip = new TDataGrid(Clogpst2x, grids);
    Rxgridpostankip->setObjectName(QStringLiteral("Rxgridpostankip"));
    grids->addWidget(top);
    grids->addWidget(Rxgridpostankip);
    grids->setStretchFactor(0, 1);
    grids->setStretchFactor(1, 1);

    // These number formats are set on the dataset fields, so they apply to the printed report too,
    // not only to the grids.
    ClogPst1->FieldByName(QStringLiteral("SKUPAJ"))->SetDisplayFormat(QStringLiteral(",##0"));
    for (const char *f : {"HITROST", "RAZDALJA", "maxhitrost"})
        Clogpst2x->FieldByName(QString::fromLatin1(f))->SetDisplayFormat(QStringLiteral(",##0"));
    using Col = TDataSetModel::Column;
    // Each column gives the field, its header and an optional display format. The width list runs
    // in the same order: ten widths for ten columns.
    RxGridpostanki->setColumns({Col{QStringLiteral("DATUM"), QStringLiteral("datum"), QStringLiteral("dd.mm.yyyy")},
                                Col{QStringLiteral("UPORABNIK"), QStringLiteral("id.napr"), {}},
                                Col{QStringLiteral("UPOPIS"), QStringLiteral("opis"), {}},
                                Col{QStringLiteral("MINCAS"), QStringLiteral("start"), QStringLiteral("hh:nn")},
                                Col{QStringLiteral("CASMAX"), QStringLiteral("konec"), QStringLiteral("hh:nn")},
                                Col{QStringLiteral("SKUPAJ"), QStringLiteral("pot"), {}},
                                Col{QStringLiteral("POVPHITROST"), QStringLiteral("pov.hitr"), {}},
                                Col{QStringLiteral("MAXHITROST"), QStringLiteral("max.hit."), {}},
                                Col{QStringLiteral("voznje"), QStringLiteral("vožnje"), {}},
                                Col{QStringLiteral("postanki"), QStringLiteral("postanki"), {}}},
                               {78, 60, 110, 44, 44, 60, 54, 54, 60, 60});
    // Twelve columns, twelve widths.
    Rxgridpostankip->setColumns({Col{QStringLiteral("TIPOPIS"), QStringLiteral("vrsta"), {}},
                                 Col{QStringLiteral("CAS"), QStringLiteral("prihod"), QStringLiteral("hh:nn")},
                                 Col{QStringLiteral("Odhod"), QStringLiteral("odhod"), {}},
                                 Col{QStringLiteral("ptrajanjes"), QStringLiteral("postanek"), {}},
                                 Col{QStringLiteral("LOKACIJA"), QStringLiteral("lokacija"), {}},
                                 Col{QStringLiteral("TRAJANJES"), QStringLiteral("vožnja"), {}},
                                 Col{QStringLiteral("RAZDALJA"), QStringLiteral("razdalja"), {}},
                                 Col{QStringLiteral("HITROST"), QStringLiteral("hitrost"), {}},
                                 Col{QStringLiteral("maxhitrost"), QStringLiteral("max.hit."), {}},
                                 Col{QStringLiteral("driverName"), QStringLiteral("voznik"), {}},
                                 Col{QStringLiteral("wx"), QStringLiteral("lon."), {}},
                                 Col{QStringLiteral("wy"), QStringLiteral("lat."), {}}},
                                {84, 50, 150, 64, 240, 64, 64, 54, 54, 110, 130, 130});
    // Called for each drawn row: the background comes from DayRowBackground, given the row's DATUM
    // as text and as a date with the default locale, and the text is always black.
    RxGridpostanki->CellParams = [this](int row) {
        const int f = ClogPst1->FieldIndex(QStringLiteral("DATUM"));
        const QVariant v = ClogPst1->ValueAt(row, f);
        return TDataGrid::RowColors{DayRowBackground(ClogPst1->TextAt(row, f), v.toDateTime(), QLocale()),
                                    QColor(Qt::black)};
    };

    // The side panel scrolls rather than setting the window's least height.
    auto *sideScroll = new QScrollArea(ReportSplitter);
    sideScroll->setObjectName(QStringLiteral("PanelGridPostankiScroll"));
    sideScroll->setFrameShape(QFrame::NoFrame);
    sideScroll->setWidgetResizable(true);
    sideScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // setWidget reparents the panel into the scroll area, so the splitter's first widget is the
    // scroll area and not the panel.
    sideScroll->setWidget(PanelGridPostanki);
    ReportSplitter->addWidget(sideScroll);
    ReportSplitter->addWidget(grids);
    // Only the grids take extra width; the side panel keeps its width while the window is resized.
    ReportSplitter->setStretchFactor(1, 1);
    connect(ReportSplitter, &QSplitter::splitterMoved, this,
            [this] { m_panelGridPostankiWidth = ReportSplitter->sizes().value(0); });
    repLay->addWidget(ReportSplitter, 1);

    // activated fires only on the user's own choice, so setting the index from code does not
    // overwrite Eidnaprava and lopis.
    connect(EnapravaSelect, qOverload<int>(&QComboBox::activated), this, [this](int) { EnapravaSelectChange(); });
    connect(BtnRepDevice, &QPushButton::clicked, this, &TFflotar::BtnpostankiClick);
    connect(BtnRepDate, &QPushButton::clicked, this, &TFflotar::BtnShowDateClick);
    connect(cpo, &chrome::ToggleImage::clicked, this, &TFflotar::cpoClick);
    connect(curni, &chrome::ToggleImage::clicked, this, &TFflotar::curniClick);
    connect(conlyprint, &chrome::ToggleImage::clicked, this, &TFflotar::conlyprintClick);
    connect(BtnShowprint, &QPushButton::clicked, this, &TFflotar::BtnPrintreportClick);
    connect(btntpdf, &QToolButton::clicked, this, &TFflotar::btntpdfClick);
    connect(btnxls, &QToolButton::clicked, this, &TFflotar::btnxlsClick);
    connect(btnhtm, &QToolButton::clicked, this, &TFflotar::btnhtmClick);
    connect(BtnPrintDevices, &QPushButton::clicked, this, &TFflotar::BtnPrintDevicesClick);
    connect(btnPeriod, &QPushButton::clicked, this, &TFflotar::btnPeriodClick);
    connect(LreportStateDrive, &chrome::ClickLabel::doubleClicked, this, &TFflotar::LreportStateDriveDblClick);

    popreport = new QMenu(RxGridpostanki);
    popreport->setObjectName(QStringLiteral("popreport"));
    MenuItem1 = popreport->addAction(QStringLiteral("zahtevaj preračun"));
    MenuItem1->setObjectName(QStringLiteral("MenuItem1"));
    // The single menu entry asks the server to recompute the current day's device and date
    // (MenuItem1Click).
    connect(MenuItem1, &QAction::triggered, this, &TFflotar::MenuItem1Click);
    RxGridpostanki->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(RxGridpostanki, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The row under the mouse becomes the current day first.
        const QModelIndex at = RxGridpostanki->indexAt(pos);
        if (at.isValid())
            RxGridpostanki->dataModel()->setCurrentRow(at.row());
        // The menu is placed at the viewport position mapped to screen coordinates, the same
        // viewport coordinates indexAt used.
        popreport->popup(RxGridpostanki->viewport()->mapToGlobal(pos));
    });
}

void TFflotar::setupReportWorker()
{
    // c holds the hourly rows. reppst binds it as rstatusrp for the printed report and report2
    // binds it for the hourly picture, and both filter it by day id.
    c = new TClientDataSet(QStringLiteral("c"), this);
    reppst = std::make_unique<report::Report>();
    rep = std::make_unique<report::Report>();
    report2 = std::make_unique<report::Report>();
    // Bound with first and next hooks: while the printed report walks the stops, dlogpstFirst and
    // dlogpstNext keep ClogPst1 on the stop's day and c filtered to that day.
    reppst->bindDataset(QStringLiteral("dlogpst"), Clogpst2x, {[this] { dlogpstFirst(); }, [this] { dlogpstNext(); }});
    reppst->bindDataset(QStringLiteral("dlogpsth"), ClogPst1);
    reppst->bindDataset(QStringLiteral("rstatusrp"), c);
    reppst->bindDataset(QStringLiteral("rusr"), Cusr);
    rep->bindDataset(QStringLiteral("ravto"), Cnaprave);
    report2->bindDataset(QStringLiteral("rstatusrp"), c);

    // The timer keeps running from here on. Each tick compares the current day with the one shown,
    // see timerMasterDetailTimer.
    connect(timerMasterDetail, &QTimer::timeout, this, &TFflotar::timerMasterDetailTimer);
    timerMasterDetail->start();

    ReportLink = std::make_shared<remoting::ServiceLink>(ch4);
    // Made in the main thread when the worker really starts: a restart of an
    // all-devices run takes the device list's current row of that moment.
    t4->OnStart = [this](TBMDThread *, TBMDExecuteThread *, TBMDRequest &data) {
        // The device under the cursor is read when each run starts, so every restarted all-devices
        // run takes the device the list has moved to.
        const QString current = DeviceUnderCursor();
        if (ReportMode == QLatin1String("0")) {
            showSpinner(ppost, true);
        } else {
            showSpinner(ppost1, true);
            lpostid->setText(current + QStringLiteral("..."));
            lpostid->setVisible(true);
        }
        // Only the recompute steps of mode "1" set RecomputeDevice; the closing read of mode "2"
        // leaves it as it was.
        if (ReportMode == QLatin1String("1"))
            RecomputeDevice = current;
        // Every input is copied into the request here, in the main thread, and the execute handler
        // uses only the request.
        ReportRequest req;
        req.call = PrepareCall(ReportLink);
        req.mode = ReportMode;
        req.device = Eidnaprava->text();
        req.from = epod->date();
        req.to = epdo->date();
        req.day = pdat->date();
        req.onlyRead = conlyprint->Tag() == 1;
        req.current = current;
        req.deviceFilter = DeviceFilter;
        data = std::move(req);
    };
    // Runs on the worker thread. Only when ExecuteReportRequest returns true is Event4 queued to
    // the main thread, with a pointer into the same request data.
    t4->OnExecute = [this](TBMDThread *, TBMDExecuteThread *thread, TBMDRequest &data) {
        ReportRequest *req = RequestOf<ReportRequest>(data);
        WriteDebugLog(QStringLiteral(" flotar.t4.execute."));
        if (req && ExecuteReportRequest(*req))
            thread->Synchronize([this, req](TBMDThread *) { Event4(*req); });
    };
    // A completed run has already been handled in Event4. Any other end (a refused, failed or
    // stopped run) still needs its busy sign removed.
    t4->OnTerminate = [this](TBMDThread *, TBMDExecuteThread *, TBMDRequest &data) {
        const ReportRequest *req = RequestOf<ReportRequest>(data);
        if (!req || !req->completed) {
            // Ended without its completion (refused, failed or stopped): its
            // busy sign goes, and an all-devices run ends here.
            const QString mode = req ? req->mode : ReportMode;
            if (mode == QLatin1String("0")) {
                showSpinner(ppost, false);
            } else {
                showSpinner(ppost1, false);
                lpostid->setVisible(false);
                // Setting the mode back to "0" ends the all-devices loop, because the restart
                // check below then fails.
                ReportMode = QStringLiteral("0");
            }
        }
        // This is the all-devices loop. With three devices, three recompute runs each move
        // Cnaprave on in Event4, the third reaches Eof and switches to "2", one read run follows,
        // and its Event4 sets "0", so nothing restarts after it.
        if (ReportMode == QLatin1String("1") || ReportMode == QLatin1String("2"))
            t4->Start();
    };
}

// ---- runs -------------------------------------------------------------------------------

void TFflotar::EnapravaSelectChange()
{
    // Does nothing when no entry is selected (index -1).
    if (EnapravaSelect->currentIndex() < 0)
        return;
    Eidnaprava->setText(EnapravaSelect->currentData().toString());
    lopis->setText(EnapravaSelect->currentText());
}

void TFflotar::BtnpostankiClick()
{
    // The id has to be a row of the device list; otherwise both labels are cleared so that no
    // later print uses a stale device.
    if (!Cnaprave->Active() || !Cnaprave->Locate(QStringLiteral("idnaprava"), Eidnaprava->text())) {
        Eidnaprava->clear();
        lopis->clear();
        showMessage(QStringLiteral("izberite napravo iz seznama"));
        return;
    }
    // The boxes' own refusal comes first, then a further refusal for each day from
    // ShortDateRefusal; the first message found stops the run.
    if (daysRefused(*this, {epod, epdo}))
        return;
    for (const QDate &day : {epod->date(), epdo->date()}) {
        const QString refusal = ShortDateRefusal(day);
        if (!refusal.isEmpty()) {
            showMessage(refusal);
            return;
        }
    }
    pdat->setFocus();
    // Switches the window from tracking to history, and stops t2 and aborts its socket, so the
    // tracking fetch is not running alongside the report run.
    if (Tag(LMainBtnTracking) == 1) {
        SetTag(LMainBtnTracking, 0);
        par.setParam(QStringLiteral("zvrsta"), QStringLiteral("ZGODOVINA"));
        UpdateTimeCaption();
        if (t2 && t2->Running()) {
            t2->Stop();
            tcp2->abort();
        }
    }
    // Clears a day filter that printing might have left, so the new run's days are all visible.
    ClogPst1->SetFilter(QString());
    // Only one run at a time. Note that tracking has already been turned off by this point.
    if (t4->Running())
        return;
    // The mode has to be set before Start, because t4's start handler reads it to choose the
    // spinner and fill the request.
    ReportMode = QStringLiteral("0");
    t4->Start();
    // Both grids are emptied as the run starts. Clearing StopsReadFault makes the hourly picture
    // redraw for an empty day instead of showing an old fault.
    ClogPst1->EmptyDataSet();
    Clogpst2x->EmptyDataSet();
    StopsReadFault.clear();
    ShowHourlyProfile();
    // Clearing the ready flag makes the next timer tick remove the stop filter and name foreign
    // stops again for the new rows.
    StopDetailsReady = false;
    // The next print or file button press must prepare the report again.
    ReportChanged = true;
    timerMasterDetail->start();
}

void TFflotar::BtnShowDateClick()
{
    if (daysRefused(*this, QList<QWidget *>{pdat}))
        return;
    const QString refusal = ShortDateRefusal(pdat->date());
    if (!refusal.isEmpty()) {
        showMessage(refusal);
        return;
    }
    // While tracking, the user fixes the history window first; the day's run
    // then has the line to itself.
    if (Tag(LMainBtnTracking) == 1) {
        // Leaves tracking through the history button's own handler, then stops and aborts the
        // tracking fetch just as the device run does.
        BtnzgodovinaClick();
        if (t2 && t2->Running()) {
            t2->Stop();
            tcp2->abort();
        }
    }
    if (t4->Running())
        return;
    // The loop starts at the first device; each completed step in mode "1" moves on by one.
    Cnaprave->First();
    ReportMode = QStringLiteral("1");
    t4->Start();
    ReportChanged = true;
    timerMasterDetail->start();
}

void TFflotar::Event4(ReportRequest &r)
{
    WriteDebugLog(QStringLiteral(" flotar.Event4."));
    // Marks the run completed so that t4's terminate handler skips its cleanup.
    r.completed = true;
    // A recompute step loads nothing; at the end of the list the next run becomes the read (mode
    // "2").
    if (r.mode == QLatin1String("1")) {
        Cnaprave->Next();
        if (Cnaprave->Eof())
            ReportMode = QStringLiteral("2");
        return;
    }
    // New data replaces the hourly, stops and day tables only when the run loaded. A failed read
    // leaves the old tables in place.
    if (r.loaded) {
        StopsReadFault.clear();
        Setdata(r.hours, c);
        Setdata(r.stops, Clogpst2);
        Setdata(r.days, c1);
    }
    if (r.mode == QLatin1String("2")) {
        ReportMode = QStringLiteral("0");
        // The grids keep the data of the last run that loaded.
        if (r.loaded)
            ReportAllDevices = QStringLiteral("1");
        showSpinner(ppost1, false);
        lpostid->setVisible(false);
        // A read error is shown; a successful load clears the earlier error; otherwise lerr is
        // left unchanged.
        if (!r.readError.isEmpty())
            lerr->setText(QueryFailedText(r.readError));
        else if (r.loaded)
            lerr->clear();
        return;
    }
    // Tables that could not be read leave the grids as the last run filled them.
    if (r.loaded || !r.computeError.isEmpty())
        ReportAllDevices = QStringLiteral("0");
    showSpinner(ppost, false);
    // A computation error is shown as it is and takes precedence over a read error, which is
    // wrapped by QueryFailedText.
    const QString failure = !r.computeError.isEmpty() ? r.computeError
                            : !r.readError.isEmpty()  ? QueryFailedText(r.readError)
                                                      : QString();
    if (!failure.isEmpty())
        lerr->setText(failure);
    else if (r.loaded)
        lerr->clear();
    // The grids were emptied for this run: the picture says why they stay so.
    if (!r.loaded && !failure.isEmpty()) {
        StopsReadFault = failure;
        ShowHourlyProfile();
    }
}

// ---- toggles ------------------------------------------------------------------------------

void TFflotar::cpoClick()
{
    // The stops report toggle changes which template is printed, so the next print prepares again;
    // the hourly toggle below works the same way.
    ReportChanged = true;
    cpo->setOn(cpo->Tag() != 1);
}

void TFflotar::curniClick()
{
    ReportChanged = true;
    curni->setOn(curni->Tag() != 1);
}

void TFflotar::conlyprintClick()
{
    // Does not mark the report as changed: it only sets onlyRead for the next run's request.
    conlyprint->setOn(conlyprint->Tag() != 1);
}

// ---- master-detail --------------------------------------------------------------------------

void TFflotar::timerMasterDetailTimer()
{
    if (!FEarth1)
        return;
    // The day's ID, or empty when there is no day. Nothing is done while the same day is shown and
    // the details are ready.
    const QString id = fieldText(ClogPst1, "ID");
    if (id == StopDetailsDayId && StopDetailsReady)
        return;
    // The timer is stopped during the refilter, which may geocode and draw the picture, and
    // started again afterwards.
    timerMasterDetail->stop();
    FilterStopDetails();
    StopDetailsDayId = id;
    timerMasterDetail->start();
}

void TFflotar::FilterStopDetails()
{
    // The first pass after a run removes the stop filter so that every foreign stop in the new
    // rows gets named.
    if (!StopDetailsReady) {
        setFilter(Clogpst2x, QString());
        GeocodeForeignStops();
    }
    const TField *datum = ClogPst1->FieldByName(QStringLiteral("DATUM"));
    // Without a current day with a date, hasDay is false and StopDetailsFilter decides the filter
    // from the device and today's date.
    const bool hasDay = !ClogPst1->IsEmpty() && !datum->IsNull();
    const QString filter = StopDetailsFilter(hasDay, datum->AsDateTime(), fieldText(ClogPst1, "UPORABNIK"),
                                             fromDayCount(Now()).date());
    // The filter is set only when the text differs, so the stops dataset is not filtered again for
    // an unchanged day.
    if (Clogpst2x->Filter() != filter)
        setFilter(Clogpst2x, filter);
    ShowHourlyProfile();
    StopDetailsReady = true;
}

void TFflotar::GeocodeForeignStops()
{
    // Names foreign stops only when CAbroad is checked.
    if (!CAbroad->isChecked())
        return;
    // The ControlsOff guard lives for the whole naming pass.
    ControlsOff off(Clogpst2x);
    // Without FEarth1, each position gets an empty name.
    NameForeignStops(*Clogpst2x, [](const QString &position) {
        return FEarth1 ? FEarth1->ReverseGeocode(position) : QString();
    });
}

void TFflotar::ShowHourlyProfile()
{
    // Not while an all-devices run goes on.
    btnPeriod->setVisible(ReportMode == QLatin1String("0"));
    // The tables of the last run could not be read: a picture of the
    // template alone would read as a day without data.
    if (!StopsReadFault.isEmpty() && ClogPst1->IsEmpty()) {
        // Shows the fault only while the days are empty; once a day is loaded, the picture is
        // drawn again.
        ShowHourlyPictureFault(StopsReadFault);
        return;
    }
    // While the hourly dataset is inactive, the label keeps whatever it showed before.
    if (!c->Active())
        return;
    const QString temp = AppDir + QStringLiteral("temp");
    QDir().mkpath(temp);
    const QString id = fieldText(ClogPst1, "ID");
    const QString base = temp + QLatin1Char('/') + id;
    // An empty id becomes -1, so the filter text always contains a number.
    setFilter(c, QStringLiteral("id=") + (id.isEmpty() ? QStringLiteral("-1") : id));
    report2->clear();
    QString fault;
    const QString path = templateFile(AppDir, LngCode, QStringLiteral("urni.fr3"));
    // A missing template gets its own message and then falls through to the failed case.
    switch (report::loadTemplate(*report2, path, &fault)) {
    case report::TemplateLoad::Loaded:
        break;
    case report::TemplateLoad::Missing:
        fault = report::missingTemplateMessage(path);
        [[fallthrough]];
    case report::TemplateLoad::Failed:
        // The last picture is another day's. Told once, not at every day;
        // the picture's place says it for every day.
        ShowHourlyPictureFault(fault);
        // The error window opens only when the fault text differs from the last one, so moving
        // through the days does not repeat it.
        if (fault != HourlyProfileFault)
            showError(kTemplateFaultTitle, fault, kTemplateFaultKey);
        HourlyProfileFault = fault;
        return;
    }
    // Cleared once a load succeeds, so the same fault is reported again if it comes back later.
    HourlyProfileFault.clear();
    report2->clearVariables();
    // The picture's variables come from the current day of ClogPst1.
    for (const auto &v : HourlyProfileVariables(*ClogPst1))
        report2->setVariable(v.first, v.second);
    // The file read back afterwards is the one named base plus ".1.jpg".
    const QString picture = base + QStringLiteral(".1.jpg");
    QString err;
    if (!report::writeJpeg(report2->prepare(), base, 96, &err)) {
        ShowHourlyPictureFault(HourlyPictureFailedText(err));
        return;
    }
    // A JPEG that cannot be read back is reported with its path as the reason.
    const QPixmap pm(picture);
    if (pm.isNull()) {
        ShowHourlyPictureFault(HourlyPictureFailedText(QDir::toNativeSeparators(picture)));
        return;
    }
    iurni->setPixmap(pm);
    // Fixes the label to the picture's size; ShowHourlyPictureFault removes this limit again.
    iurni->setFixedSize(pm.size());
}

void TFflotar::ShowHourlyPictureFault(const QString &text)
{
    // In the picture's place, as wide as the picture was, so that the grid
    // beside it does not jump.
    const int width = std::max(iurni->width(), 200);
    iurni->clear();
    // The fixed size from the picture is removed first, so only the width is fixed and the height
    // follows the text.
    iurni->setMinimumSize(0, 0);
    iurni->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    iurni->setFixedWidth(width);
    iurni->setText(text);
}

void TFflotar::btnPeriodClick()
{
    // Does nothing without the profile window, or when one of the range boxes refuses its day.
    if (!Fprofil || daysRefused(*this, {epod, epdo}))
        return;
    Fprofil->show();
    Fprofil->raise();
    Fprofil->BuildProfile();
}

void TFflotar::MenuItem1Click()
{
    // Needs a current day with a date. An empty or inactive day table, or a null DATUM, leaves the
    // menu without effect.
    if (!ClogPst1->Active() || ClogPst1->IsEmpty())
        return;
    const TField *datum = ClogPst1->FieldByName(QStringLiteral("DATUM"));
    if (datum->IsNull())
        return;
    const QString sql = RecomputeStatement(fieldText(ClogPst1, "UPORABNIK"), datum->AsDateTime().date());
    // A channel of its own, so that the request never waits behind (or
    // cuts into) a stops fetch on Ch3; the same port as the workers'.
    if (!RecomputeLink) {
        RecomputeLink = std::make_shared<remoting::ServiceLink>(
            std::make_shared<remoting::TcpChannel>(QString(), Ch3->port()));
        RecomputeLink->channel->setReadTimeout(200000);
    }
    // Only a result of 0 asks the user to refresh. A failed call shows the exception text and
    // returns; any other result shows nothing.
    int result = -1;
    try {
        const remoting::ServiceCall call = PrepareCall(RecomputeLink);
        result = call.service().ExecSQL(QStringLiteral("flotar"), sql);
    } catch (const std::exception &e) {
        showMessage(QString::fromUtf8(e.what()));
        return;
    }
    if (result == 0)
        showMessage(QStringLiteral("osvežite rezultate"));
}

void TFflotar::LreportStateDriveDblClick()
{
    // The open designer edits the same report: its unsaved text is asked
    // about first, and kept (with that window) on "cancel".
    if (DesignerWindow && !DesignerWindow->close()) {
        DesignerWindow->raise();
        return;
    }
    // This path is built directly under AppDir and not through templateFile, so the designer edits
    // that file.
    const QString path = AppDir + QStringLiteral("porociloSI.fr3");
    // The designer works on reppst, the same report the print uses. The print loads its template
    // again each time, so that the change is picked up.
    reppst->load(path);
    reppst->clearVariables();
    for (const auto &v : StopsDesignerVariables(lopis->text(), Eidnaprava->text(), Lpartner->text()))
        reppst->setVariable(v.first, v.second);
    auto *designer = new report::ReportDesigner(*reppst, path, this);
    // The window is deleted when it closes; DesignerWindow is checked at the start of this handler
    // before a second designer is opened.
    designer->setAttribute(Qt::WA_DeleteOnClose);
    DesignerWindow = designer;
    designer->show();
}

// ---- the printed report -------------------------------------------------------------------------

void TFflotar::dlogpstFirst()
{
    // Moves ClogPst1 to the day of the current stop, found by device and date, and limits c to
    // that day's hours, so the report prints each stop under its own day.
    const QString user = fieldText(Clogpst2x, "UPORABNIK");
    const QString day = fieldText(Clogpst2x, "DATUM");
    ClogPst1->Locate(QStringLiteral("UPORABNIK;DATUM"), QVariantList{user, day});
    setFilter(c, QStringLiteral("id=") + fieldText(ClogPst1, "ID"));
}

void TFflotar::dlogpstNext()
{
    // Finds the day again only when the stop's device or date differs from the current day.
    if (fieldText(Clogpst2x, "UPORABNIK") != fieldText(ClogPst1, "UPORABNIK")
        || fieldText(Clogpst2x, "DATUM") != fieldText(ClogPst1, "DATUM"))
        dlogpstFirst();
}

void TFflotar::btntiskajClick()
{
    // Does nothing when no change has been marked since the last preparation. The print and file
    // buttons mark a change before calling this.
    if (!ReportChanged || daysRefused(*this, {epod, epdo, pdat}))
        return;
    // Files of an earlier preparation are not this one's: a button opens
    // only what this preparation writes.
    ExportPdf.clear();
    ExportHtm.clear();
    ExportXls.clear();
    ExportPdfFault.clear();
    ExportHtmFault.clear();
    ExportXlsFault.clear();
    // At least one of the two reports must be chosen; this returns before any filter is touched,
    // so no restore is needed.
    if (cpo->Tag() != 1 && curni->Tag() != 1) {
        showError(QStringLiteral("info"), QStringLiteral("Izberite vsaj eno poročilo"), QStringLiteral("main_4"));
        return;
    }
    QString keptFilter;
    // Puts the stops filter back as it was, restarts the master-detail timer and clears the day
    // filter. Every exit after the filters change calls it.
    auto restore = [&] {
        Clogpst2x->SetFilterFunction(nullptr);
        setFilter(Clogpst2x, keptFilter);
        timerMasterDetail->start();
        setFilter(ClogPst1, QString());
    };
    try {
        // 3, 4: only days with distance are printed.
        setFilter(ClogPst1, QStringLiteral("skupaj>0"));
        // The template is chosen from the two toggles and looked up for the current language.
        const QString name = StopsReportTemplate(cpo->Tag() == 1, curni->Tag() == 1);
        const QString path = templateFile(AppDir, LngCode, name);
        // 5
        timerMasterDetail->stop();
        // The text filter is saved so that restore can put it back.
        keptFilter = Clogpst2x->Filter();
        const QString user = fieldText(Clogpst2x, "UPORABNIK");
        if (!user.isEmpty())
            ClogPst1->Locate(QStringLiteral("UPORABNIK;DATUM"), QVariantList{user, fieldText(Clogpst2x, "DATUM")});
        // Every stop of a printed day; the stops of the days left out go
        // too, or they would print under another day's statistics.
        QSet<QString> printed;
        // Each printed day's key is the device, a "|" and the day, both as shown text. The stops
        // filter keeps a stop only if its own key is in the set.
        const int pu = ClogPst1->FieldIndex(QStringLiteral("UPORABNIK"));
        const int pd = ClogPst1->FieldIndex(QStringLiteral("DATUM"));
        for (int i = 0; i < ClogPst1->RecordCount(); ++i)
            printed.insert(ClogPst1->TextAt(i, pu) + QLatin1Char('|') + ClogPst1->TextAt(i, pd));
        const int su = Clogpst2x->FieldIndex(QStringLiteral("UPORABNIK"));
        const int sd = Clogpst2x->FieldIndex(QStringLiteral("DATUM"));
        // The text filter is removed, so only the function filter decides which stops remain.
        Clogpst2x->SetFilter(QString());
        Clogpst2x->SetFilterFunction([printed, su, sd](const TRecordRef &r) {
            return printed.contains(r.asString(su) + QLatin1Char('|') + r.asString(sd));
        });
        Clogpst2x->SetFiltered(true);
        // 6
        if (Clogpst2x->IsEmpty()) {
            showError(QStringLiteral("info"), QStringLiteral("Ni podatkov za izpis"), QStringLiteral("main_4"));
            restore();
            return;
        }
        // 7 - 9
        reppst->clearVariables();
        reppst->clear();
        QString fault;
        // The report was cleared, so a template that is missing or fails to load leaves nothing to
        // print.
        const report::TemplateLoad load = report::loadTemplate(*reppst, path, &fault);
        // The report was cleared for the template: without it there is
        // nothing to print, as with one that does not load.
        if (load == report::TemplateLoad::Missing)
            fault = report::missingTemplateMessage(path);
        if (load != report::TemplateLoad::Loaded) {
            // No empty preview or files.
            ReportPreview = false;
            showError(kTemplateFaultTitle, fault, kTemplateFaultKey);
            restore();
            return;
        }
        // Filters the hours to the current day, or to -1 when no day passed the day filter.
        if (c->Active())
            setFilter(c, QStringLiteral("id=") + (ClogPst1->IsEmpty() ? QStringLiteral("-1") : fieldText(ClogPst1, "ID")));
        StopsReportInput in;
        // Takes the kind of the last run that loaded: all devices on one day, or one device over
        // the range.
        in.allDevices = ReportAllDevices == QLatin1String("1");
        in.description = lopis->text();
        in.deviceId = Eidnaprava->text();
        in.from = epod->date();
        in.to = epdo->date();
        in.day = pdat->date();
        in.partner = Lpartner->text();
        in.stops = cpo->Tag() == 1;
        in.hours = curni->Tag() == 1;
        for (const auto &v : StopsReportVariables(in))
            reppst->setVariable(v.first, v.second);
        // 10: the three copies in the temp folder, every time.
        const report::PreparedReport prepared = reppst->prepare();
        const QString temp = AppDir + QStringLiteral("temp");
        QDir().mkpath(temp);
        // The file name is built from HistDevice and the start day, so each new preparation for
        // them writes over the same three files.
        const QString base = ReportExportBase(temp, HistDevice, epod->date());
        // A file that was not written keeps why, for its button to tell;
        // the earlier file of that name is not this report.
        using Writer = bool (*)(const report::PreparedReport &, const QString &, QString *);
        // A successful writer stores the path it wrote. A failed one leaves that path empty, as
        // cleared above, and stores the reason for the button to show.
        const auto write = [&](Writer writer, const QString &path, QString &written, QString &fault) {
            QString err;
            if (writer(prepared, path, &err)) {
                written = path;
                return;
            }
            WriteDebugLog(QStringLiteral(" flotar.btntiskaj. ") + err);
            fault = ReportFileFailedText(path, err);
        };
        write(&report::writePdf, base + QStringLiteral(".pdf"), ExportPdf, ExportPdfFault);
        write(&report::writeHtml, base + QStringLiteral(".htm"), ExportHtm, ExportHtmFault);
        write(&report::writeXlsx, base + QStringLiteral(".xlsx"), ExportXls, ExportXlsFault);
        // 11
        ReportChanged = false;
        if (ReportPreview)
            showReport(prepared);
        ReportPreview = false;
        // 12
        restore();
    } catch (const std::exception &e) {
        // Neither a preview nor files: said, so that no button passes an
        // earlier file off as this report.
        WriteDebugLog(QStringLiteral(" flotar.btntiskaj. ") + QString::fromUtf8(e.what()));
        // The filters go back first, and no preview is opened. The message says that nothing was
        // prepared.
        restore();
        ReportPreview = false;
        showMessage(ReportNotPreparedText(QString::fromUtf8(e.what())));
    } catch (...) {
        restore();
        ReportPreview = false;
        showMessage(ReportNotPreparedText(QString()));
    }
}

void TFflotar::showReport(const report::PreparedReport &prepared)
{
    // The earlier preview is closed first, so one preview window is shown at a time.
    if (PreviewWindow)
        PreviewWindow->close();
    PreviewWindow = new report::ReportPreview(prepared, this);
    PreviewWindow->show();
}

void TFflotar::BtnPrintreportClick()
{
    // Marks a change and asks for a preview, so a press always prepares and shows the report
    // again.
    ReportChanged = true;
    ReportPreview = true;
    btntiskajClick();
}

// A file button writes the report as it is now: the template may have been
// changed in the designer and the rows edited since the last preparation,
// which nothing else marks as a change.
void TFflotar::writeAndOpenReportFile(const QString TFflotar::*written, const QString TFflotar::*fault)
{
    // The file buttons prepare without a preview and always prepare again.
    ReportPreview = false;
    ReportChanged = true;
    btntiskajClick();
    // When this kind of file failed, its reason is shown instead of opening anything; the other
    // two files may still have been written.
    if (!(this->*fault).isEmpty()) {
        showMessage(this->*fault);
        return;
    }
    // Empty when the preparation refused: it has said why.
    OpenWrittenFile(this->*written, [this](const QString &m) { showMessage(m); });
}

void TFflotar::btntpdfClick()
{
    // The member pointers choose which path and fault this button reads after preparing; the XLS
    // and HTM buttons do the same with their own fields.
    writeAndOpenReportFile(&TFflotar::ExportPdf, &TFflotar::ExportPdfFault);
}

void TFflotar::btnxlsClick()
{
    writeAndOpenReportFile(&TFflotar::ExportXls, &TFflotar::ExportXlsFault);
}

void TFflotar::btnhtmClick()
{
    writeAndOpenReportFile(&TFflotar::ExportHtm, &TFflotar::ExportHtmFault);
}

void TFflotar::BtnPrintDevicesClick()
{
    const QString name = QStringLiteral("naprave.fr3");
    const QString path = templateFile(AppDir, LngCode, name);
    // Without its own template the device list would print in whatever
    // layout the report held last.
    if (!QFileInfo::exists(path)) {
        showMessage(QStringLiteral("Report ne obstaja: ") + name);
        return;
    }
    QString fault;
    // Only a failed load stops here: a missing file was already refused by the existence check
    // above.
    if (report::loadTemplate(*rep, path, &fault) == report::TemplateLoad::Failed) {
        showMessage(fault);
        return;
    }
    rep->clearVariables();
    // The device list template receives only the partner text as a variable.
    rep->setVariable(QStringLiteral("lpartner"), Lpartner->text());
    // Opens in the single preview window and closes any earlier preview.
    showReport(rep->prepare());
}

} // namespace flotar

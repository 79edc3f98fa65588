/*
 * Builds the map page from the provider's template, writes it to "mapg.htm" and navigates the
 * browser there, then runs the program's statements in the loaded page and reports any that throw.
 * The waits here (the first page load, and a geocoding answer) keep processing events one waitStep
 * at a time, and they check a QPointer after each step, because those events may destroy the
 * bridge. MapLock covers only the file write, the navigation and the hand-over of a statement.
 * Geocode asks the page first and then falls back to MapGeocoder and its gazetteer.
 */
#include "mappagebridge.h"

#include "inifile.h"
#include "mapgeocoder.h"
#include "mappagestate.h"
#include "pagebuilder.h"
#include "savefile.h"
#include "cp1250.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>

#include <memory>
#include <optional>

namespace flotar {

// A function-local static, so every caller shares one mutex; being recursive, the thread holding
// it may lock it again.
QRecursiveMutex &MapLock()
{
    static QRecursiveMutex lock;
    return lock;
}

namespace {

// What the gazetteer needs of the time given, so that its answer is in time
// when the geocoder used all the rest.
constexpr int kGazetteerReserveMs = 150;

qint64 monotonicMs()
{
    // The clock starts on the first call; only differences between its values are used.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

// Templates are UTF-8; an older 8-bit one is read as Windows-1250.
QString decodeTemplate(const QByteArray &bytes)
{
    // Strict UTF-8 first; any invalid sequence makes the whole file be read as Windows-1250
    // instead.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return fromCp1250(bytes);
}

// Wraps a statement so that it runs at global scope like a page script and
// a thrown error comes back as text. The statement travels as a string
// literal; "" means it ran.
QString guardedStatement(const QString &statement)
{
    // "(0,eval)" is an indirect eval, so the statement runs in global scope. A throw returns 'E'
    // plus its message, or String(e) when the message is empty: a TypeError "x is undefined" comes
    // back as "Ex is undefined".
    return QStringLiteral("(function(){try{(0,eval)(") + jsonStringLiteral(statement)
        + QStringLiteral(");return '';}catch(e){var m=(e&&e.message!==undefined)?e.message:String(e);"
                         "return 'E'+(m===''?String(e):m);}})()");
}

} // namespace

MapPageBridge::MapPageBridge(MapWindowState &fields, MapPageState &page, MapBrowser &browser,
                             const MapWindowHooks &hooks, const QString &programDir, QObject *parent)
    : QObject(parent), m_f(fields), m_page(&page), m_browser(browser), m_hooks(hooks), m_dir(programDir)
{
    QPointer<MapPageBridge> self(this);
    // The captured QPointer makes a load-complete event after the bridge is destroyed do nothing.
    m_browser.downloadComplete = [self] {
        if (self)
            self->webDownloadComplete();
    };
}

qint64 MapPageBridge::tick() const
{
    // A clock supplied by the hooks replaces the monotonic one.
    return m_hooks.tickCount ? m_hooks.tickCount() : monotonicMs();
}

bool MapPageBridge::waitStep() const
{
    if (m_hooks.waitStep) {
        m_hooks.waitStep();
        return true;
    }
    // After the application's exit a local loop returns at once (-1) without
    // running anything: waiting on would only spin.
    QEventLoop loop;
    // exec returns 0 when this quit ends it after 10 ms, and -1 once the application has exited.
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    return loop.exec() == 0;
}

void MapPageBridge::log(const QString &line) const
{
    if (m_hooks.log)
        m_hooks.log(line);
}

void MapPageBridge::buildFailed(const QString &message)
{
    // The viewer stays disabled and the spinner shown until a build completes.
    m_f.PageBuilding = false;
    if (m_hooks.showError)
        m_hooks.showError({QStringLiteral("Napaka inicializacije"), message, QStringLiteral("map_2"), true, false});
}

void MapPageBridge::Setmapg()
{
    log(QStringLiteral("fearth1...Setmapg"));
    m_f.PageBuilding = true;
    if (m_hooks.setBusy)
        m_hooks.setBusy(true);

    const QString templateName = templateFileName(m_f.Provider);
    QFile templateFile(m_dir + QLatin1Char('/') + templateName);
    if (!templateFile.exists()) {
        if (m_hooks.messageBox)
            m_hooks.messageBox(QStringLiteral("Script ne obstaja: ") + templateName + QLatin1Char('!'));
        if (m_hooks.setBusy)
            m_hooks.setBusy(false);
        // PageBuilding stays set, so RunScript keeps dropping statements until a later build
        // completes.
        return;
    }
    if (!templateFile.open(QIODevice::ReadOnly)) {
        buildFailed(templateFile.errorString());
        return;
    }
    const QString templateText = decodeTemplate(templateFile.readAll());
    templateFile.close();

    const IniFile com(m_dir + QStringLiteral("/cltcom.ini"));
    MapPageValues v;
    v.kodanar = com.readString(QStringLiteral("TFcom"), QStringLiteral("Ekodanar_Text"));
    v.ip = com.readString(QStringLiteral("TFcom"), QStringLiteral("Eport_Text"));
    const QSize size = m_browser.size();
    // The 30-pixel margin. PageWidth/PageHeight store the same values, and the raster cycle's
    // timer rebuilds when the browser's size no longer matches them.
    v.width = size.width() - 30;
    v.height = size.height() - 30;
    v.zoom = m_f.Zoom;
    v.provider = m_f.Provider;
    v.mapType = m_f.MapType;
    v.latLngClass = m_page->LatLngClass;
    v.doubleClick = m_f.DoubleClick;
    // A rebuild centres the page on the current centre; otherwise it uses the centre sent last.
    if (m_f.PageRebuild) {
        m_f.SentLat = m_f.CenterLat;
        m_f.SentLon = m_f.CenterLon;
    }
    v.centerLat = m_f.SentLat;
    v.centerLon = m_f.SentLon;
    const QString page = buildMapPage(templateText, v);

    qint64 start = 0;
    {
        QMutexLocker lock(&MapLock());
        const QString pagePath = m_dir + QStringLiteral("/mapg.htm");
        // A missing page file is simply created (a fresh install has none).
        const bool may = m_hooks.mayWritePage ? m_hooks.mayWritePage(pagePath)
                                              : (!QFileInfo::exists(pagePath) || QFileInfo(pagePath).isWritable());
        if (!may)
            return; // viewer disabled, spinner shown, PageBuilding set: a later build completes
        SaveFile out(pagePath);
        if (!out.open(QIODevice::WriteOnly) || out.write(page.toUtf8()) < 0 || !out.commit()) {
            buildFailed(out.errorString());
            return;
        }
        // Reset so that only this navigation's load-complete events count towards the wait below.
        m_f.DownloadCount = 0;
        start = tick();
        m_f.PageWidth = size.width() - 30;
        m_f.PageHeight = size.height() - 30;
        log(QStringLiteral("fearth1...web.navigate"));
        m_browser.navigate(QFileInfo(pagePath).absoluteFilePath());
    }
    log(QStringLiteral("ferath1.end.web.navigate"));

    // Every build resets the zoom to 13, and the zoom bar follows it.
    m_f.Zoom = 13;
    if (m_hooks.setZoomBar)
        m_hooks.setZoomBar(13);
    // Measured again after navigating; the raster size may differ from the page size.
    const QSize after = m_browser.size();
    m_f.RasterWidth = after.width() - 30;
    m_f.RasterHeight = after.height() - 30;

    m_waiting = true;
    QPointer<MapPageBridge> self(this);
    // Ends on the bound (qAbs also tolerates a clock reading earlier than start), on PageLoaded,
    // or on a second load-complete. PageLoaded is never cleared, so once it is true this loop does
    // not run.
    while (!(qAbs(tick() - start) >= m_firstLoadWaitMs || m_page->PageLoaded || m_f.DownloadCount > 1)) {
        const bool loopRuns = waitStep();
        // Checked before any member is touched.
        if (!self)
            return; // the window went away while its page loaded
        if (!loopRuns) {
            m_waiting = false;
            return; // the program is ending
        }
    }
    m_waiting = false;

    // Set even when the bound ran out, so later builds never wait.
    m_page->PageLoaded = true;
    if (m_hooks.setBusy)
        m_hooks.setBusy(false);
    m_f.PageBuilding = false;
    m_f.PageRebuild = false;
    m_f.ResizePending = false;
    m_f.ForceRedraw = true;
    log(QStringLiteral("end setmapg.."));
    if (m_hooks.pageBuilt)
        m_hooks.pageBuilt();
}

QString MapPageBridge::CenterScript(int zoom, double lat, double lon) const
{
    return centerScript(m_page->LatLngClass, zoom, lat, lon);
}

void MapPageBridge::CenterMap(int zoom, double lat, double lon)
{
    RunScript(CenterScript(zoom, lat, lon));
}

void MapPageBridge::RunScript(const QString &statement)
{
    if (!m_page->PageLoaded || m_f.PageBuilding || statement.isEmpty())
        return;
    QPointer<MapPageBridge> self(this);
    QMutexLocker lock(&MapLock());
    // The result arrives later through the callback, possibly after the bridge is gone.
    m_browser.runScript(guardedStatement(statement), [self, statement](const QVariant &result) {
        if (!self)
            return;
        const QString r = result.toString();
        if (r.startsWith(QLatin1Char('E'))) {
            if (self->m_hooks.showError)
                self->m_hooks.showError({QStringLiteral("Skriptna napaka"),
                                         QStringLiteral("Opis: ") + r.mid(1) + QStringLiteral(", cmd: ") + statement
                                             + QStringLiteral(". Če se napaka ponavlja pritisnite gumb \"obnovi karto\" "),
                                         QStringLiteral("map_3"), true, false});
        } else if (self->m_hooks.closeError) {
            // A working statement hides a script error shown earlier.
            self->m_hooks.closeError();
        }
    });
}

void MapPageBridge::setGeocoder(MapGeocoder *geocoder)
{
    m_geocoder = geocoder;
}

QString MapPageBridge::Geocode(const QString &address, int timeoutMs)
{
    m_page->PageAnswer.clear();
    RunScript(geocodeScript(address));
    const qint64 start = tick();
    QPointer<MapPageBridge> self(this);
    // The page's reply is expected to set PageAnswer.
    while (m_page->PageAnswer.isEmpty() && tick() - start <= timeoutMs) {
        if (!waitStep() || !self)
            return QString();
    }
    // A timeout (empty answer), an answer with a position, or no geocoder ends here with the
    // page's text.
    if (!m_geocoder || m_page->PageAnswer.isEmpty() || answerHasPosition(m_page->PageAnswer))
        return m_page->PageAnswer;
    // The answer may come after this wait has ended: it is kept apart.
    auto found = std::make_shared<std::optional<std::optional<GeoPoint>>>();
    m_geocoder->search(address, [found](const std::optional<GeoPoint> &hit) { *found = hit; });
    // Stops kGazetteerReserveMs before the bound: with 2000 ms, the geocoder is waited for until
    // 1850 ms after start. Because m_geocoder is a QPointer, the loop also ends if the geocoder is
    // destroyed.
    while (!*found && m_geocoder && tick() - start <= timeoutMs - kGazetteerReserveMs) {
        if (!waitStep() || !self)
            return QString();
    }
    std::optional<GeoPoint> hit;
    // An answer is used as given, including none; the gazetteer is consulted only when no answer
    // came, and only while the geocoder still exists.
    if (*found)
        hit = **found;
    else if (m_geocoder)
        hit = m_geocoder->place(address);
    // "point(LAT,LON);" for a hit, "point(Not found);" for none.
    m_page->PageAnswer = positionAnswer(hit);
    return m_page->PageAnswer;
}

} // namespace flotar

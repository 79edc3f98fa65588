#pragma once
// Builds "mapg.htm" from the provider's template, loads it into the browser
// and runs the program's statements in the page.
#include "mapwindowstate.h"

#include <QObject>
#include <QPointer>
#include <QRecursiveMutex>

namespace flotar {

struct MapPageState;
class MapGeocoder;

// Held while "mapg.htm" is written and navigated and while a statement is
// handed to the page; never across a wait.
QRecursiveMutex &MapLock();

class MapPageBridge : public QObject
{
    Q_OBJECT
public:
    // programDir: the folder with the templates, "cltcom.ini" and "mapg.htm".
    MapPageBridge(MapWindowState &fields, MapPageState &page, MapBrowser &browser,
                  const MapWindowHooks &hooks, const QString &programDir, QObject *parent = nullptr);

    // Builds the page and loads it; the first build of the run waits for the
    // page (up to FirstLoadWaitMs) while processing events. The bridge may be
    // destroyed by those events: the waits then end without touching it.
    void Setmapg();
    // The centre statement for the current coordinate class.
    QString CenterScript(int zoom, double lat, double lon) const;
    void CenterMap(int zoom, double lat, double lon);
    // Runs one statement when a page is loaded and no build runs; a
    // statement that throws opens the error window ("map_3").
    void RunScript(const QString &statement);
    // Asks the page for an address and waits up to timeoutMs for its answer.
    // The page finds a typed position; an address it answers "not found" is
    // asked of the geocoder (when there is one), whose answer in the time
    // that is left, else the gazetteer's, becomes PageAnswer in the page's
    // format. The bridge may be destroyed by the events of the wait: the
    // answer is then empty.
    QString Geocode(const QString &address, int timeoutMs = 2000);
    // The geocoder behind the page's; not owned, may stay unset.
    void setGeocoder(MapGeocoder *geocoder);
    // The page flags from now on (the main window's went with it).
    void setPage(MapPageState &page) { m_page = &page; }

    // True while a build waits for its page: the page is still loading, and
    // the events processed meanwhile must not photograph it or build another.
    bool isWaiting() const { return m_waiting; }

    // The browser's load-complete event.
    void webDownloadComplete() { m_f.DownloadCount++; }

    static constexpr int FirstLoadWaitMs = 20000;
    // Tests on a busy machine give the first load a longer bound.
    void setFirstLoadWait(int ms) { m_firstLoadWaitMs = ms; }

private:
    qint64 tick() const;
    // One pass of a wait; false once the program is leaving its message
    // loop (no event runs any more, so nothing waited for can come).
    bool waitStep() const;
    void log(const QString &line) const;
    void buildFailed(const QString &message);

    MapWindowState &m_f;
    MapPageState *m_page; // the main window's flags, or the map window's own once it is gone
    MapBrowser &m_browser;
    MapWindowHooks m_hooks;
    QString m_dir;
    QPointer<MapGeocoder> m_geocoder;
    bool m_waiting = false;
    int m_firstLoadWaitMs = FirstLoadWaitMs;
};

} // namespace flotar

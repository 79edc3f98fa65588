/*
 * Connects a QWebEngineView's map page to the program and wraps the view as the map's browser. A
 * web channel publishes a TMyExternal as "external" and a TBrowserWindowHost as "flotarHost". A
 * script injected at document creation gives the page a window.external proxy and a window.close
 * that reach those two objects. Page calls end in HandlePageText, which sets flags of the
 * MapPageState. WebEngineMapBrowser gives the view a TMapWebPage, holds back statements while a
 * load runs and runs them in order when it ends, and grabs the view as an image, following the
 * frames of its Qt Quick window to tell whether the picture changed since the last grab.
 */
#include "browserhost.h"

#include "mappagestate.h"
#include "mapsources.h"

#include <QFile>
#include <QFileInfo>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QUrl>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace flotar {

void TMyExternal::showURL(const QString &ProgID)
{
    // Goes through m_state as it stands now, so after setPage the page's calls reach the new
    // MapPageState.
    HandlePageText(*m_state, ProgID);
}

void TMyExternal::HandlePageText(MapPageState &state, const QString &text)
{
    // A text carrying LoadEcho never reaches PageAnswer, so an earlier answer survives it: "ok"
    // followed by "LoadEcho" leaves PageAnswer at "ok" and PageLoaded true.
    if (text.contains(QLatin1String("LoadEcho")))
        state.PageLoaded = true;
    else
        state.PageAnswer = text;
}

namespace {

// window.external for the page: every call goes to the program's object once
// the channel is up; earlier calls wait in a queue. Chromium's own
// window.external is replaceable, so plain assignment works; the fallbacks
// cover an engine where it is not.
const char ProxyScript[] = R"JS(
(function () {
  var queue = [], target = null, host = null, closing = false, tries = 0;
  var ext = {
    showURL: function (text) {
      text = (text === undefined || text === null) ? '' : String(text);
      if (target) target.showURL(text); else queue.push(text);
    }
  };
  try { window.external = ext; } catch (e) {}
  if (window.external !== ext) {
    try { Object.defineProperty(window, 'external', { value: ext, configurable: true, writable: true }); }
    catch (e) { try { window.external.showURL = ext.showURL; } catch (e2) {} }
  }
  window.close = function () {
    if (host) host.windowClose(); else closing = true;
  };
  function connect() {
    if (typeof qt === 'undefined' || !qt.webChannelTransport) {
      if (++tries < 500) setTimeout(connect, 10);
      return;
    }
    new QWebChannel(qt.webChannelTransport, function (channel) {
      target = channel.objects.external;
      host = channel.objects.flotarHost;
      var q = queue; queue = [];
      for (var i = 0; i < q.length; i++) target.showURL(q[i]);
      if (closing) host.windowClose();
    });
  }
  connect();
})();
)JS";

} // namespace

QString TExternalContainer::injectedScript()
{
    // qwebchannel.js is placed first so that QWebChannel is defined by the time the proxy's
    // connect() finds the transport; if the resource does not open, the text is just a newline and
    // the proxy.
    QFile lib(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString text;
    if (lib.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(lib.readAll());
    return text + QLatin1Char('\n') + QString::fromUtf8(ProxyScript);
}

TExternalContainer::TExternalContainer(QWebEngineView *browser, MapPageState &state, QObject *parent)
    : QObject(parent), m_browser(browser), m_external(new TMyExternal(state, this)),
      m_host(new TBrowserWindowHost(this)), m_channel(new QWebChannel(this))
{
    Q_ASSERT(browser);
    // These names must match channel.objects.external and channel.objects.flotarHost, which the
    // proxy script reads.
    m_channel->registerObject(QStringLiteral("external"), m_external);
    m_channel->registerObject(QStringLiteral("flotarHost"), m_host);
    QWebEnginePage *page = browser->page();
    // The transport has to be in the same world the injected script runs in, so both use
    // MainWorld.
    page->setWebChannel(m_channel, QWebEngineScript::MainWorld);

    QWebEngineScript script;
    script.setName(QStringLiteral("flotar-external"));
    script.setSourceCode(injectedScript());
    // Running at document creation puts the proxy in place before the page's own scripts run, so
    // their first showURL calls are queued rather than lost.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    page->scripts().insert(script);

    // Both the engine's own close request and the proxy's window.close (through the host) end on
    // about:blank; the view itself stays.
    connect(page, &QWebEnginePage::windowCloseRequested, this, &TExternalContainer::resetToBlank);
    connect(m_host, &TBrowserWindowHost::closeRequested, this, &TExternalContainer::resetToBlank);
}

void TExternalContainer::resetToBlank()
{
    // m_browser is a QPointer, so once the view is deleted this does nothing.
    if (m_browser)
        m_browser->setUrl(QUrl(QStringLiteral("about:blank")));
}

void useSoftwareBrowserRendering()
{
    // A static setting: it applies to every QQuickWindow created afterwards in the process, not
    // only the map's.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

void TMapWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                           const QString &source)
{
    emit consoleMessage(level, QFileInfo(QUrl(source).path()).fileName() + QLatin1Char(':') + QString::number(line)
                                   + QStringLiteral(": ") + message);
}

namespace {

// The view's page, replaced by a TMapWebPage before anything is installed on it.
QWebEngineView *withMapPage(QWebEngineView *view, QWebEngineProfile *profile)
{
    // The page is a child of the view and goes with it.
    auto *page = new TMapWebPage(profile ? profile : QWebEngineProfile::defaultProfile(), view);
    // The page is a local file; its tiles come from the network.
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    // This must come before the TExternalContainer is made, because the container installs its
    // channel and scripts on whatever page the view has at that moment.
    view->setPage(page);
    return view;
}

} // namespace

// m_view is declared before m_container, so withMapPage has already swapped the page when the
// container installs itself.
WebEngineMapBrowser::WebEngineMapBrowser(QWebEngineView *view, MapPageState &state, QWebEngineProfile *profile,
                                         QObject *parent)
    : QObject(parent), m_view(withMapPage(view, profile)), m_container(new TExternalContainer(view, state, this))
{
    // The cast holds because withMapPage has just given the view a TMapWebPage.
    connect(static_cast<TMapWebPage *>(view->page()), &TMapWebPage::consoleMessage, this,
            &WebEngineMapBrowser::consoleMessage);
    // Loads that navigate did not start (a reload, a link in the page) hold statements back too.
    connect(view, &QWebEngineView::loadStarted, this, [this] { m_loading = true; });
    // The load's outcome is ignored: a failed or stopped load releases the held statements as
    // well. They run before downloadComplete, so the owner's reaction comes after them.
    connect(view, &QWebEngineView::loadFinished, this, [this](bool) {
        m_loading = false;
        flush();
        if (downloadComplete)
            downloadComplete();
    });
}

void WebEngineMapBrowser::setPageSetup(const QString &script)
{
    if (!m_view)
        return;
    QWebEngineScriptCollection &scripts = m_view->page()->scripts();
    // Any earlier setup script is removed first, so only the latest one runs in new pages.
    for (const QWebEngineScript &old : scripts.find(QStringLiteral("flotar-setup")))
        scripts.remove(old);
    QWebEngineScript s;
    s.setName(QStringLiteral("flotar-setup"));
    s.setSourceCode(script);
    s.setInjectionPoint(QWebEngineScript::DocumentCreation);
    s.setWorldId(QWebEngineScript::MainWorld);
    s.setRunsOnSubFrames(false);
    scripts.insert(s);
}

QWebEngineProfile *createMapProfile(const QString &folder, QObject *parent)
{
    // A named profile keeps a disk cache; the name ties it to the folder.
    const QString name = QStringLiteral("flotar-map-") + QString::number(qHash(folder), 16);
    auto *profile = new QWebEngineProfile(name, parent);
    profile->setCachePath(folder);
    profile->setPersistentStoragePath(folder + QStringLiteral("/storage"));
    profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    // Cookies live only in memory for as long as the profile exists.
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    // The program's name comes first, followed by the engine's default agent text.
    profile->setHttpUserAgent(mapUserAgent() + QLatin1Char(' ') + profile->httpUserAgent());
    return profile;
}

void WebEngineMapBrowser::flush()
{
    // The list is copied and emptied before anything runs: a statement that runScript queues again
    // (because a new load has begun) goes into the fresh list and is neither lost nor run twice in
    // this pass.
    const auto pending = m_pending;
    m_pending.clear();
    for (const auto &p : pending)
        runScript(p.first, p.second);
}

QSize WebEngineMapBrowser::size() const
{
    // Once the view is deleted, an empty size.
    return m_view ? m_view->size() : QSize();
}

void WebEngineMapBrowser::navigate(const QString &path)
{
    if (!m_view)
        return;
    // Set before load(), so statements given right after navigate wait for the new page even
    // before loadStarted arrives.
    m_loading = true;
    m_view->load(QUrl::fromLocalFile(path));
}

void WebEngineMapBrowser::stop()
{
    // The load ends (loadFinished) and the statements held for it run.
    if (m_view)
        m_view->stop();
}

void WebEngineMapBrowser::runScript(const QString &script, std::function<void(const QVariant &)> done)
{
    // Once the view is gone, the statement is dropped and done is never called.
    if (!m_view)
        return;
    if (m_loading) {
        // Statements held with their callbacks run in the order they arrived.
        m_pending.append({script, done});
        return;
    }
    // The result is handed back asynchronously; an empty done is tolerated.
    m_view->page()->runJavaScript(script, QWebEngineScript::MainWorld, [done](const QVariant &v) {
        if (done)
            done(v);
    });
}

void WebEngineMapBrowser::watchFrames() const
{
    // The engine draws through a QQuickWidget child of the view; this is looked up again on every
    // call, so a replaced part is noticed.
    const auto *part = m_view ? m_view->findChild<QQuickWidget *>() : nullptr;
    QQuickWindow *window = part ? part->quickWindow() : nullptr;
    if (window == m_frames)
        return;
    m_frames = window;
    // This forces the next changedSinceCapture to say true, so a new drawing part is always
    // photographed once.
    m_frameDrawn = true; // a new part: nothing is known of its picture
    if (window)
        QObject::connect(window, &QQuickWindow::afterRendering, this, [this] {
            if (!m_capturing)
                m_frameDrawn = true;
        }, Qt::DirectConnection);
}

bool WebEngineMapBrowser::changedSinceCapture() const
{
    watchFrames();
    // Without a drawing part there is nothing to follow, so a change is always reported and a
    // capture is never skipped.
    return m_frameDrawn || !m_frames;
}

QImage WebEngineMapBrowser::capture()
{
    if (!m_view)
        return QImage();
    watchFrames();
    // The grab renders frames of its own; the flag keeps them from counting as changes.
    m_capturing = true;
    QImage img = m_view->grab().toImage();
    m_capturing = false;
    // The picture just taken is current, so from here only a later frame counts.
    m_frameDrawn = false;
    // On a scaled screen the grab has device pixels; the page's map is laid
    // out in logical ones, and so are the raster's global pixels.
    if (!img.isNull() && img.size() != m_view->size())
        img = img.scaled(m_view->size());
    // With ratio 1, the image's size in pixels is also its painted size.
    img.setDevicePixelRatio(1);
    return img;
}

} // namespace flotar

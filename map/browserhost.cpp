#include "browserhost.h"

#include "mappagestate.h"

#include <QFile>
#include <QUrl>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

namespace flotar {

void TMyExternal::showURL(const QString &ProgID)
{
    HandlePageText(m_state, ProgID);
}

void TMyExternal::HandlePageText(MapPageState &state, const QString &text)
{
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
  var queue = [], target = null, tries = 0;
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
  function connect() {
    if (typeof qt === 'undefined' || !qt.webChannelTransport) {
      if (++tries < 500) setTimeout(connect, 10);
      return;
    }
    new QWebChannel(qt.webChannelTransport, function (channel) {
      target = channel.objects.external;
      var q = queue; queue = [];
      for (var i = 0; i < q.length; i++) target.showURL(q[i]);
    });
  }
  connect();
})();
)JS";

} // namespace

QString TExternalContainer::injectedScript()
{
    QFile lib(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString text;
    if (lib.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(lib.readAll());
    return text + QLatin1Char('\n') + QString::fromUtf8(ProxyScript);
}

TExternalContainer::TExternalContainer(QWebEngineView *browser, MapPageState &state, QObject *parent)
    : QObject(parent), m_browser(browser), m_external(new TMyExternal(state, this)), m_channel(new QWebChannel(this))
{
    Q_ASSERT(browser);
    m_channel->registerObject(QStringLiteral("external"), m_external);
    QWebEnginePage *page = browser->page();
    page->setWebChannel(m_channel, QWebEngineScript::MainWorld);

    QWebEngineScript script;
    script.setName(QStringLiteral("flotar-external"));
    script.setSourceCode(injectedScript());
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    page->scripts().insert(script);

    QPointer<QWebEngineView> view(browser);
    connect(page, &QWebEnginePage::windowCloseRequested, this, [view] {
        if (view)
            view->setUrl(QUrl(QStringLiteral("about:blank")));
    });
}

WebEngineMapBrowser::WebEngineMapBrowser(QWebEngineView *view, MapPageState &state, QObject *parent)
    : QObject(parent), m_view(view), m_container(new TExternalContainer(view, state, this))
{
    connect(view, &QWebEngineView::loadFinished, this, [this](bool) {
        if (downloadComplete)
            downloadComplete();
    });
}

QSize WebEngineMapBrowser::size() const
{
    return m_view ? m_view->size() : QSize();
}

void WebEngineMapBrowser::navigate(const QString &path)
{
    if (m_view)
        m_view->load(QUrl::fromLocalFile(path));
}

void WebEngineMapBrowser::runScript(const QString &script, std::function<void(const QVariant &)> done)
{
    if (!m_view)
        return;
    m_view->page()->runJavaScript(script, QWebEngineScript::MainWorld, [done](const QVariant &v) {
        if (done)
            done(v);
    });
}

QImage WebEngineMapBrowser::capture()
{
    if (!m_view)
        return QImage();
    return m_view->grab().toImage();
}

} // namespace flotar

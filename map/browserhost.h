#pragma once
// The map page reaches the program through window.external.showURL(text).
// TExternalContainer gives a QWebEngineView that object: a web channel with
// the object "external" (TMyExternal) and a script, injected at document
// creation into the page's own world, that sets window.external to a small
// proxy. Calls made before the channel has connected are queued and
// delivered in order once it has. When the page closes its window the
// browser goes to "about:blank".
#include "mapwindowstate.h"

#include <QObject>
#include <QPointer>

class QQuickWindow;
class QWebChannel;
class QWebEngineProfile;
#include <QWebEnginePage>
#include <QWebEngineView>

namespace flotar {

struct MapPageState;

class TMyExternal : public QObject
{
    Q_OBJECT
public:
    explicit TMyExternal(MapPageState &state, QObject *parent = nullptr) : QObject(parent), m_state(&state) {}
    // Where the page's calls go from now on (the flags' owner went away).
    void setPage(MapPageState &state) { m_state = &state; }

    // The page's call. "LoadEcho" anywhere (case-sensitive) sets PageLoaded;
    // any other text, also an empty one, replaces PageAnswer.
    Q_INVOKABLE void showURL(const QString &ProgID);
    static void HandlePageText(MapPageState &state, const QString &text);

private:
    MapPageState *m_state;
};

// The page's window.close(): Chromium lets a script close only a window it
// opened, so the injected script routes the call here.
class TBrowserWindowHost : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void windowClose() { emit closeRequested(); }
signals:
    void closeRequested();
};

class TExternalContainer : public QObject
{
    Q_OBJECT
public:
    // Installs the external object on the browser's page; keep the container
    // for the browser's life. A page created later (setPage) needs a new one.
    TExternalContainer(QWebEngineView *browser, MapPageState &state, QObject *parent = nullptr);

    TMyExternal *external() const { return m_external; }
    void setPage(MapPageState &state) { m_external->setPage(state); }
    // The script injected at document creation (qwebchannel.js + the proxy).
    static QString injectedScript();

private:
    void resetToBlank();

    QPointer<QWebEngineView> m_browser;
    TMyExternal *m_external;
    TBrowserWindowHost *m_host;
    QWebChannel *m_channel;
};

// The map's page: what its scripts write to the console, uncaught errors
// among it, comes out as a signal instead of going to the process's output.
class TMapWebPage : public QWebEnginePage
{
    Q_OBJECT
public:
    using QWebEnginePage::QWebEnginePage;
signals:
    void consoleMessage(QWebEnginePage::JavaScriptConsoleMessageLevel level, const QString &text);

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                  const QString &source) override;
};

// The map browser's profile: its HTTP disk cache (tiles seen once are not
// fetched again while they are fresh) and its other data in folder, no
// cookies kept; its requests name the program (mapUserAgent()) before the
// engine. Delete it after every page made on it.
QWebEngineProfile *createMapProfile(const QString &folder, QObject *parent = nullptr);

// Call before the application object exists. The browser draws on the
// processor (Qt Quick's software renderer; the engine then composites in
// software): its page is only ever photographed, and a picture that is in
// memory already is taken for the price of a copy, where one drawn by the
// graphics hardware must be read back for every grab (and, without graphics
// hardware, is drawn by a software OpenGL on every core, at every repaint of
// the window that holds the browser).
void useSoftwareBrowserRendering();

// MapBrowser on a QWebEngineView (not owned) with the external object.
// Statements given while a page loads wait for the load to finish, so that
// they reach the new page and not the one it replaces. The view gets a page of
// its own (TMapWebPage) on profile, or on the default profile when none is
// given; its console messages come out of consoleMessage.
class WebEngineMapBrowser : public QObject, public MapBrowser
{
    Q_OBJECT
public:
    WebEngineMapBrowser(QWebEngineView *view, MapPageState &state, QWebEngineProfile *profile = nullptr,
                        QObject *parent = nullptr);

    bool exists() const override { return !m_view.isNull(); }
    QSize size() const override;
    void navigate(const QString &path) override;
    void stop() override;
    void runScript(const QString &script, std::function<void(const QVariant &)> done) override;
    QImage capture() override;
    // The engine draws the page through a Qt Quick part of the view; every
    // frame it renders outside a capture counts as a change.
    bool changedSinceCapture() const override;
    void setPage(MapPageState &state) override { m_container->setPage(state); }

    QWebEngineView *view() const { return m_view; }
    TExternalContainer *Container() const { return m_container; }
    // A statement run in every page from its creation on, before the page's
    // own scripts (the map's sources: MapSources::pageScript()); takes effect
    // with the next page loaded.
    void setPageSetup(const QString &script);

signals:
    // A console message of the page ("file:line: text").
    void consoleMessage(QWebEnginePage::JavaScriptConsoleMessageLevel level, const QString &text);

private:
    void flush();

    // Follows the frames of the view's drawing part (made with the page, made
    // anew when the engine replaces it).
    void watchFrames() const;

    QPointer<QWebEngineView> m_view;
    TExternalContainer *m_container;
    bool m_loading = false;
    mutable QPointer<QQuickWindow> m_frames;
    mutable bool m_frameDrawn = true;
    bool m_capturing = false;
    QList<QPair<QString, std::function<void(const QVariant &)>>> m_pending;
};

} // namespace flotar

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
#include <QWebEngineView>

namespace flotar {

struct MapPageState;

class TMyExternal : public QObject
{
    Q_OBJECT
public:
    explicit TMyExternal(MapPageState &state, QObject *parent = nullptr) : QObject(parent), m_state(state) {}

    // The page's call. "LoadEcho" anywhere (case-sensitive) sets PageLoaded;
    // any other text, also an empty one, replaces PageAnswer.
    Q_INVOKABLE void showURL(const QString &ProgID);
    static void HandlePageText(MapPageState &state, const QString &text);

private:
    MapPageState &m_state;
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
    // The script injected at document creation (qwebchannel.js + the proxy).
    static QString injectedScript();

private:
    void resetToBlank();

    QPointer<QWebEngineView> m_browser;
    TMyExternal *m_external;
    TBrowserWindowHost *m_host;
    QWebChannel *m_channel;
};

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
// they reach the new page and not the one it replaces.
class WebEngineMapBrowser : public QObject, public MapBrowser
{
    Q_OBJECT
public:
    WebEngineMapBrowser(QWebEngineView *view, MapPageState &state, QObject *parent = nullptr);

    bool exists() const override { return !m_view.isNull(); }
    QSize size() const override;
    void navigate(const QString &path) override;
    void runScript(const QString &script, std::function<void(const QVariant &)> done) override;
    QImage capture() override;
    // The engine draws the page through a Qt Quick part of the view; every
    // frame it renders outside a capture counts as a change.
    bool changedSinceCapture() const override;

    QWebEngineView *view() const { return m_view; }
    TExternalContainer *Container() const { return m_container; }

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

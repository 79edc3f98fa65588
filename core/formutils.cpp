#include "formutils.h"

#include "langhooks.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMessageBox>
#include <QStyle>
#include <QWindow>

#ifdef FLOTAR_HAVE_XCB
#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#endif

#include <vector>

namespace flotar {

#ifdef FLOTAR_HAVE_XCB
namespace {

// Qt learns where a top-level window is from its ConfigureNotify events. For
// one the X server sends (not a window manager's word) Qt asks the server
// where the window is when it handles the event. A window manager that has
// meanwhile taken the window into its frame, the frame not yet in place,
// makes that answer the frame's first place, (0, 0); putting the frame where
// the window asked to be, it then says nothing, the window being where it
// asked. Qt keeps the wrong place until the window is next moved, and all it
// places by it lands there: drop-down lists, calendars, menus, tool tips.
// Once the window is mapped the window manager has placed it: Qt is told
// the place the server reports, as a window manager tells a moved window.
class WindowPlaceKeeper : public QObject, public QAbstractNativeEventFilter
{
public:
    using QObject::QObject;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY)
            return false;
        const auto *map = reinterpret_cast<const xcb_map_notify_event_t *>(event);
        // Pop-ups and tips (override-redirect) are placed by the program alone.
        if (map->event == map->window && !map->override_redirect && isTopLevel(map->window))
            tellPlace(map->window);
        return false;
    }

private:
    static bool isTopLevel(xcb_window_t id)
    {
        const QWindowList windows = QGuiApplication::topLevelWindows();
        return std::any_of(windows.cbegin(), windows.cend(), [id](const QWindow *w) {
            return w->handle() && w->type() != Qt::ForeignWindow && xcb_window_t(w->winId()) == id;
        });
    }

    static void tellPlace(xcb_window_t window)
    {
        auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        xcb_connection_t *c = x11 ? x11->connection() : nullptr;
        if (!c)
            return;
        // Nothing moves the window between the question and the word.
        xcb_grab_server(c);
        xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
        xcb_translate_coordinates_reply_t *place =
            geometry ? xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, geometry->root, 0, 0),
                                                       nullptr)
                     : nullptr;
        if (place) {
            xcb_configure_notify_event_t word = {};
            word.response_type = XCB_CONFIGURE_NOTIFY;
            word.event = window;
            word.window = window;
            word.above_sibling = XCB_WINDOW_NONE;
            word.x = place->dst_x;
            word.y = place->dst_y;
            word.width = geometry->width;
            word.height = geometry->height;
            word.border_width = geometry->border_width;
            // No event mask: to the window's own program alone.
            xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&word));
        }
        std::free(place);
        std::free(geometry);
        xcb_ungrab_server(c);
        xcb_flush(c);
    }
};

// Every program (and test) with these windows has it from its application's start.
void keepWindowPlaces()
{
    QCoreApplication *app = QCoreApplication::instance();
    app->installNativeEventFilter(new WindowPlaceKeeper(app));
}
Q_COREAPP_STARTUP_FUNCTION(keepWindowPlaces)

} // namespace
#endif

void HideCaptionBar(QWidget *form)
{
    if (!form || !form->isWindow())
        return;
    const Qt::WindowFlags flags = form->windowFlags();
    const Qt::WindowType type = form->windowType();
    if (flags.testFlag(Qt::FramelessWindowHint))
        return;
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool && type != Qt::Sheet && type != Qt::Drawer)
        return;
    if (flags.testFlag(Qt::CustomizeWindowHint) && !flags.testFlag(Qt::WindowTitleHint))
        return;

    const int caption = form->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, form);
    const int outer = form->frameGeometry().height();
    const bool visible = form->isVisible();
    form->setWindowFlag(Qt::FramelessWindowHint, true); // hides a shown window
    form->resize(form->width(), qMax(outer - caption, 0));
    if (visible)
        form->show();
    form->update();
}

bool AskYesNo(QWidget *parent, const QString &question)
{
    return QMessageBox::question(parent, ConfirmTitle(), question, QMessageBox::Yes | QMessageBox::No)
           == QMessageBox::Yes;
}

bool CheckFileWritable(const QString &fileName)
{
    return CheckFileWritable(fileName, [](const QString &question) {
        QString text = question;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        return AskYesNo(nullptr, text);
    });
}

namespace {

struct MinimizedWindow
{
    QPointer<QWidget> window;
    Qt::WindowStates before;
};
std::vector<MinimizedWindow> &minimizedWindows()
{
    static std::vector<MinimizedWindow> list;
    return list;
}

} // namespace

void MinimizeApplication()
{
    auto &list = minimizedWindows();
    list.clear();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (!w->isVisible() || w->isMinimized() || type == Qt::Popup || type == Qt::ToolTip
            || type == Qt::SplashScreen)
            continue;
        list.push_back({w, w->windowState()});
        w->showMinimized();
    }
}

void RestoreMinimizedWindows()
{
    auto list = std::move(minimizedWindows());
    minimizedWindows().clear();
    for (const MinimizedWindow &m : list) {
        // Hidden meanwhile: closed by the user (a minimized window stays visible).
        if (!m.window || !m.window->isMinimized() || !m.window->isVisible())
            continue;
        m.window->setWindowState(m.before & ~Qt::WindowMinimized);
        m.window->show();
    }
}

namespace {

// Sets the tool window's transient parent as it is shown: the window system
// reads it then, and the window may have a new native window since.
class TransientOf : public QObject
{
public:
    TransientOf(QWidget *owner, QWidget *window) : QObject(window), m_owner(owner)
    {
        setObjectName(name());
    }
    static QString name() { return QStringLiteral("transientOf"); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *w = qobject_cast<QWidget *>(watched);
        if (event->type() == QEvent::Show && w && w->isWindow()) {
            w->winId(); // the native window, which a changed type had let go
            // A hidden owner is no transient parent a window manager knows:
            // then the program's window group.
            QWindow *parent = m_owner && m_owner->isVisible() && m_owner->isWindow() ? m_owner->windowHandle()
                                                                                    : nullptr;
            w->windowHandle()->setTransientParent(parent);
        }
        return false;
    }

private:
    QPointer<QWidget> m_owner;
};

} // namespace

void MakeToolWindowOf(QWidget *window, QWidget *owner)
{
    if (!window || !owner || window == owner || !window->isWindow())
        return;
    const Qt::WindowType type = window->windowType();
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool)
        return;
    if (!window->findChild<QObject *>(TransientOf::name(), Qt::FindDirectChildrenOnly))
        window->installEventFilter(new TransientOf(owner, window));
    if (type == Qt::Window) {
        Qt::WindowFlags flags = window->windowFlags() & ~Qt::WindowType_Mask;
        // The buttons a plain window's frame has (a dialog's lacks minimize and maximize).
        if (!flags.testFlag(Qt::CustomizeWindowHint) && !flags.testFlag(Qt::FramelessWindowHint))
            flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                     | Qt::WindowCloseButtonHint;
        const bool visible = window->isVisible();
        window->setWindowFlags(flags | Qt::Dialog); // hides a shown window
        if (visible)
            window->show();
    }
}

void ShowCutText(QLabel *label, const QString &text)
{
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, 520));
    label->setToolTip(text);
}

void AskAttention(QWidget *window)
{
    if (!window || !window->isVisible())
        return;
#ifdef FLOTAR_HAVE_XCB
    auto *x11 = QGuiApplication::platformName() == QLatin1String("xcb")
                    ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                    : nullptr;
    if (xcb_connection_t *c = x11 ? x11->connection() : nullptr) {
        const auto atom = [c](const char *name) {
            xcb_intern_atom_reply_t *r =
                xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name), nullptr);
            const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
            free(r);
            return a;
        };
        const xcb_window_t win = xcb_window_t(window->winId());
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, win), nullptr);
        const xcb_window_t root = tree ? tree->root : xcb_window_t(XCB_WINDOW_NONE);
        free(tree);
        const xcb_atom_t state = atom("_NET_WM_STATE");
        const xcb_atom_t attention = atom("_NET_WM_STATE_DEMANDS_ATTENTION");
        if (root == XCB_WINDOW_NONE || state == XCB_ATOM_NONE || attention == XCB_ATOM_NONE)
            return;
        xcb_client_message_event_t ev = {};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = win;
        ev.type = state;
        ev.data.data32[0] = 1; // add
        ev.data.data32[1] = attention;
        ev.data.data32[3] = 1; // from a normal application
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&ev));
        xcb_flush(c);
        return;
    }
#endif
    QApplication::alert(window);
}

namespace {

bool canFocus(const QWidget *w)
{
    return w && w->isEnabled() && w->isVisible();
}

void focus(QWidget *w, Qt::FocusReason reason)
{
    // Tab reasons make line edits select their text, as moving by keyboard should.
    w->setFocus(reason);
}

} // namespace

bool EditKeyNavigate(int key, QWidget *next, QWidget *previous, QObject *sender)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!canFocus(next))
            return false;
        focus(next, Qt::TabFocusReason);
        return true;
    case Qt::Key_Up:
        if (!canFocus(previous) || qobject_cast<QComboBox *>(sender))
            return false;
        focus(previous, Qt::BacktabFocusReason);
        return true;
    case Qt::Key_Escape:
        if (!canFocus(previous))
            return false;
        focus(previous, Qt::BacktabFocusReason);
        return true;
    default:
        return false;
    }
}

EditKeyNavigator::EditKeyNavigator(QWidget *edit, QWidget *next, QWidget *previous)
    : QObject(edit)
    , next_(next)
    , previous_(previous)
{
    if (edit)
        edit->installEventFilter(this);
}

bool EditKeyNavigator::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *ke = static_cast<QKeyEvent *>(event);
        if (EditKeyNavigate(ke->key(), next_, previous_, watched))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace flotar

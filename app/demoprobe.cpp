/*
 * Answers text requests on a local socket about where named widgets stand and what they show. The
 * probe listens only when the environment variable names a socket. serve reads the first whole
 * line of each connection, hands it to DemoProbeAnswer, writes the answer and disconnects.
 * DemoProbeAnswer picks the verb and then resolves the named widget through shownWidget, path and
 * child. owns keeps that search within the root's own window. Places are reported through
 * placeText as the window's native id plus an offset inside that window.
 */
#include "demoprobe.h"

#include "formtag.h"
#include "langhooks.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>
#include <QWidget>

#include <cstdio>

namespace flotar {

namespace {

// The rectangle local to w as its window's X id and the place in that
// window: where the window stands is the display's to say (Qt's own idea
// of a frameless window's position can be stale).
QString placeText(QWidget *w, const QRect &local)
{
    // mapTo adds up the offsets of every parent up to the window. A control at (10, 5) in a panel
    // at (100, 40) of the window gives (110, 45).
    QWidget *window = w->window();
    const QPoint p = w->mapTo(window, local.topLeft());
    return QStringLiteral("ok %1 %2 %3 %4 %5")
        .arg(window->winId())
        .arg(p.x())
        .arg(p.y())
        .arg(local.width())
        .arg(local.height());
}

// The shown widget of that name: a window before a control.
QWidget *shownWidget(const QString &name)
{
    // A shown window is returned at once. Otherwise the first shown control met in allWidgets
    // order is kept, so a window wins over a control of the same name.
    QWidget *control = nullptr;
    for (QWidget *w : QApplication::allWidgets()) {
        if (w->objectName() != name || !w->isVisible())
            continue;
        if (w->isWindow())
            return w;
        if (!control)
            control = w;
    }
    return control;
}

// Whether w is root's own: not in a window of its own (a tool window that
// is root's child) nor in a program window placed inside root (the docked
// map, whose controls share names with the main window's).
bool owns(const QWidget *root, const QWidget *w)
{
    // A different window means w sits in a tool window of its own, even when that window is root's
    // child.
    if (w->window() != root->window())
        return false;
    // The walk stops at root. Any program window met between w and root means w belongs to a
    // window docked inside root.
    for (const QWidget *up = w->parentWidget(); up && up != root; up = up->parentWidget())
        if (IsProgramWindow(up))
            return false;
    return true;
}

// The control of that name inside root; shown ones only unless asked.
QWidget *child(QWidget *root, const QString &name, bool shownOnly = true)
{
    // findChildren searches the whole subtree, and the first match that root owns and that passes
    // the visibility test is returned.
    for (QWidget *w : root->findChildren<QWidget *>(name))
        if (owns(root, w) && (w->isVisible() || !shownOnly))
            return w;
    return nullptr;
}

// The lookup splits "a/b" into steps, and each name is looked up inside the widget the previous
// name found. A path of only slashes leaves w at root, which is answered as nothing.
QWidget *path(QWidget *root, const QString &names)
{
    QWidget *w = root;
    for (const QString &name : names.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (!(w = child(w, name)))
            return nullptr;
    return w == root ? nullptr : w;
}

QString tabOf(QWidget *root, const QString &page)
{
    // The page is looked up hidden as well, because the pages of tabs that are not current are not
    // visible.
    QWidget *p = child(root, page, false);
    if (!p)
        return QStringLiteral("no page %1").arg(page);
    // The climb goes up the ancestors to the window. Tab widgets that do not hold the page
    // directly are passed, for example an outer one above the tab widget that holds it.
    for (QWidget *up = p->parentWidget(); up && up != root->window(); up = up->parentWidget()) {
        auto *tabs = qobject_cast<QTabWidget *>(up);
        if (!tabs)
            continue;
        const int i = tabs->indexOf(p);
        if (i < 0)
            continue;
        QTabBar *bar = tabs->tabBar();
        // Intersecting with the bar's own rectangle gives an empty rectangle for a tab scrolled
        // out of the bar.
        const QRect r = bar->tabRect(i).intersected(bar->rect());
        if (!bar->isVisible() || !tabs->isTabEnabled(i) || r.isEmpty())
            return QStringLiteral("no tab of %1 in sight").arg(page);
        return placeText(bar, r);
    }
    return QStringLiteral("no tab widget holds %1").arg(page);
}

// In the shown menu of that name, or in any shown menu for "-".
QString menuItem(const QString &menuName, const QString &actionName)
{
    // Shown popup menus are top-level widgets, so only those are searched.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *menu = qobject_cast<QMenu *>(w);
        if (!menu || !menu->isVisible() || (menuName != QLatin1String("-") && menu->objectName() != menuName))
            continue;
        // The first action of that name decides the answer: if it is hidden or disabled, no other
        // menu is searched.
        for (QAction *a : menu->actions()) {
            if (a->objectName() != actionName)
                continue;
            const QRect r = menu->actionGeometry(a);
            if (!a->isVisible() || !a->isEnabled() || r.isEmpty())
                return QStringLiteral("no item %1 in sight").arg(actionName);
            return placeText(menu, r);
        }
    }
    return QStringLiteral("no item %1 in a shown menu %2").arg(actionName, menuName);
}

QString cellShowing(QWidget *root, const QString &gridName, const QString &text)
{
    auto *grid = qobject_cast<QAbstractItemView *>(child(root, gridName));
    if (!grid || !grid->model())
        return QStringLiteral("no grid %1 shown").arg(gridName);
    const QAbstractItemModel *m = grid->model();
    QWidget *port = grid->viewport();
    // A grid may stand wider than the panel that shows it.
    const QRect seen = port->visibleRegion().boundingRect();
    // The scan runs row by row over the model's top-level rows only; children in a tree are not
    // searched.
    for (int row = 0; row < m->rowCount(); ++row)
        for (int col = 0; col < m->columnCount(); ++col) {
            const QModelIndex i = m->index(row, col);
            if (m->data(i).toString() != text)
                continue;
            // A matching cell that is out of sight is skipped, and the scan goes on to the next
            // match.
            const QRect r = grid->visualRect(i).intersected(seen);
            if (!r.isEmpty())
                return placeText(port, r);
        }
    return QStringLiteral("no cell \"%1\" in sight in %2").arg(text, gridName);
}

// The line-th line from the top of the grid or tree (0 the first), as it
// is laid out: a tree's open branches count line by line.
QString lineOf(QWidget *root, const QString &gridName, int line)
{
    auto *grid = qobject_cast<QAbstractItemView *>(child(root, gridName));
    if (!grid || !grid->model() || line < 0)
        return QStringLiteral("no grid %1 shown").arg(gridName);
    auto *tree = qobject_cast<QTreeView *>(grid);
    QModelIndex i = grid->model()->index(0, 0);
    for (int n = 0; n < line && i.isValid(); ++n)
        i = tree ? tree->indexBelow(i) : i.siblingAtRow(i.row() + 1);
    const QRect r = grid->visualRect(i).intersected(grid->viewport()->visibleRegion().boundingRect());
    // A line past the last row leaves i invalid, and that case is answered as "no line".
    if (!i.isValid() || r.isEmpty())
        return QStringLiteral("no line %1 in sight in %2").arg(line).arg(gridName);
    return placeText(grid->viewport(), r);
}

} // namespace

QString DemoProbeAnswer(const QString &request)
{
    // Runs of spaces count as one separator because empty parts are skipped.
    const QStringList a = request.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString verb = a.value(0);
    // "active" and "item" are handled before the widget lookup: the first names no widget, and the
    // second's a[1] is a menu name.
    if (verb == QLatin1String("active")) {
        QWidget *w = QApplication::activeWindow();
        if (!w)
            return QStringLiteral("no window has the keyboard");
        QString answer = QStringLiteral("ok %1 %2 %3")
                             .arg(w->winId())
                             .arg(w->objectName().isEmpty() ? QStringLiteral("-") : w->objectName(),
                                  QString::fromLatin1(w->metaObject()->className()));
        if (QApplication::activeModalWidget() == w)
            answer += QStringLiteral(" modal");
        return answer;
    }
    if (verb == QLatin1String("item") && a.size() == 3)
        return menuItem(a[1], a[2]);
    // Every other verb needs at least the name W.
    if (a.size() < 2)
        return QStringLiteral("no such request");
    QWidget *root = shownWidget(a[1]);
    if (!root)
        return QStringLiteral("no %1 shown").arg(a[1]);
    if (verb == QLatin1String("window") && a.size() == 2) {
        if (!root->isWindow())
            return QStringLiteral("no window %1 (a control)").arg(a[1]);
        return placeText(root, root->rect());
    }
    if (verb == QLatin1String("rect") && a.size() == 3) {
        QWidget *w = path(root, a[2]);
        return w ? placeText(w, w->rect()) : QStringLiteral("no %1 shown in %2").arg(a[2], a[1]);
    }
    if (verb == QLatin1String("tab") && a.size() == 3)
        return tabOf(root, a[2]);
    if (verb == QLatin1String("cell") && a.size() >= 4)
        return cellShowing(root, a[2], request.trimmed().section(QLatin1Char(' '), 3, -1, QString::SectionSkipEmpty));
    if (verb == QLatin1String("line") && a.size() == 4)
        return lineOf(root, a[2], a[3].toInt());
    if (verb == QLatin1String("text") && a.size() == 3) {
        QWidget *w = path(root, a[2]);
        if (!w)
            return QStringLiteral("no %1 shown in %2").arg(a[2], a[1]);
        // The first of these properties that the widget has gives the text. A widget with none of
        // them answers "no text".
        for (const char *property : {"text", "currentText", "plainText"}) {
            const QVariant v = w->property(property);
            if (v.isValid())
                return QStringLiteral("ok ") + v.toString().replace(QLatin1Char('\n'), QLatin1Char(' '));
        }
        return QStringLiteral("no text in %1").arg(a[2]);
    }
    if (verb == QLatin1String("tag") && a.size() == 3) {
        QWidget *w = path(root, a[2]);
        return w ? QStringLiteral("ok %1").arg(Tag(w)) : QStringLiteral("no %1 shown in %2").arg(a[2], a[1]);
    }
    if (verb == QLatin1String("focus") && a.size() == 3) {
        QWidget *w = path(root, a[2]);
        QWidget *f = QApplication::focusWidget();
        if (!w)
            return QStringLiteral("no %1 shown in %2").arg(a[2], a[1]);
        // Focus on any control inside w counts as focus in w.
        if (f && (f == w || w->isAncestorOf(f)))
            return QStringLiteral("ok");
        return QStringLiteral("no: the keyboard is in %1").arg(f ? f->objectName() : QStringLiteral("no control"));
    }
    return QStringLiteral("no such request");
}

DemoProbe::DemoProbe(QObject *parent)
    : QObject(parent)
{
    // With the variable unset, m_server stays null, so listening() answers false.
    const QString name = QString::fromLocal8Bit(qgetenv("FLOTAR_DEMO_PROBE"));
    if (name.isEmpty())
        return;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A name in use is left alone: the demo gives a fresh one.
    if (!m_server->listen(name)) {
        std::fprintf(stderr, "flotar: the demo probe cannot listen on %s: %s\n", qPrintable(name),
                     qPrintable(m_server->errorString()));
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, &DemoProbe::serve);
}

bool DemoProbe::listening() const
{
    return m_server && m_server->isListening();
}

void DemoProbe::serve()
{
    // One signal may stand for several connections, so every pending one is taken.
    while (QLocalSocket *s = m_server->nextPendingConnection()) {
        // The socket frees itself once either side disconnects.
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        // The lambda answers only once a whole line has come, and answers it once, since it
        // disconnects after writing. It is also called right away, because the line may have
        // arrived before the readyRead connection was made.
        auto answer = [s] {
            if (!s->canReadLine())
                return;
            const QString request = QString::fromUtf8(s->readLine());
            s->write(DemoProbeAnswer(request).toUtf8() + '\n');
            s->disconnectFromServer();
        };
        // The socket is the context, so the connection ends when the socket is deleted.
        connect(s, &QLocalSocket::readyRead, s, answer);
        answer();
    }
}

} // namespace flotar

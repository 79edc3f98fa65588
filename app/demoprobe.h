#pragma once
// For the demo's scripted steps only: where a control named by its window's
// and its own objectName stands on the screen, so that a step clicks it
// wherever the language's texts have put it, and whether a step has reached
// the window it meant to. Off unless FLOTAR_DEMO_PROBE names a local socket.
//
// One request line per connection, one answer line: "ok ..." or "no <why>".
// A place is answered as "ok <X window id> x y width height", x and y from
// the top left of that window (where the window stands is the display's to
// say: Qt's idea of a frameless window's position can be stale).
//   window W          the shown window W itself
//   rect W NAME       the shown control NAME inside the shown widget W (not
//                     inside another window or a program window docked in
//                     W); NAME may be a path "a/b"
//   tab W PAGE        the tab of the page PAGE of a shown tab widget in W
//   item MENU ACTION  the named action's item in the shown popup menu MENU
//                     ("-": in any shown popup menu)
//   cell W GRID TEXT  the first cell in sight of the grid GRID in W that
//                     shows TEXT
//   line W GRID N     the N-th line from the top (0 the first) of the grid
//                     or tree GRID in W, a tree's open branches line by line
//   text W NAME       ok <text> the control shows (line breaks as spaces)
//   tag W NAME        ok <Tag> of the shown control (a toggle's 1 is on)
//   focus W NAME      ok when the keyboard is in NAME (or inside it) in W
//   active            ok <X window id> <objectName or -> <class> of the
//                     window with the keyboard, "modal" added when it is
//                     the modal window in charge
// Main thread only.
#include <QObject>
#include <QString>

class QLocalServer;

namespace flotar {

// The answer to one request line, as the socket gives it.
QString DemoProbeAnswer(const QString &request);

class DemoProbe : public QObject
{
    Q_OBJECT
public:
    // Listens on the socket that FLOTAR_DEMO_PROBE names, for its owner only;
    // does nothing when the variable is unset.
    explicit DemoProbe(QObject *parent = nullptr);
    bool listening() const;

private:
    void serve();
    QLocalServer *m_server = nullptr;
};

} // namespace flotar

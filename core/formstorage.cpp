#include "formstorage.h"

#include "langhooks.h"
#include "settingsfile.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace flotar {

namespace {

// The frame the window system draws around a window (known once it is shown).
QMargins frameOf(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

// A restored window not shown yet: once the window system has framed it (its
// first expose), the frame is brought inside the area too, a title bar above
// the screen being out of reach.
class FrameInside : public QObject
{
public:
    FrameInside(QWidget *form, const QRect &area, const QSize &least)
        : QObject(form), m_form(form), m_area(area), m_least(least)
    {
        form->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        QWindow *handle = m_form->windowHandle();
        if (watched == m_form && event->type() == QEvent::Show && handle) {
            handle->removeEventFilter(this);
            handle->installEventFilter(this);
        } else if (handle && watched == handle && event->type() == QEvent::Expose && handle->isExposed()) {
            handle->removeEventFilter(this);
            m_form->removeEventFilter(this);
            if (!(m_form->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))) {
                const QRect inside = TFormStorage::insideScreen(m_form->geometry(),
                                                                m_area.marginsRemoved(frameOf(m_form)), m_least);
                if (inside != m_form->geometry())
                    m_form->setGeometry(inside);
            }
            deleteLater();
        }
        return false;
    }

private:
    QWidget *m_form; // the parent
    QRect m_area;
    QSize m_least;
};

} // namespace

TFormStorage::TFormStorage(QWidget *form, const QString &section)
    : m_form(form), m_section(section)
{
}

void TFormStorage::addProperty(const QString &name, Getter get, Setter set)
{
    m_props.push_back({name, std::move(get), std::move(set), nullptr});
}

void TFormStorage::addProperty(const QString &name, Getter get, Setter set, const FieldRule &rule)
{
    m_props.push_back({name, std::move(get), std::move(set), std::make_shared<const FieldRule>(rule)});
}

QString TFormStorage::escape(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\r') && i + 1 < value.size() && value.at(i + 1) == QLatin1Char('\n')) {
            out += QLatin1String("\\n");
            ++i;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            out += QLatin1String("\\n");
        else
            out += c;
    }
    return out;
}

QString TFormStorage::unescape(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar n = value.at(++i);
            if (n == QLatin1Char('n'))
                out += QLatin1Char('\n');
            else
                out += n;
        } else {
            out += c;
        }
    }
    return out;
}

QRect TFormStorage::insideScreen(const QRect &stored, const QRect &available, const QSize &least)
{
    if (available.isEmpty())
        return stored;
    // placed where it fits at the size it will take, never less than it can be
    const QSize taken = stored.size().expandedTo(least).boundedTo(available.size());
    const QPoint at(qBound(available.left(), stored.left(), available.right() + 1 - taken.width()),
                    qBound(available.top(), stored.top(), available.bottom() + 1 - taken.height()));
    return QRect(at, stored.size().boundedTo(available.size()));
}

bool TFormStorage::restore()
{
    const IniFile &ini = SettingsFile();
    const bool found = ini.sectionExists(m_section);
    if (found && m_form && m_storePosition && ini.valueExists(m_section, QStringLiteral("Width"))) {
        const int l = ini.readInteger(m_section, QStringLiteral("Left"), m_form->x());
        const int t = ini.readInteger(m_section, QStringLiteral("Top"), m_form->y());
        const int w = ini.readInteger(m_section, QStringLiteral("Width"), m_form->width());
        const int h = ini.readInteger(m_section, QStringLiteral("Height"), m_form->height());
        if (w > 0 && h > 0) {
            if (m_form->isWindow()) {
                // Saved on a larger screen (or grown past this one): its
                // buttons would be out of reach, start after start.
                const QRect stored(l, t, w, h);
                const QScreen *screen = QGuiApplication::screenAt(stored.center());
                if (!screen)
                    screen = QGuiApplication::screenAt(stored.topLeft());
                if (!screen)
                    screen = QGuiApplication::primaryScreen();
                const QSize least = m_form->minimumSize().expandedTo(m_form->minimumSizeHint());
                const QRect area = screen ? screen->availableGeometry() : QRect();
                // The stored rectangle is the window's inside: its frame must
                // fit on the screen too.
                m_form->setGeometry(insideScreen(stored, area.marginsRemoved(frameOf(m_form)), least));
                if (!m_form->isVisible() && !area.isEmpty())
                    new FrameInside(m_form, area, least);
            } else {
                m_form->resize(w, h);
            }
        }
        if (ini.readInteger(m_section, QStringLiteral("State"), 0) == 2)
            m_form->setWindowState(m_form->windowState() | Qt::WindowMaximized);
    }
    for (const Property &p : m_props) {
        if (!p.set || !ini.valueExists(m_section, p.name))
            continue;
        const QString value = unescape(ini.readString(m_section, p.name));
        // A value the field cannot hold (written by hand, or before its rule)
        // does not come back unnoticed.
        const QString why = p.rule ? Refusal(*p.rule, value) : QString();
        if (!why.isEmpty()) {
            if (onRefused)
                onRefused(lngConst(QStringLiteral("pravila"), QStringLiteral("storedRefused"), why,
                                   QStringLiteral("Shranjena vrednost ni uporabljena, velja privzeta: <par>")));
            continue;
        }
        p.set(value);
    }
    if (onRestore)
        onRestore();
    return found;
}

bool TFormStorage::save() const
{
    IniFile &ini = SettingsFile();
    if (m_form && m_storePosition) {
        const Qt::WindowStates st = m_form->windowState();
        // The normal-state rectangle: a maximized or minimized window keeps
        // the place it returns to.
        const QRect r = m_form->normalGeometry().isValid() && (st & (Qt::WindowMaximized | Qt::WindowMinimized))
                            ? m_form->normalGeometry()
                            : m_form->geometry();
        ini.writeInteger(m_section, QStringLiteral("Left"), r.x());
        ini.writeInteger(m_section, QStringLiteral("Top"), r.y());
        ini.writeInteger(m_section, QStringLiteral("Width"), r.width());
        ini.writeInteger(m_section, QStringLiteral("Height"), r.height());
        ini.writeInteger(m_section, QStringLiteral("State"),
                         (st & Qt::WindowMinimized) ? 1 : (st & Qt::WindowMaximized) ? 2 : 0);
    }
    for (const Property &p : m_props) {
        if (!p.get)
            continue;
        const QString value = p.get();
        if (p.rule && !Refusal(*p.rule, value).isEmpty())
            continue; // the file keeps the value it had
        ini.writeString(m_section, p.name, escape(value));
    }
    return SaveSettingsFile();
}

} // namespace flotar

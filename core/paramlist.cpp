/*
 * Keeps a list of text items, each with a tick, and reads or writes named parameters stored in
 * those texts as HTML links. linkRe builds the pattern for one name. param and setParam both stop
 * at the first item it matches: param returns that link's text unescaped, and setParam puts an
 * escaped value in its place. setItemsText rebuilds the items from lines and keeps the old ticks
 * by position.
 */
#include "paramlist.h"

#include <QRegularExpression>

namespace flotar {

namespace {

QRegularExpression linkRe(const QString &name)
{
    // The name is escaped so that characters special to the pattern match as themselves. Group 2
    // is lazy, so the link text ends at the first closing tag after it.
    return QRegularExpression(QStringLiteral("(<a\\s+href=\"") + QRegularExpression::escape(name)
                                  + QStringLiteral("\"[^>]*>)(.*?)(</a>)"),
                              QRegularExpression::CaseInsensitiveOption);
}

QString unescapeHtml(QString s)
{
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    // "&amp;" is replaced last so that "&amp;lt;" turns into "&lt;" and not into "<".
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return s;
}

} // namespace

TParamCheckList::TParamCheckList(const QStringList &items)
{
    for (const QString &t : items)
        m_items.push_back({t, false});
}

QString TParamCheckList::item(int i) const
{
    return i >= 0 && i < count() ? m_items[size_t(i)].text : QString();
}

bool TParamCheckList::checked(int i) const
{
    return i >= 0 && i < count() && m_items[size_t(i)].checked;
}

void TParamCheckList::setChecked(int i, bool on)
{
    if (i >= 0 && i < count())
        m_items[size_t(i)].checked = on;
}

QString TParamCheckList::itemsText() const
{
    QStringList lines;
    for (const Item &it : m_items)
        lines << it.text;
    return lines.join(QLatin1Char('\n'));
}

void TParamCheckList::setItemsText(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    std::vector<Item> items;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // A trailing line break leaves an empty last part, which is dropped unless it is the only
        // line: "a\nb\n" gives two items, while "" gives one empty item.
        if (i == lines.size() - 1 && line.isEmpty() && i > 0)
            break;
        // Ticks follow the position and not the text: item i takes the old tick at index i, and
        // indexes past the old count get false through checked's range check.
        items.push_back({line, checked(i)});
    }
    m_items = std::move(items);
}

QString TParamCheckList::param(const QString &name, const QString &def) const
{
    const QRegularExpression re = linkRe(name);
    for (const Item &it : m_items) {
        const auto m = re.match(it.text);
        if (m.hasMatch())
            return unescapeHtml(m.captured(2));
    }
    return def;
}

bool TParamCheckList::setParam(const QString &name, const QString &value)
{
    const QRegularExpression re = linkRe(name);
    for (Item &it : m_items) {
        const auto m = re.match(it.text);
        if (m.hasMatch()) {
            // Only group 2 is replaced, so the opening tag and its attributes stay as they were.
            it.text.replace(m.capturedStart(2), m.capturedLength(2), value.toHtmlEscaped());
            return true;
        }
    }
    return false;
}

} // namespace flotar

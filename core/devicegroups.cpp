/*
 * Reads and writes the user's group text. It splits the text into lines and joins them back, picks
 * out group lines by their ";", finds a group by name, turns a group's ids into a device-state
 * filter, and builds the rows of the groups dataset. GroupLine holds the name and the ids to their
 * rules before it joins them. GroupSaveStatement quotes the whole text into an update of the
 * user's record.
 */
#include "devicegroups.h"

#include "fieldrules.h"
#include "sqltext.h"
#include "utils.h"

#include <QRegularExpression>

namespace flotar {

// GroupIdsRule's list check reads this variable each time it runs, not once when the rule is
// built, so a check always uses the list that the latest reply left.
extern QString DeviceIds; // fflotar.h: rebuilt from every device-state reply

QStringList SplitGroupText(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    // Only a trailing empty line is removed: "a\r\nb\r\n" splits to a, b and "", and the "" goes.
    // A blank line between groups stays, and JoinGroupText writes it back.
    QStringList lines = text.split(breaks);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString JoinGroupText(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

bool IsGroupLine(const QString &line)
{
    return line.contains(QLatin1Char(';'));
}

QString GroupName(const QString &line)
{
    return line.section(QLatin1Char(';'), 0, 0);
}

QList<int> GroupLines(const QStringList &lines)
{
    QList<int> out;
    for (int i = 0; i < lines.size(); ++i)
        if (IsGroupLine(lines[i]))
            out << i;
    return out;
}

int FindGroupLine(const QStringList &lines, const QString &name)
{
    // The search runs from the end, so when two group lines share a name, the later one is found.
    for (int i = int(lines.size()) - 1; i >= 0; --i)
        if (IsGroupLine(lines[i]) && GroupName(lines[i]) == name)
            return i;
    return -1;
}

QStringList GroupIds(const QString &line)
{
    const int at = int(line.indexOf(QLatin1Char(';')));
    if (at < 0)
        return {};
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    QStringList ids;
    // Only the text after the first ";" is read, and a further ";" also splits it: "A;101,
    // 102;;103" gives 101, 102 and 103.
    for (const QString &piece : line.mid(at + 1).split(separators)) {
        const QString id = piece.trimmed();
        if (!id.isEmpty())
            ids << id;
    }
    return ids;
}

QString GroupFilter(const QStringList &ids)
{
    QStringList terms;
    terms.reserve(ids.size());
    for (const QString &id : ids)
        terms << QStringLiteral("idnaprava=") + sqlQuote(id);
    // An empty id list joins to an empty text, which is the all-devices case.
    return terms.join(QStringLiteral(" or "));
}

QList<GroupRow> GroupRows(const QString &text)
{
    QList<GroupRow> rows;
    for (const QString &line : SplitGroupText(text)) {
        QStringList pieces;
        SplitBySemicolon(line, pieces);
        // A line needs at least two pieces; any pieces after the second are ignored.
        if (pieces.size() >= 2)
            rows.append({pieces[0], pieces[1]});
    }
    return rows;
}

const FieldRule &GroupNameRule()
{
    // The rule is built once, on the first call, and every later call shares it.
    static const FieldRule rule =
        FieldRule::text("ruleGroupName", QStringLiteral("skupina"), 30).notEmpty().without(QStringLiteral(";"));
    return rule;
}

const FieldRule &GroupIdsRule()
{
    static const FieldRule rule =
        FieldRule::text("ruleGroupIds", QStringLiteral("seznam ID naprav"), 0)
            .without(QStringLiteral(";"))
            .eachOnList(QLatin1Char(','), [](const QString &id) { return IsListedDevice(id, DeviceIds); })
            .saying(RuleBreak::What::NotListed, "unknownDevice",
                    QStringLiteral("Naprave z ID <par> ni na seznamu naprav."));
    return rule;
}

QString GroupLine(const QString &name, const QString &ids)
{
    // The name is checked before the ids, so when both break their rules, the name's refusal is
    // the one thrown.
    RequireFits(GroupNameRule(), name);
    RequireFits(GroupIdsRule(), ids);
    return name + QLatin1Char(';') + ids;
}

QString GroupSaveStatement(const QString &text, const QString &un)
{
    // The text and the user name both go through sqlQuote, so a quote inside the group text does
    // not end the literal.
    return QStringLiteral("update web set filters=") + sqlQuote(text) + QStringLiteral(" where un=") + sqlQuote(un);
}

} // namespace flotar

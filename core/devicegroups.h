#pragma once
// The user's device groups (GroupText): one text in the user record, lines
// separated by CR LF, each a group name, ";" and the group's device ids
// separated by ",". The group menu, the group filter of the device list and
// the groups dataset of the special reports each read it here. Plain
// functions; the editor window is ffilters.h.
#include "fieldrule.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace flotar {

// The user record's field holds this many characters.
constexpr int kGroupTextMax = 2000;
// Items 1 to 19 of the group menu; item 0 is "brez" (no group).
constexpr int kGroupMenuSlots = 19;

// The lines of a group text (CR LF; a lone LF or CR also ends a line). The
// break after the last line gives no empty line of its own.
QStringList SplitGroupText(const QString &text);
// The lines as they are saved: every line followed by CR LF.
QString JoinGroupText(const QStringList &lines);

// A line with a ";" is a group; its name is the text before the first ";".
bool IsGroupLine(const QString &line);
QString GroupName(const QString &line);
// The indexes of the group lines, in order: menu item i stands for entry i - 1.
QList<int> GroupLines(const QStringList &lines);
// The last group line whose name equals name exactly (case counts); -1 when none.
int FindGroupLine(const QStringList &lines, const QString &name);

// The device ids of a group line: the text after its first ";", split at
// "," (and ";"), blanks around each id dropped, empty places skipped.
QStringList GroupIds(const QString &line);
// The filter of the device states for the ids: idnaprava='101' or
// idnaprava='102', each id a quoted literal; empty (all devices) without ids.
QString GroupFilter(const QStringList &ids);

// A row of the groups dataset: the first and second ";"-separated piece of
// a line (the ids text unchanged, commas and all). Lines with fewer than two
// pieces (empty lines among them) give no row.
struct GroupRow
{
    QString skupina;
    QString ids;
};
QList<GroupRow> GroupRows(const QString &text);

// What a group line's two parts can hold: the name no ";" (which ends it),
// no line break (which ends the line), 30 characters as the groups dataset
// shows it, Windows-1250 as the user record keeps it; the ids a comma list
// of devices of the user's list (empty places skipped).
const FieldRule &GroupNameRule();
const FieldRule &GroupIdsRule();
// The line of a group: name, ";" and ids. Throws EFieldRefused when either
// breaks its rule.
QString GroupLine(const QString &name, const QString &ids);

// The save of the text into the user's record on the service.
QString GroupSaveStatement(const QString &text, const QString &un);

} // namespace flotar

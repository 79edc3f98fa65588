#pragma once
// The extra condition of the history query window: a filter expression on
// the history rows in the dataset filter syntax, appended by the map to the
// time filter of the shown history, and the query of the days with data.
#include "fieldrule.h"

#include <QString>

#include <array>

namespace flotar {

// The time window's ends ("Od:", "Do:").
const FieldRule &HistoryFromRule();
const FieldRule &HistoryToRule();
// A free condition's column: a title of the charts window's record grid, or
// nothing (the row is not used).
const FieldRule &HistoryColumnRule();
// Its operator: one the filter reads ("=", "<>", "<", ">", "<=", ">=", "like").
const FieldRule &HistoryOperatorRule();
// Its value: compared with the history's texts, which hold Windows-1250 and
// at most 100 characters; one line.
const FieldRule &HistoryValueRule();

struct HistoryConditionInput
{
    bool filter = false;                 // "dodatni kriteriji prikaza"
    std::array<bool, 2> digital{};       // "digitalni vhod 1", "digitalni vhod 2"
    std::array<int, 2> digitalState{};   // 0 "vkloplljen", 1 "izklopljen"
    bool custom = false;                 // "poljubno"
    struct Row
    {
        QString field;                   // the column's field; empty: the row adds nothing
        QString op;                      // "=", ">", "<", "like" or what the user typed
        QString value;
        bool orJoin = false;             // rows 2 and 3: "ali" instead of "in"
    };
    std::array<Row, 3> rows;
};

// Empty, or " and izhod1=1"-like parts, then " and (" + the free conditions
// + ") ". Every value is quoted with its apostrophes doubled. A used row
// whose operator or value breaks its rule makes no condition: empty, and
// refusal (when given) says why.
QString BuildHistoryCondition(const HistoryConditionInput &in, QString *refusal = nullptr);

// The 70 most recent days of a device with a distance above 0.
QString HistoryDaysStatement(const QString &deviceId);

} // namespace flotar

#pragma once
// The extra condition of the history query window: a filter expression on
// the history rows in the dataset filter syntax, appended by the map to the
// time filter of the shown history, and the query of the days with data.
#include <QString>

#include <array>

namespace flotar {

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
// + ") ". Every value is quoted with its apostrophes doubled.
QString BuildHistoryCondition(const HistoryConditionInput &in);

// The 70 most recent days of a device with a distance above 0.
QString HistoryDaysStatement(const QString &deviceId);

} // namespace flotar

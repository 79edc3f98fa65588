#pragma once
// The selected device's history and stops fetch: the statements, the tracking
// window rule, the stops cache rule, and the requests the two workers get.
// A request is made whole in the main thread when its worker starts; the
// worker reads only its inputs and fills reply, and the completion (main
// thread again) takes reply and the values made at start, so a fetch started
// later never mixes into an earlier one's completion.
#include "servicelink.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <cstdint>
#include <memory>

namespace flotar {

// The history statement of one device. A whole day takes the fixes from the
// day's first instant up to, not including, the next day's first (so a fix
// at 00:00:00 belongs to its own day); an append takes those after from (the
// newest loaded fix, "DD.MM.YYYY hh:mm:ss") up to the same end.
QString HistoryStatement(const QString &deviceId, const QDate &day, bool append, const QString &from);
// The start text of a fetch: from in append mode, else the day as "DD.MM.YY".
QString HistoryFrom(const QDate &day, bool append, const QString &from);
// The stops of one device and day.
QString StopsStatement(const QString &deviceId, const QDate &day);

// The stops computation is asked again only for another device or day, or
// more than 5 minutes (day counts) after the last successful one.
struct StopsCache
{
    QString device;
    QDate day;
    double time = 0; // day count of the last successful computation
};
bool StopsComputationDue(const StopsCache &cache, const QString &deviceId, const QDate &day, double now);

// The tracking window that follows a fix at cas (day count): when cas is
// before the window's start (day + from) or on another day, the window
// becomes one second before cas (but not before cas's own midnight) to
// "23:59:59" of cas's day. False when the window already holds cas.
struct TimeWindow
{
    QString day;  // "DD.MM.YYYY"
    QString from; // "hh:mm:ss"
    QString to;   // "hh:mm:ss"
};
bool TrackingWindowFor(double cas, const QString &day, const QString &from, TimeWindow *window);
// The window that starts at the fix cas (day count): from one second before
// it, but not before its own midnight, to "23:59:59" of its day. The
// tracking switch and the quick range "od ..." of the history period take it.
TimeWindow TrackingWindowAt(double cas);

// What the history worker gets.
struct HistoryRequest
{
    remoting::ServiceCall call;
    QString device;
    QString description;
    int number = 0;
    QDate day;
    bool append = false;
    QString from;        // start text of the statement (also the caption's)
    QString sql;
    std::uint32_t execTime = 0;
    QByteArray reply;    // filled by the worker, taken by the completion
};

// What the stops worker gets and gives back.
struct StopsRequest
{
    remoting::ServiceCall call;
    QString device;
    QDate day;
    bool compute = false; // ask the service to compute the stops first
    QString sql;
    QByteArray reply;
};

} // namespace flotar

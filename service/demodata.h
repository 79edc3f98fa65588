#pragma once
// The demo fleet: users, a dozen vehicles around Ljubljana with their GPS
// history, drivers, a partner with points of interest, messages, input
// events, odometer and fuel rows; and the simulator that keeps it moving.
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>

#include <memory>
#include <random>

namespace flotar::service {

class Database;

// Demo users (un/pw): "demo"/"demo" (customer code "DEMO01"), "park"/"park"
// (explicit device list), "omejen"/"omejen" (restricted, customer code "DEMO02").
struct DemoOptions
{
    double now = 0;          // day count; 0 = this machine's wall clock
    int historyDays = 2;     // whole days before today, plus today up to now
    quint32 seed = 20261212;
};

// Fills an empty database with the demo data. False and an error text on failure.
bool fillDemo(Database &db, const DemoOptions &options, QString *error = nullptr);

// Adds count parked devices with customer code kodanar (ids prefix + number),
// each with a latest state: a big customer for load tests. An id the
// database holds already is left as it is, so a restart on the file adds
// only what is missing.
bool addBulkDevices(Database &db, const QString &kodanar, const QString &idPrefix, int count,
                    QString *error = nullptr);

// WGS84 degrees to the national grid (easting with the zone prefix, northing).
void gridFromWgs84(double lat, double lon, int &easting, int &northing);

// Moves the demo vehicles in real time: every interval each vehicle advances,
// new GPS rows are written while it drives (and now and then while parked),
// and its device state in "naprave" follows. The navigation terminals of
// 1001 and 1002 take the messages sent to them (status 0 -> 1 -> 2, then an
// answer in "msgin") and report a status every few minutes.
class Simulator : public QObject
{
    Q_OBJECT
public:
    Simulator(Database &db, quint32 seed = 1, QObject *parent = nullptr);
    ~Simulator() override;

    void start(int intervalMs = 5000);
    void stop();
    // One step to the given time (day count); returns the GPS rows written.
    int stepTo(double now);

private:
    struct State;
    Database &m_db;
    QTimer m_timer;
    std::unique_ptr<State> m_state;
};

} // namespace flotar::service

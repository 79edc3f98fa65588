// tracking-service: the stand-in tracking service on one machine.
#include "calllog.h"
#include "database.h"
#include "demodata.h"
#include "trackingservice.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

using namespace flotar::service;

namespace {

// The socket pair that carries a signal into the event loop. onSignal writes to [1], and a
// QSocketNotifier on [0] wakes the loop. Both stay -1 if socketpair fails, and then no handler is
// installed.
int g_signalFd[2] = {-1, -1};

// The handler only calls write(), which may run inside a signal handler, unlike quitting the Qt
// application. A single byte is enough, so the result is ignored.
void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] auto n = ::write(g_signalFd[1], &c, 1);
}

// Only these three spellings count. Any other address, including other 127.x addresses, is treated
// as not loopback.
bool isLoopback(const QString &host)
{
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("::1")
           || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

} // namespace

// Parses the options, opens or creates the database, and fills demo and bulk data. It then builds
// the service with its fault rules and call log, listens, and may start the simulator. The event
// loop runs until a signal quits it. Exit code 2 means bad arguments or fault rules, and 1 means a
// failure at run time.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tracking-service"));
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Stand-in tracking service for the fleet-tracking client."));
    cli.addHelpOption();
    const QCommandLineOption hostOpt(QStringLiteral("host"), QStringLiteral("Address to listen on (default 127.0.0.1)."),
                                     QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("TCP port (default 8889; 0 = any free)."),
                                     QStringLiteral("port"), QStringLiteral("8889"));
    const QCommandLineOption dbOpt(QStringLiteral("db"),
                                   QStringLiteral("Database file (default: a fresh demo database in a temporary folder)."),
                                   QStringLiteral("path"));
    const QCommandLineOption demoOpt(QStringLiteral("demo"), QStringLiteral("Fill the demo fleet into an empty database."));
    const QCommandLineOption simOpt(QStringLiteral("simulate"), QStringLiteral("Keep the demo vehicles moving."));
    const QCommandLineOption intervalOpt(QStringLiteral("interval"), QStringLiteral("Simulation step in ms (default 5000)."),
                                         QStringLiteral("ms"), QStringLiteral("5000"));
    const QCommandLineOption logOpt(QStringLiteral("log"), QStringLiteral("Call log file (default: stderr)."),
                                    QStringLiteral("file"));
    const QCommandLineOption quietOpt(QStringLiteral("quiet"), QStringLiteral("No call log."));
    const QCommandLineOption faultOpt(QStringLiteral("fault"),
                                      QStringLiteral("Fault rule OP[~SQL]:KIND[=ARG][@COUNT], KIND one of delay=MS, "
                                                     "hold=MS, error=TEXT, exception=TEXT, short=0..3, code=N, drop. Repeatable."),
                                      QStringLiteral("rule"));
    const QCommandLineOption controlOpt(QStringLiteral("control"),
                                        QStringLiteral("Accept the SetFault request (loopback addresses only)."));
    const QCommandLineOption codeOpt(QStringLiteral("access-code"),
                                     QStringLiteral("Refuse queries and statements with any other user text."),
                                     QStringLiteral("code"));
    const QCommandLineOption bulkOpt(QStringLiteral("bulk"),
                                     QStringLiteral("Add N parked devices of customer code BULK (load tests)."),
                                     QStringLiteral("n"));
    const QCommandLineOption timeoutOpt(QStringLiteral("query-timeout"),
                                        QStringLiteral("Longest run of one statement in seconds (default 120; 0 = none)."),
                                        QStringLiteral("seconds"), QStringLiteral("120"));
    const QCommandLineOption maxConnOpt(QStringLiteral("max-connections"),
                                        QStringLiteral("Connections served at once (default 512); more are closed."),
                                        QStringLiteral("n"), QStringLiteral("512"));
    cli.addOptions({hostOpt, portOpt, dbOpt, demoOpt, simOpt, intervalOpt, logOpt, quietOpt, faultOpt, controlOpt,
                    codeOpt, bulkOpt, timeoutOpt, maxConnOpt});
    cli.process(app);
    bool timeoutOk = false, maxConnOk = false;
    const double timeoutSeconds = cli.value(timeoutOpt).toDouble(&timeoutOk);
    const int maxConnections = cli.value(maxConnOpt).toInt(&maxConnOk);
    // The timeout must be 0..86400 seconds and max-connections at least 1. A value that is not a
    // number fails here as well.
    if (!timeoutOk || timeoutSeconds < 0 || timeoutSeconds > 86400 || !maxConnOk || maxConnections < 1) {
        std::fprintf(stderr, "tracking-service: --query-timeout takes seconds (0..86400), --max-connections a number "
                             "of at least 1\n");
        return 2;
    }

    // tempDir lives until main returns, so the database file inside it stays. On return its
    // destructor removes the folder and the file.
    QTemporaryDir tempDir;
    QString dbPath = cli.value(dbOpt);
    bool demo = cli.isSet(demoOpt);
    // Without --db the service always runs on a fresh demo database, whether or not --demo was
    // given.
    if (dbPath.isEmpty()) {
        if (!tempDir.isValid()) {
            std::fprintf(stderr, "tracking-service: no temporary folder\n");
            return 1;
        }
        dbPath = tempDir.filePath(QStringLiteral("tracking.db"));
        demo = true;
    }
    Database db;
    QString error;
    if (!db.open(dbPath, &error)) {
        std::fprintf(stderr, "tracking-service: cannot open %s: %s\n", qPrintable(dbPath), qPrintable(error));
        return 1;
    }
    if (demo) {
        // The bulk customer's devices are no demo fleet.
        ResultSet rs;
        db.select(QStringLiteral("SELECT count(*) FROM naprave WHERE coalesce(kodanar,'')<>'BULK'"), {}, rs);
        // The fill runs only when the count row is present and zero, so a database that already
        // holds other devices is left as it is.
        if (!rs.rows.isEmpty() && rs.rows[0][0].toLongLong() == 0) {
            // Two weeks of history with their stops and day statistics computed,
            // so reports over a week or two show every day.
            DemoOptions options;
            // This widens the default of 2 history days to 14.
            options.historyDays = 14;
            if (!fillDemo(db, options, &error)) {
                std::fprintf(stderr, "tracking-service: demo data: %s\n", qPrintable(error));
                return 1;
            }
        }
    }
    // This runs with or without demo data. A --bulk value that is not a number becomes 0 through
    // toInt().
    if (cli.isSet(bulkOpt) && !addBulkDevices(db, QStringLiteral("BULK"), QStringLiteral("B"),
                                              cli.value(bulkOpt).toInt(), &error)) {
        std::fprintf(stderr, "tracking-service: bulk devices: %s\n", qPrintable(error));
        return 1;
    }

    const QString host = cli.value(hostOpt);
    ServiceConfig config;
    config.accessCode = cli.value(codeOpt);
    // --control takes effect only with a loopback host. On any other host the service warns and
    // carries on without SetFault.
    config.controlOperation = cli.isSet(controlOpt) && isLoopback(host);
    // Seconds become milliseconds: 120 gives 120000, and the largest allowed 86400 gives 86400000,
    // which still fits an int.
    config.queryTimeoutMs = int(timeoutSeconds * 1000);
    if (cli.isSet(controlOpt) && !config.controlOperation)
        std::fprintf(stderr, "tracking-service: --control ignored: not a loopback address\n");
    TrackingService service(db, config);
    // Rules are added in the order given. The first one that fails to parse stops the service with
    // its error text.
    for (const QString &spec : cli.values(faultOpt)) {
        if (!service.faults().add(spec, &error)) {
            std::fprintf(stderr, "tracking-service: %s\n", qPrintable(error));
            return 2;
        }
    }
    // The log object is owned here and the service is given a raw pointer. An unset --log gives an
    // empty path, which the help text says means stderr.
    std::unique_ptr<CallLog> log;
    if (!cli.isSet(quietOpt)) {
        log = std::make_unique<CallLog>(cli.value(logOpt));
        if (!log->isOpen()) {
            std::fprintf(stderr, "tracking-service: cannot write the log %s\n", qPrintable(cli.value(logOpt)));
            return 1;
        }
        service.setCallLog(log.get());
    }

    // listen() reports failure by throwing. With port 0 a free port is chosen, and the port it
    // returns is the one printed.
    ServiceHost server(service);
    quint16 port = 0;
    try {
        port = server.listen(host, quint16(cli.value(portOpt).toUInt()), maxConnections);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tracking-service: cannot listen on %s:%s: %s\n", qPrintable(host),
                     qPrintable(cli.value(portOpt)), e.what());
        return 1;
    }
    std::fprintf(stderr, "tracking-service: listening on %s:%u, database %s%s\n", qPrintable(host), unsigned(port),
                 qPrintable(dbPath), demo ? " (demo)" : "");

    // The simulator is always built, with seed 1, but it only runs with --simulate.
    Simulator simulator(db);
    if (cli.isSet(simOpt))
        simulator.start(cli.value(intervalOpt).toInt());

    // SIGINT/SIGTERM end the service cleanly (the temporary database is removed).
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFd) == 0) {
        auto *notifier = new QSocketNotifier(g_signalFd[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [&] { app.quit(); });
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
    }
    const int rc = app.exec();
    // Once the loop has ended, the simulator stops before the server. The locals are then
    // destroyed in reverse order, the temporary folder last.
    simulator.stop();
    server.stop();
    std::fprintf(stderr, "tracking-service: stopped\n");
    return rc;
}

// The stand-in service's statement path on arbitrary text: the dialect
// translation, then the query on a database with the service's schema (one
// demo-free database, opened once). Neither may crash or hang; a translation
// is either an error or SQL text.
#include "database.h"
#include "sqldialect.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdlib>
#include <unistd.h>

using namespace flotar::service;

namespace {

QString dbPath()
{
    return QDir::temp().filePath(QStringLiteral("fuzz_service_sql_%1.db").arg(::getpid()));
}

void removeDb()
{
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(dbPath() + QLatin1String(suffix));
}

Database &database()
{
    static Database *db = [] {
        auto *d = new Database;
        const QString path = dbPath();
        removeDb();
        std::atexit(removeDb);
        if (!d->open(path))
            std::abort();
        d->run(QStringLiteral("INSERT INTO loggps (uporabnik,cas,x,y,dv,kraj1) VALUES ('1',46000.5,14.5,46.05,10,'Ljubljana')"));
        d->run(QStringLiteral("INSERT INTO naprave (idnaprava,kodanar,opis,Cas) VALUES ('1','A','x',46000.5)"));
        return d;
    }();
    return *db;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    const QString sql = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const Translation t = translateSql(sql);
    if (t.ok() == t.sql.isEmpty())
        std::abort();
    if (t.ok()) {
        ResultSet rs;
        QString err;
        database().query(sql, rs, &err);   // read-only: statements that change data are refused
    }
    return 0;
}

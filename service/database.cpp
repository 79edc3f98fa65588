#include "database.h"

#include "dates.h"
#include "datetime.h"
#include "replypacket.h"
#include "sqldialect.h"

#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <limits>
#include <optional>

namespace flotar::service {

namespace {

// SQL NULL gives a null QString; numbers are read through SQLite's text form.
QString textArg(sqlite3_value *v)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

// Setting an error result fails the whole statement with this message.
void resultError(sqlite3_context *ctx, const QString &s)
{
    const QByteArray u = s.toUtf8();
    sqlite3_result_error(ctx, u.constData(), int(u.size()));
}

// A date-time argument: a day count, or a text in the client's forms.
bool dayArg(sqlite3_value *v, double &out)
{
    // NULL, blobs and unparsable text return false and leave out unchanged.
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        out = sqlite3_value_double(v);
        return true;
    case SQLITE_TEXT:
        if (auto d = parseClientDateTime(textArg(v))) {
            out = *d;
            return true;
        }
        return false;
    default:
        return false;
    }
}

// Snaps a day count to the nearest whole millisecond so day-count arithmetic carries no
// floating-point residue into results.
double roundMs(double days)
{
    return std::round(days * double(kMsPerDay)) / double(kMsPerDay);
}

enum class Part { Year, Quarter, Month, DayOfYear, Day, Week, IsoWeek, Weekday, Hour, Minute, Second, Ms, Bad };

// Case-insensitive; anything unknown is Part::Bad, which each caller turns into an error naming
// the part.
Part partOf(const QString &p)
{
    const QString s = p.toLower();
    if (s == "yy" || s == "yyyy" || s == "year") return Part::Year;
    if (s == "qq" || s == "q" || s == "quarter") return Part::Quarter;
    if (s == "mm" || s == "m" || s == "month") return Part::Month;
    if (s == "dy" || s == "y" || s == "dayofyear") return Part::DayOfYear;
    if (s == "dd" || s == "d" || s == "day") return Part::Day;
    if (s == "wk" || s == "ww" || s == "week") return Part::Week;
    if (s == "isowk" || s == "isoww" || s == "iso_week") return Part::IsoWeek;
    if (s == "dw" || s == "w" || s == "weekday") return Part::Weekday;
    if (s == "hh" || s == "hour") return Part::Hour;
    if (s == "mi" || s == "n" || s == "minute") return Part::Minute;
    if (s == "ss" || s == "s" || s == "second") return Part::Second;
    if (s == "ms" || s == "millisecond") return Part::Ms;
    return Part::Bad;
}

// dateadd(part, n, date): a NULL count or date gives NULL. Years, quarters and months move the
// calendar date and keep the time of day; the other parts add a fixed length, dayofyear and
// weekday adding days and both week parts seven days.
void fnDateAdd(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const Part part = partOf(textArg(argv[0]));
    if (part == Part::Bad) {
        resultError(ctx, QStringLiteral("dateadd: unknown date part '%1'").arg(textArg(argv[0])));
        return;
    }
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL || sqlite3_value_type(argv[2]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    double days;
    if (!dayArg(argv[2], days)) {
        resultError(ctx, QStringLiteral("dateadd: not a date-time"));
        return;
    }
    // A fractional count is truncated by SQLite's integer conversion: 2.7 adds 2.
    const qint64 n = sqlite3_value_int64(argv[1]);
    double r = days;
    switch (part) {
    case Part::Year:
    case Part::Quarter:
    case Part::Month: {
        const QDateTime dt = fromDayCount(days);
        // Bounding n keeps n * 12 inside int before addMonths.
        if (n > 1000000 || n < -1000000 || !dt.isValid()) {   // far beyond any calendar date
            resultError(ctx, QStringLiteral("dateadd: out of range"));
            return;
        }
        const int months = part == Part::Year ? int(n) * 12 : part == Part::Quarter ? int(n) * 3 : int(n);
        // addMonths clamps to the month's last day: 31 January plus one month gives the last day
        // of February.
        const QDate moved = dt.date().addMonths(months);
        if (!moved.isValid()) {
            resultError(ctx, QStringLiteral("dateadd: out of range"));
            return;
        }
        r = toDayCount(naive(moved, dt.time()));
        break;
    }
    case Part::DayOfYear:
    case Part::Day:
    case Part::Weekday: r = days + double(n); break;
    case Part::Week:
    case Part::IsoWeek: r = days + 7.0 * double(n); break;
    case Part::Hour: r = days + double(n) / 24.0; break;
    case Part::Minute: r = days + double(n) / 1440.0; break;
    case Part::Second: r = days + double(n) / 86400.0; break;
    case Part::Ms: r = days + double(n) / double(kMsPerDay); break;
    case Part::Bad: break;
    }
    sqlite3_result_double(ctx, roundMs(r));
}

qint64 datePart(Part part, double days)
{
    const QDateTime dt = fromDayCount(days);
    const QDate d = dt.date();
    const QTime t = dt.time();
    switch (part) {
    case Part::Year: return d.year();
    case Part::Quarter: return (d.month() - 1) / 3 + 1;
    case Part::Month: return d.month();
    case Part::DayOfYear: return d.dayOfYear();
    case Part::Day: return d.day();
    case Part::Week: {
        // weeks start on Sunday; 1 January is in week 1
        const QDate jan1(d.year(), 1, 1);
        const int jan1Dow = jan1.dayOfWeek() % 7;  // Sunday 0
        // When 1 January is a Saturday (jan1Dow 6), 2 January gives (1 + 6) / 7 + 1 = 2, so that
        // Sunday starts week 2.
        return (d.dayOfYear() - 1 + jan1Dow) / 7 + 1;
    }
    case Part::IsoWeek: return d.weekNumber();
    // Sunday 1 through Saturday 7.
    case Part::Weekday: return d.dayOfWeek() % 7 + 1;  // Sunday 1
    case Part::Hour: return t.hour();
    case Part::Minute: return t.minute();
    case Part::Second: return t.second();
    case Part::Ms: return t.msec();
    case Part::Bad: break;
    }
    return 0;
}

// datepart(part, date): a NULL date gives NULL.
void fnDatePart(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const Part part = partOf(textArg(argv[0]));
    if (part == Part::Bad) {
        resultError(ctx, QStringLiteral("datepart: unknown date part '%1'").arg(textArg(argv[0])));
        return;
    }
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    double days;
    if (!dayArg(argv[1], days)) {
        resultError(ctx, QStringLiteral("datepart: not a date-time"));
        return;
    }
    sqlite3_result_int64(ctx, datePart(part, days));
}

// Counts boundaries crossed from a to b, not whole units elapsed: 23:59 to 00:01 the next day is 1
// day, 31 December to 1 January is 1 year.
void fnDateDiff(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const Part part = partOf(textArg(argv[0]));
    if (part == Part::Bad) {
        resultError(ctx, QStringLiteral("datediff: unknown date part '%1'").arg(textArg(argv[0])));
        return;
    }
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL || sqlite3_value_type(argv[2]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    double a, b;
    if (!dayArg(argv[1], a) || !dayArg(argv[2], b)) {
        resultError(ctx, QStringLiteral("datediff: not a date-time"));
        return;
    }
    // boundaries crossed, as the server counts them
    const qint64 ma = qint64(std::llround(a * double(kMsPerDay)));
    // Both ends become whole milliseconds, so each unit below is an integer floor division.
    const qint64 mb = qint64(std::llround(b * double(kMsPerDay)));
    // Rounds toward minus infinity: fl(-1, 1000) is -1, where plain division gives 0.
    auto fl = [](qint64 v, qint64 unit) { return v >= 0 ? v / unit : -((-v + unit - 1) / unit); };
    qint64 r = 0;
    const QDate da = fromDayCount(a).date(), db = fromDayCount(b).date();
    switch (part) {
    case Part::Year: r = db.year() - da.year(); break;
    case Part::Quarter: r = (db.year() * 4 + (db.month() - 1) / 3) - (da.year() * 4 + (da.month() - 1) / 3); break;
    case Part::Month: r = (db.year() * 12 + db.month()) - (da.year() * 12 + da.month()); break;
    case Part::Week:
    // Adding one day before dividing into seven-day blocks puts the week boundaries on day counts
    // that leave 6 when divided by 7; both week parts share them.
    case Part::IsoWeek: r = fl(mb + kMsPerDay, 7 * kMsPerDay) - fl(ma + kMsPerDay, 7 * kMsPerDay); break;
    case Part::DayOfYear:
    case Part::Day:
    case Part::Weekday: r = fl(mb, kMsPerDay) - fl(ma, kMsPerDay); break;
    case Part::Hour: r = fl(mb, 3600000) - fl(ma, 3600000); break;
    case Part::Minute: r = fl(mb, 60000) - fl(ma, 60000); break;
    case Part::Second: r = fl(mb, 1000) - fl(ma, 1000); break;
    case Part::Ms: r = mb - ma; break;
    case Part::Bad: break;
    }
    sqlite3_result_int64(ctx, r);
}

// NULL sets a NULL result and returns false, so the caller just returns; text is trimmed and
// parsed, and unparsable text sets an error result.
bool numberArg(sqlite3_context *ctx, sqlite3_value *v, double &out, const char *fn)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return false;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        out = sqlite3_value_double(v);
        return true;
    default: {
        bool ok = false;
        out = textArg(v).trimmed().toDouble(&ok);
        if (!ok)
            resultError(ctx, QStringLiteral("%1: not a number").arg(QLatin1String(fn)));
        return ok;
    }
    }
}

void fnSquare(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    double x;
    if (numberArg(ctx, argv[0], x, "square"))
        sqlite3_result_double(ctx, x * x);
}

void fnSqrt(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    double x;
    if (!numberArg(ctx, argv[0], x, "sqrt"))
        return;
    if (x < 0)
        resultError(ctx, QStringLiteral("An invalid floating point operation occurred (sqrt of a negative number)"));
    else
        sqlite3_result_double(ctx, std::sqrt(x));
}

void fnFloor(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // An integer stays an integer; other numbers and numeric text give a real.
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
        return;
    }
    double x;
    if (numberArg(ctx, argv[0], x, "floor"))
        sqlite3_result_double(ctx, std::floor(x));
}

// Current time as a day count rounded to milliseconds.
void fnGetDate(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_double(ctx, roundMs(nowDayCount()));
}

void fnIsNull(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // The chosen argument is returned with its own type.
    sqlite3_result_value(ctx, sqlite3_value_type(argv[0]) == SQLITE_NULL ? argv[1] : argv[0]);
}

// Trailing spaces are not counted, leading ones are: 'ab  ' gives 2; a number is measured by its
// text form.
void fnLen(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    QString s = textArg(argv[0]);
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    sqlite3_result_int64(ctx, s.size());
}

// year, month and day of one argument, sharing datePart's fields.
template <Part P>
void fnPartOf(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    double days;
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        sqlite3_result_null(ctx);
    else if (!dayArg(argv[0], days))
        resultError(ctx, QStringLiteral("not a date-time"));
    else
        sqlite3_result_int64(ctx, datePart(P, days));
}

// LIKE without regard to case for every letter (the server's collation), with
// %, _ and an optional escape character. Greedy with one backtrack point, so
// the time stays proportional to pattern x text.
bool likeMatch(const QString &pat, const QString &s, QChar esc)
{
    // starP is the pattern index after the last %, starS the text index that % stretches to; on a
    // mismatch the % absorbs one more character and matching restarts at starP.
    int pi = 0, si = 0, starP = -1, starS = 0;
    while (si < s.size()) {
        if (pi < pat.size()) {
            const QChar p = pat[pi];
            // A % that is also the escape character is not a wildcard here.
            if (p == QLatin1Char('%') && !(esc == p)) {
                starP = ++pi;
                starS = si;
                continue;
            }
            // The escape makes the next pattern character match only itself; an escape as the last
            // pattern character falls to the branch below and matches literally.
            if (!esc.isNull() && p == esc && pi + 1 < pat.size()) {
                if (s[si] == pat[pi + 1]) {
                    pi += 2;
                    ++si;
                    continue;
                }
            } else if (p == QLatin1Char('_') || p == s[si]) {
                ++pi;
                ++si;
                continue;
            }
        }
        // No earlier % to widen: the match fails.
        if (starP < 0)
            return false;
        pi = starP;
        si = ++starS;
    }
    // Trailing % signs match the empty rest of the text.
    while (pi < pat.size() && pat[pi] == QLatin1Char('%'))
        ++pi;
    return pi == pat.size();
}

void fnLike(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // Both sides are case-folded, so every letter compares without case; a NULL pattern or text
    // gives NULL.
    const QString pattern = textArg(argv[0]).toCaseFolded();
    const QString text = textArg(argv[1]).toCaseFolded();
    QChar esc;
    // The three-argument form is what SQLite calls for LIKE ... ESCAPE; the escape must be one
    // character.
    if (argc == 3) {
        const QString e = textArg(argv[2]);
        if (e.size() != 1) {
            resultError(ctx, QStringLiteral("ESCAPE expression must be a single character"));
            return;
        }
        esc = e[0];
    }
    sqlite3_result_int(ctx, likeMatch(pattern, text, esc) ? 1 : 0);
}

// flotar_conv(value, kind, width, column): how a value written into a typed
// column is stored. Texts in date-time and number columns are converted;
// what cannot be converted, and a text longer than its column, fails the statement.
void fnConv(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // kind is text, datetime or int, anything else meaning a real number; width limits texts only,
    // 0 or less meaning no limit.
    const QString kind = textArg(argv[1]);
    const int width = sqlite3_value_int(argv[2]);
    const QString column = textArg(argv[3]);
    sqlite3_value *v = argv[0];
    const int type = sqlite3_value_type(v);
    if (kind == QLatin1String("text")) {
        if (type == SQLITE_TEXT && width > 0 && textArg(v).size() > width) {
            resultError(ctx, QStringLiteral("String or binary data would be truncated in column '%1' (at most %2 "
                                             "characters)").arg(column).arg(width));
            return;
        }
        sqlite3_result_value(ctx, v);
        return;
    }
    // For the other kinds only texts are converted; numbers, NULL and blobs pass through
    // unchanged.
    if (type != SQLITE_TEXT) {
        sqlite3_result_value(ctx, v);
        return;
    }
    const QString text = textArg(v).trimmed();
    if (kind == QLatin1String("datetime")) {
        if (text.isEmpty()) {
            sqlite3_result_null(ctx);
            return;
        }
        if (auto d = parseClientDateTime(text)) {
            sqlite3_result_double(ctx, *d);
            return;
        }
        resultError(ctx, QStringLiteral("Conversion failed when converting date and/or time from character string "
                                        "'%1' (column '%2')").arg(text, column));
        return;
    }
    if (text.isEmpty()) {  // the server reads an empty text as 0
        sqlite3_result_int(ctx, 0);
        return;
    }
    bool ok = false;
    // int needs a whole integer text: "12" gives 12, "12.5" fails; other number kinds take any
    // finite decimal.
    if (kind == QLatin1String("int")) {
        const qint64 n = text.toLongLong(&ok);
        if (ok) {
            sqlite3_result_int64(ctx, n);
            return;
        }
    } else {
        const double d = text.toDouble(&ok);
        if (ok && std::isfinite(d)) {
            sqlite3_result_double(ctx, d);
            return;
        }
    }
    resultError(ctx, QStringLiteral("Conversion failed when converting the value '%1' to a number (column '%2')")
                         .arg(text, column));
}

// NULL stays NULL, numbers pass as day counts, text must parse as a client date-time.
void fnToDate(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    double days;
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        sqlite3_result_null(ctx);
    else if (dayArg(argv[0], days))
        sqlite3_result_double(ctx, days);
    else
        resultError(ctx, QStringLiteral("Conversion failed when converting date and/or time from character string "
                                        "'%1'").arg(textArg(argv[0])));
}

// A client's statement works on this database only: no other database
// file attached (ATTACH, VACUUM INTO) and no settings changed (PRAGMA).
int clientAuthorizer(void *user, int action, const char *, const char *, const char *, const char *)
{
    if (!*static_cast<const bool *>(user))
        return SQLITE_OK;
    switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_PRAGMA: return SQLITE_DENY;
    default: return SQLITE_OK;
    }
}

// Read connections run nothing but queries: the client's rules always apply.
const bool kAlwaysClient = true;

// The innermost StatementLimit of this thread; each limit remembers the one it replaced and
// restores it when destroyed.
thread_local StatementLimit *t_limit = nullptr;

// Called every 1000 virtual machine steps on each connection; a non-zero return interrupts the
// statement, which then fails with SQLITE_INTERRUPT. Without a limit on the thread nothing is
// interrupted.
int progressHandler(void *)
{
    StatementLimit *limit = t_limit;
    return limit && limit->expired() ? 1 : 0;
}

// Marks the statements run meanwhile as the client's.
struct ClientStatement
{
    // Clears rather than restores on destruction, also when prepare fails.
    explicit ClientStatement(bool &flag) : flag(flag) { flag = true; }
    ~ClientStatement() { flag = false; }
    bool &flag;
};

} // namespace

// NULL and any other type become an invalid QVariant.
QVariant columnValue(sqlite3_stmt *stmt, int i)
{
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER: return qint64(sqlite3_column_int64(stmt, i));
    case SQLITE_FLOAT: return sqlite3_column_double(stmt, i);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)),
                                 sqlite3_column_bytes(stmt, i));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, i)), sqlite3_column_bytes(stmt, i));
    default: return QVariant();
    }
}

// Functions belong to a connection, so the writer and every reader get them. Registering like
// replaces SQLite's LIKE operator, which calls like(pattern, text) and, with ESCAPE, like(pattern,
// text, escape).
void registerDialectFunctions(sqlite3 *db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "dateadd", 3, flags, nullptr, fnDateAdd, nullptr, nullptr);
    sqlite3_create_function(db, "datepart", 2, flags, nullptr, fnDatePart, nullptr, nullptr);
    sqlite3_create_function(db, "datediff", 3, flags, nullptr, fnDateDiff, nullptr, nullptr);
    sqlite3_create_function(db, "square", 1, flags, nullptr, fnSquare, nullptr, nullptr);
    sqlite3_create_function(db, "sqrt", 1, flags, nullptr, fnSqrt, nullptr, nullptr);
    sqlite3_create_function(db, "floor", 1, flags, nullptr, fnFloor, nullptr, nullptr);
    // getdate lacks SQLITE_DETERMINISTIC because its result changes between calls.
    sqlite3_create_function(db, "getdate", 0, SQLITE_UTF8, nullptr, fnGetDate, nullptr, nullptr);
    sqlite3_create_function(db, "isnull", 2, flags, nullptr, fnIsNull, nullptr, nullptr);
    sqlite3_create_function(db, "len", 1, flags, nullptr, fnLen, nullptr, nullptr);
    sqlite3_create_function(db, "year", 1, flags, nullptr, fnPartOf<Part::Year>, nullptr, nullptr);
    sqlite3_create_function(db, "month", 1, flags, nullptr, fnPartOf<Part::Month>, nullptr, nullptr);
    sqlite3_create_function(db, "day", 1, flags, nullptr, fnPartOf<Part::Day>, nullptr, nullptr);
    sqlite3_create_function(db, "like", 2, flags, nullptr, fnLike, nullptr, nullptr);
    sqlite3_create_function(db, "like", 3, flags, nullptr, fnLike, nullptr, nullptr);
    sqlite3_create_function(db, "flotar_conv", 4, flags, nullptr, fnConv, nullptr, nullptr);
    sqlite3_create_function(db, "flotar_todate", 1, flags, nullptr, fnToDate, nullptr, nullptr);
}

// Pushes itself as the thread's current limit; limits must therefore be destroyed on the same
// thread in reverse order of creation.
StatementLimit::StatementLimit(int timeoutMs, std::function<bool()> abandoned)
    : m_timeoutMs(timeoutMs), m_abandoned(std::move(abandoned)), m_outer(t_limit)
{
    t_limit = this;
}

StatementLimit::~StatementLimit()
{
    t_limit = m_outer;
}

StatementLimit *StatementLimit::current()
{
    return t_limit;
}

// Called before each statement is stepped: a timeout of 0 or less means no deadline, and m_nextAsk
// = now makes the first check ask about the caller at once.
void StatementLimit::startStatement()
{
    const auto now = Clock::now();
    m_deadline = m_timeoutMs > 0 ? now + std::chrono::milliseconds(m_timeoutMs) : Clock::time_point::max();
    m_nextAsk = now;
    m_reason = Reason::None;
}

// Once a reason is set the answer stays true until the next startStatement, so each later progress
// call keeps interrupting.
bool StatementLimit::expired()
{
    if (m_reason != Reason::None)
        return true;
    const auto now = Clock::now();
    if (now >= m_deadline) {
        m_reason = Reason::TimeLimit;
        return true;
    }
    // Asking whether the caller is gone costs a system call: a few times a second.
    if (m_abandoned && now >= m_nextAsk) {
        m_nextAsk = now + std::chrono::milliseconds(50);
        if (m_abandoned()) {
            m_reason = Reason::Abandoned;
            return true;
        }
    }
    return false;
}

QString statementCancelledText(const StatementLimit &limit)
{
    if (limit.reason() == StatementLimit::Reason::Abandoned)
        return QStringLiteral("Query cancelled: the client closed the connection");
    // Seconds are printed without trailing zeros: 2500 ms reads 2.5 s.
    return QStringLiteral("Query cancelled: it ran longer than the time limit of %1 s")
        .arg(QString::number(limit.timeoutMs() / 1000.0, 'g', 6));
}

namespace {

QString errorOf(sqlite3 *db)
{
    const StatementLimit *limit = StatementLimit::current();
    // An interrupt caused by a limit is reported with its reason instead of SQLite's generic
    // message; a null handle means no open database.
    if (db && sqlite3_errcode(db) == SQLITE_INTERRUPT && limit && limit->reason() != StatementLimit::Reason::None)
        return statementCancelledText(*limit);
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("database not open");
}

void startStatement()
{
    // Restarts the current thread's limit, if any, so each statement gets its own full time.
    if (StatementLimit *limit = StatementLimit::current())
        limit->startStatement();
}

} // namespace

// A read connection for one query: from the pool, or the writer (under its
// lock) when the database has no file to share.
class Database::ReadLease
{
public:
    ReadLease(Database &owner, QString *error) : m_owner(owner)
    {
        // For a shared-read database the lease holds the writer mutex for its whole life, so reads
        // and writes take turns on the writer; otherwise it borrows a pool connection, which is
        // null when the database is closed or cannot be opened.
        if (owner.m_sharedReads) {
            m_lock = std::unique_lock<std::recursive_mutex>(owner.m_mutex);
            m_db = owner.m_db;
            if (!m_db && error)
                *error = QStringLiteral("database not open");
            return;
        }
        m_db = owner.acquireReader(error);
    }
    ~ReadLease()
    {
        // Owning the lock means the writer was lent; only pool connections go back.
        if (m_db && !m_lock.owns_lock())
            m_owner.releaseReader(m_db);
    }
    sqlite3 *db() const { return m_db; }

private:
    Database &m_owner;
    sqlite3 *m_db = nullptr;
    std::unique_lock<std::recursive_mutex> m_lock;
};

Database::Database() = default;

Database::~Database()
{
    close();
}

void Database::close()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Cached statements belong to the writer, so they are finalized before it closes.
    for (sqlite3_stmt *st : std::as_const(m_cache))
        sqlite3_finalize(st);
    m_cache.clear();
    sqlite3 *writer = nullptr;
    {
        // readers still out are closed when they come back (releaseReader)
        std::lock_guard<std::mutex> pool(m_poolMutex);
        // Only idle readers are closed here; m_readersOpen keeps counting leased ones until they
        // come back.
        for (sqlite3 *r : m_idleReaders)
            sqlite3_close_v2(r);
        m_readersOpen -= int(m_idleReaders.size());
        m_idleReaders.clear();
        writer = m_db;
        // m_db becomes null under the pool mutex, so acquireReader and releaseReader see the
        // closed state from then on.
        m_db = nullptr;
    }
    if (writer)
        sqlite3_close_v2(writer);
}

sqlite3 *Database::openConnection(bool reader, QString *error)
{
    sqlite3 *db = nullptr;
    // Only the writer may create the file; readers need it to exist, which open ensures by opening
    // the writer and running its setup first.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (reader ? 0 : SQLITE_OPEN_CREATE);
    if (sqlite3_open_v2(m_path.toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK) {
        if (error)
            *error = errorOf(db);
        // sqlite3_open_v2 may hand back a handle even on failure; it is closed after the message
        // was read from it.
        sqlite3_close_v2(db);
        return nullptr;
    }
    // each connection is used by one thread at a time, so it needs no lock of its own
    sqlite3_busy_timeout(db, 5000);
    registerDialectFunctions(db);
    if (reader) {
        sqlite3_exec(db, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
        sqlite3_set_authorizer(db, clientAuthorizer, const_cast<bool *>(&kAlwaysClient));
    } else {
        sqlite3_set_authorizer(db, clientAuthorizer, &m_clientStatement);
    }
    sqlite3_progress_handler(db, 1000, progressHandler, nullptr);
    return db;
}

// The most recently returned idle reader is reused first. The count rises before opening, outside
// the pool mutex so the slow open blocks no other thread, and falls again if the open fails.
sqlite3 *Database::acquireReader(QString *error)
{
    {
        std::lock_guard<std::mutex> pool(m_poolMutex);
        if (!m_db) {
            if (error)
                *error = QStringLiteral("database not open");
            return nullptr;
        }
        if (!m_idleReaders.empty()) {
            sqlite3 *db = m_idleReaders.back();
            m_idleReaders.pop_back();
            return db;
        }
        ++m_readersOpen;
    }
    sqlite3 *db = openConnection(true, error);
    if (!db) {
        std::lock_guard<std::mutex> pool(m_poolMutex);
        --m_readersOpen;
    }
    return db;
}

void Database::releaseReader(sqlite3 *db)
{
    // A few idle connections are kept; a burst's extra ones are closed.
    constexpr size_t kIdleReaders = 8;
    {
        std::lock_guard<std::mutex> pool(m_poolMutex);
        // Up to 8 idle readers are kept while open; a reader returning after close, or beyond that
        // number, is closed and uncounted.
        if (m_db && m_idleReaders.size() < kIdleReaders) {
            m_idleReaders.push_back(db);
            return;
        }
        --m_readersOpen;
    }
    sqlite3_close_v2(db);
}

int Database::readConnections() const
{
    std::lock_guard<std::mutex> pool(m_poolMutex);
    return m_readersOpen;
}

bool Database::open(const QString &path, QString *error)
{
    // Reopens from scratch: close, the writer, then WAL and the schema through run, which locks
    // m_mutex again as the recursive mutex allows. Any failure leaves the database closed.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    close();
    // An in-memory database is private to its connection, so pool readers would see an empty one;
    // such paths share the writer for reads.
    m_sharedReads = path.isEmpty() || path == QLatin1String(":memory:") || path.startsWith(QLatin1String("file::memory:"));
    // SQLite creates the file but not its folders.
    if (!m_sharedReads)
        QDir().mkpath(QFileInfo(path).absolutePath());
    m_path = path;
    sqlite3 *writer = openConnection(false, error);
    if (!writer)
        return false;
    {
        std::lock_guard<std::mutex> pool(m_poolMutex);
        m_db = writer;
    }
    // WAL: readers see the last committed state while the writer works
    QStringList setup = {QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("PRAGMA synchronous=NORMAL")};
    setup += Schema::instance().createStatements();
    for (const QString &s : setup) {
        if (!run(s, {}, error)) {
            close();
            return false;
        }
    }
    return true;
}

// Only the first statement of sql is compiled and tail is not examined; text holding only
// whitespace or comments yields no statement and is reported as an error.
bool Database::prepare(sqlite3 *db, const QString &sql, sqlite3_stmt **stmt, QString *error)
{
    if (!db) {
        if (error)
            *error = QStringLiteral("database not open");
        return false;
    }
    const QByteArray u = sql.toUtf8();
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(db, u.constData(), int(u.size()), stmt, &tail) != SQLITE_OK) {
        if (error)
            *error = errorOf(db);
        return false;
    }
    if (!*stmt) {
        if (error)
            *error = QStringLiteral("Empty statement");
        return false;
    }
    return true;
}

// params[i] binds to ?i+1, so ?1 is the first element. Invalid or null variants bind NULL,
// integers and bools 64-bit integers, byte arrays blobs, all else the UTF-8 of toString.
// SQLITE_TRANSIENT makes SQLite copy the bytes, as the local arrays end with each branch.
bool Database::bind(sqlite3_stmt *stmt, const QVariantList &params, QString *error)
{
    for (int i = 0; i < params.size(); ++i) {
        const QVariant &v = params[i];
        int rc;
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(stmt, i + 1);
        } else {
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(stmt, i + 1, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob(stmt, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray u = v.toString().toUtf8();
                rc = sqlite3_bind_text(stmt, i + 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
            }
            }
        }
        if (rc != SQLITE_OK) {
            if (error)
                *error = errorOf(sqlite3_db_handle(stmt));
            return false;
        }
    }
    return true;
}

// A computed column has no declared type and takes the hint for its lowercased name, or stays
// empty.
ResultColumn resultColumn(sqlite3_stmt *stmt, int i, const QHash<QString, QString> &hints)
{
    ResultColumn c;
    c.name = QString::fromUtf8(sqlite3_column_name(stmt, i));
    if (const char *d = sqlite3_column_decltype(stmt, i))
        c.declaredType = QString::fromUtf8(d);
    else
        c.declaredType = hints.value(c.name.toLower());
    return c;
}

void settleColumnType(ResultColumn &c)
{
    // A type parseColumnType cannot read falls back to varchar(255).
    c.type = parseColumnType(c.declaredType);
    if (!c.type.valid) {
        c.declaredType = QStringLiteral("varchar(255)");
        c.type = parseColumnType(c.declaredType);
    }
}

// Reads all rows first, then types columns still lacking one from their values: any text gives
// varchar of the longest text (at least 1), else any real float, else an integer outside int range
// bigint, else int. "ab" and "abcd" give varchar(4); 7 and 3000000000 give bigint; only NULLs or
// no rows give int.
bool Database::collect(sqlite3_stmt *stmt, ResultSet &out, const QHash<QString, QString> &hints, QString *error)
{
    out = ResultSet();
    const int n = sqlite3_column_count(stmt);
    out.columns.resize(n);
    for (int i = 0; i < n; ++i)
        out.columns[i] = resultColumn(stmt, i, hints);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QVector<QVariant> row(n);
        for (int i = 0; i < n; ++i)
            row[i] = columnValue(stmt, i);
        out.rows.append(std::move(row));
    }
    // A step ending otherwise than DONE, such as an interrupt by the limit, fails the call; out
    // keeps the rows read so far.
    if (rc != SQLITE_DONE) {
        if (error)
            *error = errorOf(sqlite3_db_handle(stmt));
        return false;
    }
    // Computed columns without a declared type or hint: from their values.
    for (int i = 0; i < n; ++i) {
        ResultColumn &c = out.columns[i];
        if (c.declaredType.isEmpty()) {
            bool anyText = false, anyReal = false, anyBig = false;
            int width = 1;
            for (const auto &row : out.rows) {
                const QVariant &v = row[i];
                if (v.typeId() == QMetaType::QString) {
                    anyText = true;
                    width = std::max(width, int(v.toString().size()));
                } else if (v.typeId() == QMetaType::Double) {
                    anyReal = true;
                } else if (v.typeId() == QMetaType::LongLong) {
                    const qint64 x = v.toLongLong();
                    anyBig = anyBig || x > std::numeric_limits<int>::max() || x < std::numeric_limits<int>::min();
                }
            }
            c.declaredType = anyText ? QStringLiteral("varchar(%1)").arg(width)
                             : anyReal ? QStringLiteral("float")
                             : anyBig  ? QStringLiteral("bigint")
                                       : QStringLiteral("int");
        }
        settleColumnType(c);
    }
    return true;
}

// The flag is set only while preparing, which is when SQLite consults the authorizer.
sqlite3_stmt *Database::prepareQuery(sqlite3 *db, const QString &clientSql, QHash<QString, QString> *hints,
                                     QString *error)
{
    const Translation t = translateSql(clientSql);
    if (!t.ok()) {
        if (error)
            *error = t.error;
        return nullptr;
    }
    // The writer's flag (only when the writer serves the read, under its lock);
    // read connections always apply the client's rules.
    std::optional<ClientStatement> client;
    if (db == m_db)
        client.emplace(m_clientStatement);
    sqlite3_stmt *stmt = nullptr;
    if (!prepare(db, t.sql, &stmt, error))
        return nullptr;
    // Checked after prepare, so a statement that would write is rejected before it is stepped.
    if (!sqlite3_stmt_readonly(stmt)) {
        sqlite3_finalize(stmt);
        if (error)
            *error = QStringLiteral("Only queries can be run here; use ExecSQL for statements that change data");
        return nullptr;
    }
    *hints = t.columnTypes;
    return stmt;
}

// Shared by query and queryPacket: lease, prepare, restart the limit, hand over to run; the
// statement is finalized here after run, and the lease returns the connection at scope end.
bool Database::runQuery(const QString &clientSql, QString *error,
                        const std::function<bool(sqlite3_stmt *, const QHash<QString, QString> &)> &run)
{
    const ReadLease lease(*this, error);
    if (!lease.db())
        return false;
    QHash<QString, QString> hints;
    sqlite3_stmt *stmt = prepareQuery(lease.db(), clientSql, &hints, error);
    if (!stmt)
        return false;
    startStatement();
    const bool ok = run(stmt, hints);
    sqlite3_finalize(stmt);
    return ok;
}

bool Database::query(const QString &clientSql, ResultSet &out, QString *error)
{
    return runQuery(clientSql, error, [&](sqlite3_stmt *stmt, const QHash<QString, QString> &hints) {
        return collect(stmt, out, hints, error);
    });
}

// Rows are first streamed straight into a packet. When the encoder needs all rows, the statement
// is reset and run again through collect with a fresh time limit; on failure the packet is
// cleared.
bool Database::queryPacket(const QString &clientSql, QByteArray &packet, QString *error)
{
    const bool ok = runQuery(clientSql, error, [&](sqlite3_stmt *stmt, const QHash<QString, QString> &hints) {
        switch (encodeStatementPacket(stmt, hints, packet)) {
        case StreamOutcome::Done: return true;
        case StreamOutcome::Failed:
            if (error)
                *error = errorOf(sqlite3_db_handle(stmt));
            return false;
        case StreamOutcome::NeedsAllRows: break;
        }
        // Types that only the values tell, or a text wider than its column.
        sqlite3_reset(stmt);
        startStatement();
        ResultSet rs;
        if (!collect(stmt, rs, hints, error))
            return false;
        packet = buildReplyPacket(rs);
        return true;
    });
    if (!ok)
        packet.clear();
    return ok;
}

// Runs one client statement of any kind on the writer under its mutex, with the client's
// authorizer rules on for prepare and steps. Result rows are stepped through and dropped; changes
// gets the rows touched by the most recent insert, update or delete, 0 on failure.
bool Database::execute(const QString &clientSql, QString *error, int *changes)
{
    const Translation t = translateSql(clientSql);
    if (!t.ok()) {
        if (error)
            *error = t.error;
        return false;
    }
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const ClientStatement client(m_clientStatement);
    sqlite3_stmt *stmt = nullptr;
    if (!prepare(m_db, t.sql, &stmt, error))
        return false;
    startStatement();
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    const bool ok = rc == SQLITE_DONE;
    if (!ok && error)
        *error = errorOf(m_db);
    sqlite3_finalize(stmt);
    if (changes)
        *changes = ok ? sqlite3_changes(m_db) : 0;
    return ok;
}

// Callers hold m_mutex. Statements are kept per exact SQL text on the writer; a cached one is
// reset and its bindings cleared, so values from the previous call cannot carry over. Past 200
// entries the whole cache is finalized and emptied.
sqlite3_stmt *Database::cached(const QString &sql, QString *error)
{
    if (sqlite3_stmt *st = m_cache.value(sql)) {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        return st;
    }
    sqlite3_stmt *st = nullptr;
    if (!prepare(m_db, sql, &st, error))
        return nullptr;
    if (m_cache.size() > 200) {
        for (sqlite3_stmt *old : std::as_const(m_cache))
            sqlite3_finalize(old);
        m_cache.clear();
    }
    m_cache.insert(sql, st);
    return st;
}

// Rows the statement returns are discarded; the reset afterwards ends the statement so it holds no
// lock and is ready for its next use.
bool Database::run(const QString &sql, const QVariantList &params, QString *error)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    sqlite3_stmt *stmt = cached(sql, error);
    if (!stmt || !bind(stmt, params, error))
        return false;
    startStatement();
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    const bool ok = rc == SQLITE_DONE;
    if (!ok && error)
        *error = errorOf(m_db);
    sqlite3_reset(stmt);
    return ok;
}

// Like run, but collects rows without type hints; the time limit counts from before binding.
bool Database::select(const QString &sql, const QVariantList &params, ResultSet &out, QString *error)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    sqlite3_stmt *stmt = cached(sql, error);
    if (!stmt)
        return false;
    startStatement();
    const bool ok = bind(stmt, params, error) && collect(stmt, out, {}, error);
    sqlite3_reset(stmt);
    return ok;
}

qint64 Database::lastInsertId() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // computeStopsDay reads this right after inserting statusr while holding the mutex.
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

// The savepoint is named by depth: sp1 outside, sp2 inside it. A false result or an exception
// rolls back to it and then releases it, because ROLLBACK TO leaves the savepoint open; the
// outermost RELEASE commits. Depth drops on every exit path.
bool Database::transaction(const std::function<bool()> &fn)
{
    // savepoints, so that a transaction may run inside another
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const QString name = QStringLiteral("sp%1").arg(++m_depth);
    struct Depth { int &d; ~Depth() { --d; } } depth{m_depth};
    // A failed SAVEPOINT returns false without calling fn.
    if (!run(QStringLiteral("SAVEPOINT ") + name))
        return false;
    bool ok = false;
    try {
        ok = fn();
    } catch (...) {
        run(QStringLiteral("ROLLBACK TO ") + name);
        run(QStringLiteral("RELEASE ") + name);
        throw;
    }
    if (!ok)
        run(QStringLiteral("ROLLBACK TO ") + name);
    run(QStringLiteral("RELEASE ") + name);
    return ok;
}

} // namespace flotar::service

/*
 * Turns SQL results into binary reply packets. buildReplyPacket works from a ResultSet already in
 * memory and converts each cell by its column type through cellOf. encodeStatementPacket works
 * straight from a SQLite statement. It copies rows into RowBatch buffers and encodes the first
 * 2048 rows on the calling thread. Later full batches go through BatchPipe to a second thread,
 * where RowEncoder writes the values cellOf would give. If a column has no declared type or a text
 * does not fit its field, the stream returns NeedsAllRows instead of a packet.
 */
#include "replypacket.h"

#include "binarypacket.h"
#include "dates.h"
#include "numbers.h"

#include <sqlite3.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace flotar::service {

namespace {

// Text columns declared as char or nchar become fixed-width fields. The check ignores case and
// leading spaces, so "CHAR(10)" counts. Every other text column, varchar included, is a string.
FieldType fieldTypeOf(const ColumnType &t, const QString &declared)
{
    switch (t.kind) {
    case ColumnKind::Text:
        return declared.trimmed().startsWith(QLatin1String("char"), Qt::CaseInsensitive)
                       || declared.trimmed().startsWith(QLatin1String("nchar"), Qt::CaseInsensitive)
                   ? FieldType::FixedChar
                   : FieldType::String;
    case ColumnKind::Integer: return FieldType::Integer;
    case ColumnKind::BigInt: return FieldType::LargeInt;
    case ColumnKind::Float: return FieldType::Float;
    case ColumnKind::Decimal: return FieldType::BCD;
    case ColumnKind::DateTime: return FieldType::DateTime;
    }
    return FieldType::String;
}

// Doubles go through formatFloat rather than QVariant::toString, so a number in a text column is
// written in formatFloat's form.
QString textOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::Double)
        return formatFloat(v.toDouble());
    return v.toString();
}

// A null or invalid value gives a null cell. For integer columns, text is trimmed and parsed, and
// text that does not parse gives null. Doubles are rounded to the nearest integer, halves away
// from zero, so 2.5 becomes 3. For float and decimal columns, values that do not parse or are not
// finite give null. Decimals are rounded to their scale: with factor 100, 3.14159 becomes 314.159,
// then 314, then 3.14. Date text is parsed by parseClientDateTime; numbers are day counts. Both
// end as milliseconds.
Cell cellOf(const ColumnType &t, double scaleFactor, const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::monostate{};
    const bool isText = v.typeId() == QMetaType::QString;
    switch (t.kind) {
    case ColumnKind::Text:
        // The QString is read in place through constData instead of being converted.
        return isText ? *static_cast<const QString *>(v.constData()) : textOf(v);
    case ColumnKind::Integer:
    case ColumnKind::BigInt: {
        if (isText) {
            bool ok = false;
            const qint64 n = v.toString().trimmed().toLongLong(&ok);
            return ok ? Cell(n) : Cell(std::monostate{});
        }
        if (v.typeId() == QMetaType::Double)
            return qint64(std::llround(v.toDouble()));
        return v.toLongLong();
    }
    case ColumnKind::Float:
    case ColumnKind::Decimal: {
        bool ok = true;
        const double d = isText ? v.toString().trimmed().toDouble(&ok) : v.toDouble();
        if (!ok || !std::isfinite(d))
            return std::monostate{};
        if (scaleFactor > 0)
            return std::round(d * scaleFactor) / scaleFactor;
        return d;
    }
    case ColumnKind::DateTime: {
        if (isText) {
            const auto d = parseClientDateTime(v.toString());
            return d ? Cell(dayCountToMs(*d)) : Cell(std::monostate{});
        }
        return dayCountToMs(v.toDouble());
    }
    }
    return std::monostate{};
}

// The packet's fields for the columns, and 10^scale of each decimal column (0 for the others).
void fieldsOf(const QVector<ResultColumn> &columns, std::vector<TFieldDef> &fields, std::vector<double> &scale)
{
    // Each column appends exactly one field and one scale entry, so both vectors line up with the
    // column index.
    fields.reserve(size_t(columns.size()));
    for (const ResultColumn &c : columns) {
        TFieldDef f;
        f.name = c.name;
        f.type = fieldTypeOf(c.type, c.declaredType);
        if (f.type == FieldType::String || f.type == FieldType::FixedChar) {
            // A text field is at least 1 wide, even when its width is 0 or unknown.
            f.size = std::max(1, c.type.width);
        } else if (f.type == FieldType::BCD) {
            // A decimal column with no width gets 18 digits.
            f.size = c.type.width > 0 ? c.type.width : 18;
            f.scale = c.type.scale;
        }
        fields.push_back(f);
        const ColumnType &t = c.type;
        // Only scales 0..15 get a factor (scale 2 gives 100). Any other value gives 0, which means
        // no rounding.
        scale.push_back(t.kind == ColumnKind::Decimal && t.scale >= 0 && t.scale <= 15 ? std::pow(10.0, t.scale) : 0.0);
    }
}

// Any byte of 0x80 or above makes the text non-ASCII, so UTF-8 multibyte text takes the slower
// QString path in encodeCell.
bool isAscii(const char *p, int n)
{
    for (int i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    return true;
}

} // namespace

namespace {

// Rows as SQLite gives them, copied out of the statement: a type and a
// number per cell, texts and bytes in one arena. Stepping the statement and
// encoding the packet then run on two threads.
struct RawCell
{
    int type;  // SQLITE_NULL, _INTEGER, _FLOAT, _TEXT, _BLOB
    // i is used for SQLITE_INTEGER and d for SQLITE_FLOAT; the other types use neither.
    union {
        qint64 i;
        double d;
    };
    quint32 at, size;  // text and bytes in the arena
};

struct RowBatch
{
    int rows = 0;
    std::vector<RawCell> cells;
    std::vector<char> arena;

    // vector::clear keeps capacity, so a batch that is used again does not allocate anew.
    void clear()
    {
        rows = 0;
        cells.clear();
        arena.clear();
    }
    // Text and blob bytes are copied because SQLite's pointers stay valid only until the next step
    // of the statement.
    void readRow(sqlite3_stmt *stmt, int n)
    {
        for (int i = 0; i < n; ++i) {
            // One call into the statement per cell; reading the value is lighter.
            sqlite3_value *v = sqlite3_column_value(stmt, i);
            RawCell c;
            c.type = sqlite3_value_type(v);
            // Zeroing i also zeroes the union for NULL cells.
            c.i = 0;
            c.at = c.size = 0;
            switch (c.type) {
            case SQLITE_INTEGER: c.i = sqlite3_value_int64(v); break;
            case SQLITE_FLOAT: c.d = sqlite3_value_double(v); break;
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
                const char *p = c.type == SQLITE_TEXT ? reinterpret_cast<const char *>(sqlite3_value_text(v))
                                                      : static_cast<const char *>(sqlite3_value_blob(v));
                // For text this is the UTF-8 byte count, without the closing zero, so the arena
                // holds no terminators.
                c.size = quint32(sqlite3_value_bytes(v));
                // The cell keeps an offset rather than a pointer, because later inserts may move
                // the arena.
                c.at = quint32(arena.size());
                arena.insert(arena.end(), p, p + c.size);
                break;
            }
            default: break;
            }
            cells.push_back(c);
        }
        ++rows;
    }
};

// Writes raw rows into the packet as buildReplyPacket converts the same
// values: the common cases straight, the rest through cellOf.
class RowEncoder
{
public:
    RowEncoder(const QVector<ResultColumn> &columns, const std::vector<double> &scale, BinaryPacketWriter &w)
        : m_columns(columns), m_scale(scale), m_w(w)
    {
    }
    // False when a text does not fit its field.
    bool encode(const RowBatch &b)
    {
        // Cells lie row after row, n to a row, so one pointer walks the whole batch. The first
        // failure returns false and leaves the writer partway through a record.
        const int n = int(m_columns.size());
        const RawCell *c = b.cells.data();
        for (int r = 0; r < b.rows; ++r) {
            m_w.beginRecord();
            for (int i = 0; i < n; ++i, ++c)
                if (!encodeCell(*c, i, b.arena.data()))
                    return false;
        }
        return true;
    }

private:
    // Fast paths: NULL becomes null; ASCII text in a text column goes in as raw bytes; an integer
    // in an integer column goes in as is. A number in a float or decimal column is rounded by
    // scale, and a number in a date column is treated as a day count and turned to ms. Everything
    // else goes the QVariant route through cellOf, so both packet builders agree. That covers
    // non-ASCII text, text in a numeric column, blobs and numbers in a text column.
    bool encodeCell(const RawCell &c, int i, const char *arena)
    {
        const ColumnType &t = m_columns[i].type;
        const double scale = m_scale[size_t(i)];
        switch (c.type) {
        case SQLITE_NULL:
            m_w.addNull();
            return true;
        case SQLITE_TEXT:
            if (t.kind == ColumnKind::Text && isAscii(arena + c.at, int(c.size)))
                return m_w.addAscii(arena + c.at, c.size);
            break;
        case SQLITE_INTEGER:
            if (t.kind == ColumnKind::Integer || t.kind == ColumnKind::BigInt) {
                m_w.addInt(c.i);
                return true;
            }
            // An integer in a float, decimal or date column is handled as a double below. For
            // example, 5 in a decimal column with scale 2 is written as 5.0.
            [[fallthrough]];
        case SQLITE_FLOAT: {
            const double d = c.type == SQLITE_FLOAT ? c.d : double(c.i);
            if ((t.kind == ColumnKind::Float || t.kind == ColumnKind::Decimal) && std::isfinite(d)) {
                m_w.addDouble(scale > 0 ? std::round(d * scale) / scale : d);
                return true;
            }
            if (t.kind == ColumnKind::DateTime) {
                m_w.addInt(dayCountToMs(d));
                return true;
            }
            break;
        }
        default: break;
        }
        QVariant v;
        switch (c.type) {
        case SQLITE_INTEGER: v = c.i; break;
        case SQLITE_FLOAT: v = c.d; break;
        case SQLITE_TEXT: v = QString::fromUtf8(arena + c.at, qsizetype(c.size)); break;
        case SQLITE_BLOB: v = QByteArray(arena + c.at, qsizetype(c.size)); break;
        default: break;
        }
        const Cell cell = cellOf(t, scale, v);
        // Where buildReplyPacket widens a field for a long text, the stream asks makeRoom() first.
        // A refusal ends the stream with NeedsAllRows.
        if (const QString *s = std::get_if<QString>(&cell); s && !m_w.makeRoom(s->size()))
            return false;
        m_w.addCell(cell);
        return true;
    }

    const QVector<ResultColumn> &m_columns;
    const std::vector<double> &m_scale;
    BinaryPacketWriter &m_w;
};

// Batches handed from the stepping thread to the encoding thread.
class BatchPipe
{
public:
    // The free list starts with all three batches.
    explicit BatchPipe(RowEncoder &encoder) : m_encoder(encoder)
    {
        for (RowBatch &b : m_batches)
            m_free.push_back(&b);
    }
    ~BatchPipe() { close(); }
    RowBatch *freeBatch()
    {
        std::unique_lock<std::mutex> l(m_mutex);
        // This blocks until the encoding thread hands a batch back, so no more than three batches
        // are ever held.
        m_changed.wait(l, [&] { return !m_free.empty(); });
        RowBatch *b = m_free.back();
        m_free.pop_back();
        b->clear();
        return b;
    }
    void push(RowBatch *b)
    {
        // The thread starts on the first push, so small results never create one. If it cannot be
        // started, every batch is encoded on the caller's thread.
        if (!m_thread.joinable() && !m_inline) {
            try {
                m_thread = std::thread([this] { run(); });
            } catch (const std::system_error &) {
                m_inline = true;  // no thread to be had: encoded here
            }
        }
        if (m_inline) {
            // After a failure, later batches are not encoded but still go back to the free list,
            // so freeBatch() never blocks for ever.
            if (!m_failed && !m_encoder.encode(*b))
                m_failed = true;
            std::lock_guard<std::mutex> l(m_mutex);
            m_free.push_back(b);
            return;
        }
        std::lock_guard<std::mutex> l(m_mutex);
        m_ready.push_back(b);
        m_changed.notify_all();
    }
    // The flag is atomic because the encoding thread writes it while the stepping thread reads it.
    bool failed() const { return m_failed.load(); }
    // Waits until every pushed batch is encoded.
    void close()
    {
        {
            std::lock_guard<std::mutex> l(m_mutex);
            m_closed = true;
            m_changed.notify_all();
        }
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    void run()
    {
        for (;;) {
            RowBatch *b = nullptr;
            {
                std::unique_lock<std::mutex> l(m_mutex);
                m_changed.wait(l, [&] { return !m_ready.empty() || m_closed; });
                // This exit is reached only when the pipe is closed and the queue is empty.
                if (m_ready.empty())
                    return;
                b = m_ready.front();
                m_ready.pop_front();
            }
            // Batches are taken from the front of a deque by a single thread, so rows are written
            // in the order they were read.
            if (!m_failed && !m_encoder.encode(*b))
                m_failed = true;
            std::lock_guard<std::mutex> l(m_mutex);
            m_free.push_back(b);
            m_changed.notify_all();
        }
    }

    RowEncoder &m_encoder;
    RowBatch m_batches[3];
    std::vector<RowBatch *> m_free;
    std::deque<RowBatch *> m_ready;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::atomic<bool> m_failed{false};
    bool m_closed = false;
    bool m_inline = false;
    std::thread m_thread;
};

} // namespace

// Returns Done with the packet, Failed when a step reports an error, or NeedsAllRows when a column
// has no declared type or a value cannot be written. The packet is assigned only on Done.
StreamOutcome encodeStatementPacket(sqlite3_stmt *stmt, const QHash<QString, QString> &hints, QByteArray &packet)
{
    const int n = sqlite3_column_count(stmt);
    QVector<ResultColumn> columns(n);
    for (int i = 0; i < n; ++i) {
        columns[i] = resultColumn(stmt, i, hints);
        if (columns[i].declaredType.isEmpty())
            return StreamOutcome::NeedsAllRows;  // typed by its values
        settleColumnType(columns[i]);
    }
    std::vector<TFieldDef> fields;
    std::vector<double> scale;
    fieldsOf(columns, fields, scale);
    BinaryPacketWriter w(fields);
    RowEncoder encoder(columns, scale, w);
    // The first rows are encoded here as they are read; the rows after them
    // in batches on a second thread while this one steps on.
    constexpr int kBatchRows = 2048;
    // The pipe is declared after the encoder and the writer, so on any early return it is
    // destroyed first. Its destructor joins the thread before they go.
    BatchPipe pipe(encoder);
    RowBatch *batch = pipe.freeBatch();
    bool piped = false;
    int rowsRead = 0;
    int rc;
    // Take 5000 rows. Rows 1..2048 are encoded one by one from the same batch, which is cleared
    // after each. From row 2049 the rows pile up, and at row 4096 the batch holds 2048 and is
    // pushed. The last 904 rows are pushed after the loop.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        batch->readRow(stmt, n);
        if (++rowsRead <= kBatchRows) {
            if (!encoder.encode(*batch))
                return StreamOutcome::NeedsAllRows;
            batch->clear();
        } else if (batch->rows == kBatchRows) {
            pipe.push(batch);
            piped = true;
            // This sees only failures already recorded. Failures in batches still being encoded
            // show up after close().
            if (pipe.failed())
                return StreamOutcome::NeedsAllRows;
            batch = pipe.freeBatch();
        }
    }
    if (rc != SQLITE_DONE)
        return StreamOutcome::Failed;
    if (batch->rows > 0) {
        pipe.push(batch);
        piped = true;
    }
    // When every row fell within the first 2048, no batch was pushed and no thread was started.
    if (piped) {
        pipe.close();
        if (pipe.failed())
            return StreamOutcome::NeedsAllRows;
    }
    // finish() comes only after close(), so every batch is in the packet.
    packet = w.finish();
    return StreamOutcome::Done;
}

// Each row must hold one value per column. Unlike the stream, a text longer than its field widens
// the field. All rows are converted before the packet is encoded.
QByteArray buildReplyPacket(const ResultSet &rs)
{
    std::vector<TFieldDef> fields;
    std::vector<double> scale;
    fieldsOf(rs.columns, fields, scale);
    std::vector<RowCells> rows;
    rows.reserve(size_t(rs.rows.size()));
    for (const auto &r : rs.rows) {
        RowCells cells(fields.size());
        for (size_t i = 0; i < fields.size(); ++i) {
            cells[i] = cellOf(rs.columns[int(i)].type, scale[i], r[int(i)]);
            // a text longer than its declared width widens the field rather than losing characters
            if (const QString *s = std::get_if<QString>(&cells[i]); s && s->size() > fields[i].size)
                fields[i].size = int(s->size());
        }
        rows.push_back(std::move(cells));
    }
    return encodeBinaryPacket(fields, rows);
}

} // namespace flotar::service

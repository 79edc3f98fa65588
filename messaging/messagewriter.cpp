/*
 * Turns a write request of the messages window into its SQL statements, each paired with the text
 * shown when it fails. Before writing, it checks a new message's device and text. WriteQueue::push
 * adds requests in order, takeNext makes the front one the running request, and finished clears
 * it. FollowUpOf then says which readers run again. Text values are quoted, and id lists keep only
 * whole numbers.
 */
#include "messagewriter.h"

#include "clientdataset.h"
#include "fflotar.h"
#include "sqltext.h"

#include <QStringList>

namespace flotar {

namespace {

// The tipnaprave value that marks a device with a navigation terminal; IsTerminalDevice compares
// against it exactly.
const QString kNavigationTerminal = QStringLiteral("TELTFM42GARMIN");

// The whole numbers of an id list, joined by ","; anything else is left out.
QString numberList(const QString &ids)
{
    QStringList out;
    for (const QString &part : ids.split(QLatin1Char(','))) {
        bool ok = false;
        // Pieces are trimmed and kept only if they parse as qint64: "-1, 12,x" gives "-1,12".
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (ok)
            out << sqlNumber(id);
    }
    return out.join(QLatin1Char(','));
}

void addInList(QVector<WriterStatement> &out, const char *head, const QString &ids, const QString &failure)
{
    const QString list = numberList(ids);
    // A list with no number adds no statement, so "in ()" is never sent.
    if (!list.isEmpty())
        out.append({QLatin1String(head) + list + QStringLiteral(") "), failure});
}

} // namespace

const FieldRule &MessageDeviceRule()
{
    // The list check reads the main window's device list; with no main window, every device is
    // refused.
    static const FieldRule rule =
        FieldRule::text("ruleMsgDevice", QStringLiteral("naprava"), 20)
            .notEmpty()
            .onList([](const QString &id) { return Fflotar && IsTerminalDevice(*Fflotar->Cnaprave, id); })
            .saying(RuleBreak::What::Empty, "FSporocilo", "noDevice", QStringLiteral("Izberite napravo ..."))
            .saying(RuleBreak::What::NotListed, "FSporocilo", "noTerminal",
                    QStringLiteral("Naprava <par> nima terminala za sporočila ali je ni na seznamu naprav."));
    return rule;
}

const FieldRule &MessageTextRule()
{
    static const FieldRule rule =
        FieldRule::text("ruleMsgText", QStringLiteral("besedilo sporočila"), kMessageTextLength)
            .notEmpty()
            .multiLine()
            .saying(RuleBreak::What::Empty, "FSporocilo", "noText", QStringLiteral("Definirajte vsebino sporočila ..."));
    return rule;
}

bool IsTerminalDevice(const TClientDataSet &devices, const QString &id)
{
    const int idField = devices.FieldIndex(QStringLiteral("idnaprava"));
    const int type = devices.FieldIndex(QStringLiteral("tipnaprave"));
    // An empty id, or a device list missing either column, finds no terminal.
    if (id.isEmpty() || idField < 0 || type < 0)
        return false;
    for (int row = 0; row < devices.RecordCount(); ++row)
        if (devices.TextAt(row, idField) == id && devices.TextAt(row, type) == kNavigationTerminal)
            return true;
    return false;
}

void RequireRequestFits(const WriteRequest &r)
{
    // Only a new message carries values to check; deletes, archiving and read marks pass
    // unchecked.
    if (r.mode != QLatin1String("ADD"))
        return;
    RequireFits(MessageDeviceRule(), r.device);
    RequireFits(MessageTextRule(), r.text);
}

QVector<WriterStatement> WriterStatements(const WriteRequest &r)
{
    QVector<WriterStatement> out;
    const QString failed = QStringLiteral("Napaka pri brisanju sporočila");
    if (r.mode == QLatin1String("ADD")) {
        const QString now = sqlQuote(r.time);
        // Status 0 is the waiting state. msgtime and dat_sp both get the user's send time; gd is 2
        // with a position attached and 1 without.
        out.append({QStringLiteral("insert into msgout (msgdevice,msgtime,msgcontent,status,dat_sp,gd,gdprefix) values(")
                        + sqlQuote(r.device) + QLatin1Char(',') + now + QLatin1Char(',') + sqlQuote(r.text)
                        + QStringLiteral(",0,") + now + QLatin1Char(',') + QLatin1String(r.position ? "2" : "1")
                        + QLatin1Char(',') + sqlQuote(r.gdprefix) + QLatin1Char(')'),
                    QStringLiteral("Napaka pri oddaji sporočila ")});
    } else if (r.mode == QLatin1String("DEL")) {
        // Received rows go first. Each list that keeps a number gives its own statement with its
        // own failure text.
        addInList(out, "delete from msgin where id in (", r.inIds, failed + QStringLiteral(" - inbox"));
        addInList(out, "delete from msgout where id in (", r.outIds, failed + QStringLiteral(" - outbox"));
    } else if (r.mode == QLatin1String("ARH")) {
        // A box other than "MSGIN" or "MSGOUT" gives no statement.
        if (r.box == QLatin1String("MSGIN"))
            addInList(out, "update msgin set arhsta=1 where id in (", r.ids, failed);
        else if (r.box == QLatin1String("MSGOUT"))
            addInList(out, "update msgout set arhsta=1 where id in (", r.ids, failed);
    } else if (r.mode == QLatin1String("STA")) {
        out.append({QStringLiteral("update msgin set readsta=1 where id=") + sqlNumber(r.id), failed});
    }
    // An unknown mode gives an empty list.
    return out;
}

WriterFollowUp FollowUpOf(const QString &mode)
{
    WriterFollowUp f;
    // ADD and STA refresh the messages, DEL the archive, and ARH both, since its rows move from
    // the lists to the archive.
    f.messages = mode == QLatin1String("ADD") || mode == QLatin1String("ARH") || mode == QLatin1String("STA");
    f.archive = mode == QLatin1String("DEL") || mode == QLatin1String("ARH");
    return f;
}

bool WriteQueue::push(const WriteRequest &request)
{
    if (request.mode == QLatin1String("STA")) {
        // Only a mark-as-read is deduplicated, by id, against the running request and every
        // waiting one; other modes always queue.
        auto sameRead = [&](const WriteRequest &r) { return r.mode == QLatin1String("STA") && r.id == request.id; };
        if (m_running && sameRead(*m_running))
            return false;
        for (const WriteRequest &r : m_waiting)
            if (sameRead(r))
                return false;
    }
    m_waiting.push_back(request);
    return true;
}

WriteRequest WriteQueue::takeNext()
{
    // Call only while hasWaiting(). The front request is copied into running, replacing any
    // request still held there.
    m_running = m_waiting.front();
    m_waiting.pop_front();
    return *m_running;
}

} // namespace flotar

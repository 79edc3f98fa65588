/*
 * Keeps the messages window's lists. Raw replies are loaded into scratch sets (cin, cout, Carh,
 * cev) and copied into the lists the window shows, with device names, status texts and ids added
 * on each row. Each Synchro call loads a reply and reduces it to keys: the id plus one or two
 * state fields per row. It rebuilds a list only when those keys differ from the ones kept from the
 * last reply, so an unchanged reply leaves the lists and their cursors alone. cmsgall is rebuilt
 * from cin and cout whenever either of them changes. A changed received reply also passes its
 * unread rows to RaiseAlarm.
 */
#include "messagerecords.h"

#include "controlsoff.h"
#include "copyrecordfields.h"
#include "datetime.h"
#include "debuglog.h"

#include <limits>

namespace flotar {

namespace {

// A null in a key: differs from every value, 0 included.
constexpr qint64 kNullKey = std::numeric_limits<qint64>::min();

// Reduces a cell to a number so replies can be compared. Integers stay as they are, doubles are
// truncated (2.9 gives 2), and text is parsed with its blanks trimmed. Text that is not a number
// gives kNullKey + 1, which keeps it apart from a null.
qint64 keyOf(const Cell &c)
{
    if (const qint64 *i = std::get_if<qint64>(&c))
        return *i;
    if (const double *d = std::get_if<double>(&c))
        return qint64(*d);
    if (const QString *s = std::get_if<QString>(&c)) {
        bool ok = false;
        const qint64 v = s->trimmed().toLongLong(&ok);
        return ok ? v : kNullKey + 1;
    }
    return kNullKey;
}

struct F
{
    const char *name;
    FieldType type;
    int size;
    int scale;
};

const FieldType S = FieldType::String, I = FieldType::Integer, DT = FieldType::DateTime, N = FieldType::BCD,
                Fl = FieldType::Float;

// The received list's fields up to readsta; the archive and the list of all
// messages start with them too.
const F kMessageFields[] = {
    {"ID", FieldType::AutoInc, 0, 0}, {"MSGDEVICE", S, 20, 0}, {"MSGUSER", S, 20, 0}, {"MSGTIME", DT, 0, 0},
    {"MSGID", I, 0, 0}, {"MSGTYPE", S, 10, 0}, {"MSGCONTENT", S, 200, 0}, {"LOCTIME", DT, 0, 0},
    {"kodanar", S, 30, 0}, {"opis", S, 30, 0}, {"Cas", DT, 0, 0}, {"dv", N, 15, 2}, {"krajds", N, 15, 2},
    {"kraj1", S, 40, 0}, {"kraj2", S, 40, 0}, {"krajst", S, 20, 0}, {"wx", N, 10, 5}, {"wy", N, 10, 5},
    {"z", N, 10, 5}, {"gkx", I, 0, 0}, {"gky", I, 0, 0}, {"STATUS", I, 0, 0}, {"stsat", I, 0, 0},
    {"fakt1", N, 18, 0}, {"fakt2", N, 18, 0}, {"izhod3", I, 0, 0}, {"lok", I, 0, 0}, {"dat_sp", DT, 0, 0},
    {"MsgInter", S, 70, 0}, {"ido", I, 0, 0}, {"readsta", I, 0, 0},
};

const F kSentFields[] = {
    {"ID", FieldType::AutoInc, 0, 0}, {"MSGDEVICE", S, 20, 0}, {"MSGUSER", S, 20, 0}, {"MSGTIME", DT, 0, 0},
    {"MSGID", I, 0, 0}, {"MSGTYPE", S, 10, 0}, {"MSGCONTENT", S, 200, 0}, {"lok", I, 0, 0},
    {"dat_sp", DT, 0, 0}, {"status", I, 0, 0}, {"ido", I, 0, 0}, {"gd", I, 0, 0}, {"gdrecieved", DT, 0, 0},
    {"gduserrecieved", DT, 0, 0}, {"delsta", S, 5, 0},
};

const F kEventFields[] = {
    {"uporabnik", S, 20, 0}, {"cas", DT, 0, 0}, {"fakt2", I, 0, 0}, {"kraj1", S, 100, 0}, {"kraj2", S, 100, 0},
    {"izhod1", I, 0, 0}, {"izhod2", I, 0, 0}, {"y", Fl, 0, 0}, {"x", Fl, 0, 0}, {"id", I, 0, 0},
};

template <size_t n>
void addFields(TClientDataSet *ds, const F (&fields)[n])
{
    for (const F &f : fields) {
        TField *field = ds->AddField(QString::fromLatin1(f.name), f.type, f.size, f.scale);
        // AutoInc ids are made read-only; setId carries the source row's id into the ido field
        // instead.
        if (f.type == FieldType::AutoInc)
            field->SetReadOnly(true);
    }
}

QString text(const TClientDataSet *ds, const char *field)
{
    const TField *f = ds->FindField(QLatin1String(field));
    // A field missing from the reply reads as empty text, so a reply without that column still
    // copies.
    return f ? f->AsString() : QString();
}

void setId(TClientDataSet *dst, const TClientDataSet *src)
{
    const TField *id = src->FindField(QStringLiteral("id"));
    TField *ido = dst->FieldByName(QStringLiteral("ido"));
    // A missing or null source id leaves ido untouched. Every list that setId is used on has an
    // ido field.
    if (id && !id->IsNull())
        ido->SetAsInteger(id->AsLargeInt());
}

// Back on the row whose key was current before a rebuild, else the first row.
void returnTo(TClientDataSet *ds, const QString &keyFields, const QVariantList &key)
{
    // A list that was empty before the rebuild gives an empty key, so the cursor goes to the first
    // row.
    if (key.isEmpty() || !ds->Locate(keyFields, key))
        ds->First();
}

QVariantList currentKey(TClientDataSet *ds, const QStringList &fields)
{
    if (ds->IsEmpty())
        return {};
    QVariantList key;
    for (const QString &f : fields)
        key << ds->FieldByName(f)->Value();
    return key;
}

// Empties list and fills it again from the sources' rows (each copied, then
// finished by perRow with its source), back on the row current before.
template <class PerRow>
void rebuildList(TClientDataSet *list, std::initializer_list<TClientDataSet *> sources, const QStringList &keyFields,
                 bool skipId, PerRow perRow)
{
    // The key is taken before the list is emptied. off lives until the function ends, so it also
    // covers the return to the old row.
    const QVariantList keep = currentKey(list, keyFields);
    ControlsOff off(list);
    list->EmptyDataSet();
    list->MergeChangeLog();
    for (TClientDataSet *src : sources) {
        // A source that no reply has loaded yet adds no rows.
        if (!src->Active())
            continue;
        for (src->First(); !src->Eof(); src->Next()) {
            list->Append();
            CopyRecordFields(*src, *list, skipId);
            // perRow runs after the copy and before Post, so the values it sets replace the copied
            // ones.
            perRow(src);
            list->Post();
        }
    }
    // Several key fields are joined for Locate, for example "ido;msgbox".
    returnTo(list, keyFields.join(QLatin1Char(';')), keep);
}

} // namespace

// Maps a message's type, and the two-digit code at the start of its content, to a status text.
// Types 03 to 05 use the type alone; type 01 accepts codes 1 to 13 and 21 to 25, and type 02 codes
// 2 to 7. Anything else gives empty text. Example: type "01" with content "05…" gives "RAZKLADAM".
QString MsgInterText(const QString &msgtype, const QString &msgcontent)
{
    static const char *const type01[] = {
        nullptr, "SPREJEM SPOROČILA", "POTRJUJEM", "POČIVAM", "NAKLADAM", "RAZKLADAM", "ČAKAM", "TOČIM GORIVO",
        "PROMETNI ZASTOJ", "CARINA", "POLICIJSKA KONTROLA", "NE NAJDEM NASLOVA", "NA TERENU", "NA MALICI",
    };
    static const char *const type02[] = {nullptr, nullptr, "PRIVAT", "VOŽNJA 1", "VOŽNJA 2",
                                         "VOŽNJA 3", "VOŽNJA 4", "VOŽNJA 5"};
    if (msgtype == QLatin1String("03"))
        return QStringLiteral("DOLGO SPOROČILO");
    if (msgtype == QLatin1String("04"))
        return QStringLiteral("PRIKAZ INFORMACIJ");
    if (msgtype == QLatin1String("05"))
        return QStringLiteral("IZBIRA OPREME");
    const QString code = msgcontent.left(2);
    // Content shorter than two characters, or not starting with two digits, has no code.
    if (code.size() != 2 || !code[0].isDigit() || !code[1].isDigit())
        return QString();
    const int n = code.toInt();
    if (msgtype == QLatin1String("01")) {
        if (n >= 1 && n <= 13)
            return QString::fromUtf8(type01[n]);
        if (n >= 21 && n <= 25) // a code reads one less: "21" is "OPRAVILO 20"
            return QStringLiteral("OPRAVILO %1").arg(n - 1);
    } else if (msgtype == QLatin1String("02")) {
        if (n >= 2 && n <= 7)
            return QString::fromUtf8(type02[n]);
    }
    return QString();
}

// Any status other than 0, 1 or 2 gives empty text, and rebuildSent then keeps the MSGTYPE it
// copied.
QString SentStatusText(int status)
{
    switch (status) {
    case 0: return QStringLiteral("ČAKA");
    case 1: return QStringLiteral("POSLAN");
    case 2: return QStringLiteral("POTRJEN");
    default: return QString();
    }
}

TMessageRecords::TMessageRecords(QObject *owner)
{
    auto make = [owner](const char *name) { return new TClientDataSet(QString::fromLatin1(name), owner); };
    // The four scratch sets get only names here; load writes those names into its log lines.
    cin = make("cin");
    cout = make("cout");
    Carh = make("Carh");
    cev = make("cev");

    CMsgIn = make("CMsgIn");
    addFields(CMsgIn, kMessageFields);
    // delsta is added after the shared fields, so it comes last in the received list.
    CMsgIn->AddField(QStringLiteral("delsta"), S, 5);
    CMsgIn->CreateDataSet();

    CMsgOut = make("CMsgOut");
    addFields(CMsgOut, kSentFields);
    CMsgOut->CreateDataSet();

    CmsgArh = make("CmsgArh");
    addFields(CmsgArh, kMessageFields);
    CmsgArh->AddField(QStringLiteral("box"), S, 20);
    CmsgArh->AddField(QStringLiteral("delsta"), S, 5);
    CmsgArh->CreateDataSet();

    cmsgall = make("cmsgall");
    addFields(cmsgall, kMessageFields);
    cmsgall->AddField(QStringLiteral("box"), S, 20);
    cmsgall->AddField(QStringLiteral("msgbox"), S, 5);
    cmsgall->AddField(QStringLiteral("gd"), S, 20);
    // cmsgall is indexed on msgtime, so the received and sent rows merged into it are ordered by
    // time.
    cmsgall->AddIndex(QStringLiteral("cmsgallIndex1"), QStringLiteral("msgtime"), QStringLiteral("msgtime"));
    cmsgall->CreateDataSet();
    cmsgall->SetIndexName(QStringLiteral("cmsgallIndex1"));

    Cevents = make("Cevents");
    addFields(Cevents, kEventFields);
    Cevents->CreateDataSet();
}

bool TMessageRecords::load(QByteArray &reply, TClientDataSet *scratch)
{
    // The reply is moved out and the caller's array left empty, so a second call with the same
    // array loads nothing.
    const QByteArray packet = std::move(reply);
    reply = QByteArray();
    // A reply of 3 bytes or less is not loaded at all.
    if (packet.size() > 3) {
        QString error;
        if (!scratch->LoadFromPacket(packet, &error))
            WriteDebugLog(QStringLiteral(" sporocila. ") + scratch->Name() + QStringLiteral(" not loaded: ") + error);
    }
    // A reply that loaded nothing is compared as the previous one.
    return scratch->Active();
}

TMessageRecords::Keys TMessageRecords::keysOf(TClientDataSet *scratch, const char *second, const char *third) const
{
    // The column indexes are found once. A missing second or third field is read from a default
    // cell instead.
    const int id = scratch->FieldIndex(QStringLiteral("id"));
    const int b = second ? scratch->FieldIndex(QLatin1String(second)) : -1;
    const int c = third ? scratch->FieldIndex(QLatin1String(third)) : -1;
    static const Cell none;
    Keys keys;
    keys.reserve(size_t(scratch->RecordCount()));
    // One triple per row in reply order, so rows that change order also count as a change.
    for (int row = 0; row < scratch->RecordCount(); ++row)
        keys.push_back({keyOf(scratch->CellAt(row, id)), b >= 0 ? keyOf(scratch->CellAt(row, b)) : keyOf(none),
                        c >= 0 ? keyOf(scratch->CellAt(row, c)) : keyOf(none)});
    return keys;
}

// Asks DeviceName once per device and caches the answer in m_names, an empty name included.
// Without DeviceName every name is empty.
QString TMessageRecords::nameOf(const QString &deviceId)
{
    if (!DeviceName)
        return QString();
    auto it = m_names.constFind(deviceId);
    if (it == m_names.constEnd())
        it = m_names.insert(deviceId, DeviceName(deviceId));
    return *it;
}

void TMessageRecords::SynchroMessages(QByteArray &received, QByteArray &sent)
{
    m_names.clear(); // a name may have changed since the last reply
    bool rebuilt = false;
    // Both replies are loaded and each is compared with its own kept keys; cmsgall is rebuilt once
    // if either list changed.
    if (load(received, cin)) {
        // readsta is part of the key, so a message being marked read rebuilds the list.
        Keys keys = keysOf(cin, "readsta", nullptr);
        if (keys != m_inKeys) {
            m_inKeys = std::move(keys);
            rebuildReceived();
            // Alarms follow only a changed received reply, after CMsgIn has been rebuilt.
            raiseAlarms();
            rebuilt = true;
        }
    }
    if (load(sent, cout)) {
        // status is part of the key, so a change in a sent message's status rebuilds the list.
        Keys keys = keysOf(cout, "status", nullptr);
        if (keys != m_outKeys) {
            m_outKeys = std::move(keys);
            rebuildSent();
            rebuilt = true;
        }
    }
    if (rebuilt)
        rebuildAll();
}

void TMessageRecords::rebuildReceived()
{
    TField *user = CMsgIn->FieldByName(QStringLiteral("MSGUSER"));
    TField *inter = CMsgIn->FieldByName(QStringLiteral("MsgInter"));
    rebuildList(CMsgIn, {cin}, {QStringLiteral("ido")}, true, [&](TClientDataSet *src) {
        user->SetAsString(nameOf(text(src, "msgdevice")));
        // MSGUSER gets the device's name, and MsgInter the status text built from the type and the
        // content's code.
        inter->SetAsString(MsgInterText(text(src, "msgtype"), text(src, "msgcontent")));
        setId(CMsgIn, src);
    });
}

void TMessageRecords::rebuildSent()
{
    TField *user = CMsgOut->FieldByName(QStringLiteral("MSGUSER"));
    TField *type = CMsgOut->FieldByName(QStringLiteral("MSGTYPE"));
    const TField *status = cout->FindField(QStringLiteral("status"));
    rebuildList(CMsgOut, {cout}, {QStringLiteral("ido")}, true, [&](TClientDataSet *src) {
        user->SetAsString(nameOf(text(src, "msgdevice")));
        // status belongs to cout, and rebuildList's loop moves cout's current row together with
        // src, so each row reads its own status.
        const QString statusText = status && !status->IsNull() ? SentStatusText(status->AsInteger()) : QString();
        if (!statusText.isEmpty())
            type->SetAsString(statusText);
        setId(CMsgOut, src);
    });
}

void TMessageRecords::rebuildAll()
{
    TField *user = cmsgall->FieldByName(QStringLiteral("MSGUSER"));
    TField *box = cmsgall->FieldByName(QStringLiteral("msgbox"));
    // The key has two fields because a received row and a sent row can share an ido.
    rebuildList(cmsgall, {cin, cout}, {QStringLiteral("ido"), QStringLiteral("msgbox")}, true,
                [&](TClientDataSet *src) {
                    setId(cmsgall, src);
                    user->SetAsString(nameOf(text(src, "msgdevice")));
                    // msgbox is "1" for received rows and "2" for sent ones; the grid picks the
                    // picture from it.
                    box->SetAsString(src == cin ? QStringLiteral("1") : QStringLiteral("2"));
                });
}

void TMessageRecords::raiseAlarms()
{
    if (!RaiseAlarm)
        return;
    const TField *readsta = cin->FindField(QStringLiteral("readsta"));
    const TField *time = cin->FindField(QStringLiteral("msgtime"));
    if (!readsta)
        return;
    // The reply comes newest first ("order by id desc").
    QList<AlarmKey> unread;
    // Collects each row with readsta 0; a null or any other readsta is skipped. The loop leaves
    // cin's cursor at its end.
    for (cin->First(); !cin->Eof(); cin->Next()) {
        if (readsta->IsNull() || readsta->AsInteger() != 0)
            continue;
        // Each alarm carries the formatted message time (empty when it is null), "gd-in" and a
        // text naming the device id.
        unread.push_back({time && !time->IsNull() ? formatDateTime(time->AsDateTime()) : QString(),
                          QStringLiteral("gd-in"), QStringLiteral("garmin sporočilo: ") + text(cin, "msgdevice")});
    }
    // All unread rows go in one call, newest first; when none are unread, nothing is raised.
    if (!unread.isEmpty())
        RaiseAlarm(unread);
}

void TMessageRecords::SynchroArchive(QByteArray &reply)
{
    if (!load(reply, Carh))
        return;
    // With the box: a received and a sent message may share an id.
    Keys keys = keysOf(Carh, "box", "status");
    if (keys == m_arhKeys)
        return;
    m_arhKeys = std::move(keys);
    // The names are cleared here too, because SynchroArchive runs separately from SynchroMessages.
    m_names.clear();
    TField *user = CmsgArh->FieldByName(QStringLiteral("MSGUSER"));
    rebuildList(CmsgArh, {Carh}, {QStringLiteral("box"), QStringLiteral("ido")}, true, [&](TClientDataSet *src) {
        user->SetAsString(nameOf(text(src, "msgdevice")));
        setId(CmsgArh, src);
    });
}

void TMessageRecords::SynchroEvents(QByteArray &reply)
{
    if (!load(reply, cev))
        return;
    // Only the ids are compared, so the list is rebuilt when an id is added, removed or moved.
    Keys keys = keysOf(cev, nullptr, nullptr);
    if (keys == m_eventKeys)
        return;
    m_eventKeys = std::move(keys);
    // skipId is false, so Cevents takes its id with the other copied fields, and no per-row step
    // is needed.
    rebuildList(Cevents, {cev}, {QStringLiteral("id")}, false, [](TClientDataSet *) {});
}

} // namespace flotar

// The device-state poll's completion and the packet loader: every reply of
// the main window's workers (and of other windows that hand theirs here) is
// loaded into its dataset and post-processed in the main thread.
#include "fflotar.h"

#include "controlsoff.h"
#include "copyrecordfields.h"
#include "datetime.h"
#include "devicegrid.h"
#include "debuglog.h"
#include "fearth1.h"
#include "langhooks.h"
#include "fprofil.h"
#include "fset.h"
#include "fsporocila.h"
#include "sqltext.h"

#include <QHash>
#include <QLabel>
#include <QSignalBlocker>
#include <QTableView>

#include <cmath>
#include <utility>

namespace flotar {

namespace {

const QString kNavigationTerminal = QStringLiteral("TELTFM42GARMIN");

// Seconds as a time of day "hh:mm:ss"; a day or more wraps.
QString secondsAsTime(double seconds)
{
    // Rounds to whole milliseconds and wraps into one day (a day being kMsPerDay milliseconds), so
    // a negative value counts back from midnight. For example, 90061 s is 90061000 ms, which wraps
    // to 3661000 ms and shows as 01:01:01. -60 s is -60000 ms, which becomes 86340000 ms after the
    // day is added, so it shows as 23:59:00.
    qint64 ms = std::llround(seconds * 1000.0) % kMsPerDay;
    if (ms < 0)
        ms += kMsPerDay;
    return formatTime(QTime::fromMSecsSinceStartOfDay(int(ms)));
}

double dayCountOf(const TField *f)
{
    // The raw float of a date-time field, as a day count on the same scale as Now(); the staleness
    // checks subtract it from Now().
    return f->AsFloat();
}

void setText(TField *f, const QString &text)
{
    // Truncates only for text fields that have a positive size. For example, a 10-character field
    // receives only the first 10 characters of "Ljubljana center". Any other field receives the
    // whole text.
    f->SetAsString(f->Size() > 0 && isTextType(f->DataType()) ? text.left(f->Size()) : text);
}

} // namespace

// Builds a where-clause fragment that matches rows where any of the six kodanar columns equals the
// code, or-ed with an idnaprava IN list built by sqlIdList from the comma-split device string. If
// both inputs yield nothing, the result is empty. The refused pointer is passed on to sqlIdList
// unchanged.
QString BuildDeviceFilter(const QString &kodanar, const QString &naprave, QStringList *refused)
{
    QString filter;
    if (!kodanar.isEmpty()) {
        const QString k = sqlQuote(kodanar);
        filter = QStringLiteral(" (kodanar=") + k + QStringLiteral(" or ") + QStringLiteral(" kodanar1=") + k
                 + QStringLiteral(" or ") + QStringLiteral(" kodanar2=") + k + QStringLiteral(" or ")
                 + QStringLiteral(" kodanar3=") + k + QStringLiteral(" or ") + QStringLiteral(" kodanar4=") + k
                 + QStringLiteral(" or ") + QStringLiteral(" kodanar5=") + k + QStringLiteral(") ");
    }
    const QString quoted = sqlIdList(naprave.split(QLatin1Char(',')), refused);
    if (!quoted.isEmpty()) {
        const QString in = QStringLiteral("idnaprava in (") + quoted + QStringLiteral(") ");
        if (filter.isEmpty())
            filter = QLatin1Char(' ') + in;
        else
            filter += QStringLiteral(" or ") + in;
    }
    return filter;
}

QString PollStatement(const QString &filter)
{
    // A blank or whitespace-only filter yields an empty statement rather than an unrestricted
    // select of every device.
    if (filter.trimmed().isEmpty())
        return QString();
    return QStringLiteral("select naprave.* from naprave where ") + filter;
}

// Hands the poll reply to cnap and then refreshes the screen.
void TFflotar::Event1()
{
    WriteDebugLog(QStringLiteral(" flotar.Event1.--<setdata"));
    // The reply is consumed here: the buffer goes once it is loaded.
    Setdata(std::exchange(PollReply, QByteArray()), cnap);
    WriteDebugLog(QStringLiteral(" flotar.Event1.--<setdata completes"));
    setscr();
}

void TFflotar::CopyRecordFields(TClientDataSet *src, TClientDataSet *dst, bool skipId)
{
    const CopyResult r = ::flotar::CopyRecordFields(*src, *dst, skipId);
    if (!r.ok())
        showMessage(r.message);
}

// Replies of three bytes or fewer are ignored, as is a null dataset. A failed load throws, and the
// throw is caught below, so the dataset stays closed and none of the post-processing runs.
void TFflotar::Setdata(const QByteArray &reply, TClientDataSet *ds)
{
    if (reply.size() <= 3 || !ds)
        return;
    WriteDebugLog(QStringLiteral(" flotar.. Setdata: ") + ds->Name());
    // Keeps the dataset's controls off for the whole load and post-processing; the guard ends when
    // this scope exits.
    ControlsOff off(ds);
    try {
        ds->Close();
        QString err;
        if (!ds->LoadFromPacket(reply, &err))
            throw EDatabaseError(err);
        // cnapLst is filled from the first cnap reply that loads into it. After that,
        // CnapLstFilled stops any reload.
        if (ds == cnap && !CnapLstFilled) {
            if (cnapLst->LoadFromPacket(reply, &err))
                CnapLstFilled = true;
        }
        const QString name = ds->Name();
        // Post-processing is chosen by the dataset's name. A name that matches none of these
        // branches is only loaded.
        if (name == QLatin1String("cnap"))
            mergeDevices();
        else if (name == QLatin1String("CZgodovinaAdd"))
            loadHistoryRows(false);
        else if (name == QLatin1String("Czgodovina"))
            loadHistoryRows(true);
        else if (name == QLatin1String("ClogPst")) {
            if (FEarth1) {
                // The map window takes a copy of the stop log, marks the map and its overlays for
                // redraw, and then redraws through setmap.
                FEarth1->pst->CopyFrom(*ClogPst);
                FEarth1->State.ForceRedraw = true;
                FEarth1->State.OverlaysDirty = true;
                FEarth1->setmap();
            }
        } else if (name == QLatin1String("c1"))
            loadDayStatistics();
        else if (name == QLatin1String("Clogpst2"))
            loadReportStops();
    } catch (const std::exception &e) {
        // Standard exceptions are logged with their text; any other exception is swallowed without
        // a log entry.
        WriteDebugLog(QStringLiteral(" flotar.. Setdata failed: ") + QString::fromUtf8(e.what()));
    } catch (...) {
    }
}

void TFflotar::mergeDevices()
{
    // Remembered before the merge moves Cnaprave's cursor, so the same device can be selected
    // again at the end.
    const QString keepId = DeviceUnderCursor();
    PageState.MapRedraw = false;
    cnap->First();
    // n is the 1-based position of the row in the reply, written into each merged row's msg field.
    int n = 1;
    QStringList ids;

    TDeviceSelector *selS = Fsporocila ? Fsporocila->EnapravaS : nullptr;
    QList<TDeviceSelector::Device> listed, terminals;

    const double now = Now();
    const int minutes = StaleMinutes();
    // The staleness limit converted from minutes to days. For example, 10 minutes gives 10/1440 ≈
    // 0.00694 days, and justStale = 10.5/1440 gives a half-minute window just past the limit.
    const double limit = minutes / 1440.0;
    const double justStale = (minutes + 0.5) / 1440.0;

    TField *rId = cnap->FieldByName(QStringLiteral("idnaprava"));
    TField *rCas = cnap->FindField(QStringLiteral("cas"));
    TField *rOpis = cnap->FindField(QStringLiteral("opis"));
    TField *rTip = cnap->FindField(QStringLiteral("tipnaprave"));
    TField *nCas = Cnaprave->FieldByName(QStringLiteral("Cas"));
    TField *nDv = Cnaprave->FieldByName(QStringLiteral("dv"));
    TField *nMsg = Cnaprave->FieldByName(QStringLiteral("msg"));

    {
        ControlsOff off(Cnaprave);
        for (; !cnap->Eof(); cnap->Next()) {
            const QString id = rId->AsString();
            bool inList = false;
            // A known id is edited in place. An unknown id is appended only while Cnaprave has no
            // filter; under a filter it stays out of the list but still counts in DeviceIds and
            // the terminal selector.
            if (Cnaprave->Locate(QStringLiteral("idnaprava"), id)) {
                Cnaprave->Edit();
                inList = true;
            } else if (Cnaprave->Filter().isEmpty()) {
                Cnaprave->Append();
                inList = true;
            }
            if (!id.isEmpty())
                ids << id;
            const QString replyCas = rCas ? rCas->AsString() : QString();
            // A missing or null reply time gives an age of 1e9 days, so such a device always
            // counts as stale.
            double age = rCas && !rCas->IsNull() ? now - dayCountOf(rCas) : 1e9;
            if (inList) {
                // A freshly appended row has no stored time, so any reply time differs from it and
                // triggers a map redraw.
                const QString stored =
                    Cnaprave->State() == DataSetState::Insert ? QString() : nCas->AsString();
                if (stored != replyCas)
                    PageState.MapRedraw = true;
                // The id is skipped because the located or appended row already represents this
                // device.
                CopyRecordFields(cnap, Cnaprave, true);
                nMsg->SetAsInteger(n);
                // For listed rows, the age is taken again from the stored Cas after the copy, and
                // that value decides both dv and the icon.
                age = nCas->IsNull() ? 1e9 : now - dayCountOf(nCas);
                if (age > limit) {
                    // A stale device's dv is forced to zero in the list.
                    nDv->SetAsFloat(0);
                    if (age < justStale)
                        PageState.MapRedraw = true; // turned stale within the last half minute
                }
                Cnaprave->Post();
            }
            const bool stale = age > limit;
            const QString opis = rOpis ? rOpis->AsString() : QString();
            // Image 0 marks a stale device and image 1 a fresh one; the index also picks the icon
            // from SelectorImages.
            const int image = stale ? 0 : 1;
            if (inList)
                listed.append({SelectorImages[image], image, opis, id});
            // Terminals are chosen by an exact match of tipnaprave against kNavigationTerminal.
            // This happens whether or not the row is in the list, and only when the messages
            // window's selector exists.
            if (selS && rTip && rTip->AsString() == kNavigationTerminal)
                terminals.append({SelectorImages[image], image, opis, id});
            ++n;
        }
        DevicesLoaded = true;
        DeviceIds = ids.join(QLatin1Char(','));

        // Only the rows that changed: the selections (and an open list's
        // highlighted row) follow their device, wherever the reply put it.
        {
            // Blocks the selector's signals while its entries are replaced, so the merge does not
            // look like a user's selection.
            const QSignalBlocker blockSel(EnapravaSelect);
            EnapravaSelect->setDevices(listed);
        }
        if (selS) {
            const QSignalBlocker blockSelS(selS);
            selS->setDevices(terminals);
        }
        if (Fsporocila) {
            const QSignalBlocker blockAll(Fsporocila->Enapravas1);
            Fsporocila->Enapravas1->setDevices(listed);
        }
        GridSelect->setEnabled(true);
        // Back on the remembered device before the list hears of the merge:
        // one notice, about the device under the cursor, not the last one merged.
        if (!keepId.isEmpty())
            Cnaprave->Locate(QStringLiteral("idnaprava"), keepId);
    }
    WriteDebugLog(QStringLiteral(" flotar.naprave...stanje.refresh - caption"));
    // Recording the time and clearing the hint lets ShowRefreshCaption write the caption; a
    // leftover failure hint would make it return early.
    m_refreshTime = formatDateTime(Now());
    lrefresh->setToolTip(QString());
    ShowRefreshCaption();
    if (!FEarth1) {
        WriteDebugLog(QStringLiteral(" flotar.naprave...feaertg.tstnaje.enabled.False - fearth1=nil"));
        return;
    }
    // The map window's state timer is started only when that window exists.
    FEarth1->tstanje->start();
    WriteDebugLog(QStringLiteral(" flotar.naprave...feaertg.tstnaje.enabled.true"));
}

void TFflotar::ShowRefreshCaption()
{
    // No state loaded yet; or a failed poll's reason stands there (its full
    // text in the hint) until a poll answers.
    if (m_refreshTime.isEmpty() || !lrefresh->toolTip().isEmpty())
        return;
    // The localized caption is built from the refresh time, with a built-in default text, and
    // followed by the logged-in user's un field.
    lrefresh->setText(lngConst(objectName(), QStringLiteral("stanjeob"), m_refreshTime,
                               QStringLiteral("| stanje ob: <par>"))
                      + QStringLiteral(" | ") + Cusr->FieldByName(QStringLiteral("un"))->AsString());
}

void TFflotar::loadHistoryRows(bool whole)
{
    // A whole day replaces the history, while an addition is appended. An empty addition changes
    // nothing, but an empty whole day still runs and clears the history.
    TClientDataSet *src = whole ? Czgodovina : CZgodovinaAdd;
    if (!FEarth1)
        return;
    TClientDataSet *czg = FEarth1->czg;
    if (!whole && src->IsEmpty())
        return;
    if (!czg->Active() || czg->FieldCount() == 0) {
        // The reply's fields, but ID numbered by czg itself: the copy leaves
        // the reply's ID out, and a row keeps the number it got when it came
        // in, through every later reply of the day (the charts find their
        // row by it).
        if (!czg->HasDeclaredFields() && src->FieldCount() > 0) {
            // Each reply field is declared on czg as it is. The ID field alone, matched without
            // regard to case, becomes a read-only auto-increment field of size zero.
            for (TFieldDef def : src->FieldDefs()) {
                if (def.name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0) {
                    def.type = FieldType::AutoInc;
                    def.size = 0;
                    def.readOnly = true;
                }
                czg->AddField(def);
            }
        }
        // Declared fields create the dataset. Otherwise, when the reply has no fields to declare,
        // czg copies the reply's structure instead.
        if (czg->HasDeclaredFields())
            czg->CreateDataSet();
        else
            czg->CopyStructure(*src);
        // Newest fix first, whatever order the rows come in.
        if (czg->FindField(QStringLiteral("cas"))) {
            czg->AddIndex(QStringLiteral("1"), QStringLiteral("cas"), QStringLiteral("cas"));
            czg->SetIndexName(QStringLiteral("1"));
        }
    }
    ControlsOff off(czg);
    if (!whole) {
        src->First();
        // An addition whose first row belongs to a different uporabnik than czg's current row
        // clears czg first, so appended rows never mix with another user's rows.
        const TField *first = src->FindField(QStringLiteral("uporabnik"));
        const TField *current = czg->FindField(QStringLiteral("uporabnik"));
        const QString currentUser = current && !czg->IsEmpty() ? current->AsString() : QString();
        if ((first ? first->AsString() : QString()) != currentUser)
            czg->EmptyDataSet();
    }
    // The copy keeps every field but ID, which czg numbers. When czg has the
    // reply's fields (the usual case) the values are taken as they are, not
    // as text, and a whole day goes into the memory of the day it replaces.
    int idField = -1;
    // If several fields are named ID, the last one is used; -1 means none was found.
    for (int i = 0; i < src->FieldCount(); ++i)
        if (src->Fields(i)->FieldName().compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
            idField = i;
    // When the bulk copy is refused, the code falls back to copying row by row. For a whole day,
    // czg is emptied and its change log merged first, so the old rows do not remain.
    const bool bulk = whole ? czg->ReplaceRowsFrom(*src, idField) : czg->AppendRowsFrom(*src, idField);
    if (!bulk) {
        if (whole) {
            czg->EmptyDataSet();
            czg->MergeChangeLog();
        }
        for (src->First(); !src->Eof(); src->Next()) {
            czg->Append();
            CopyRecordFields(src, czg, true);
            czg->Post();
        }
    }
    // HistoryStarted is set only by a whole day, but the charts are refreshed after every load.
    if (whole)
        HistoryStarted = true;
    HistoryToChart();
}

void TFflotar::loadDayStatistics()
{
    // Descriptions of the devices in the list, looked up without moving its cursor.
    QHash<QString, QString> opisById;
    // Row texts are read by index so that the list's cursor and selection stay where they are. If
    // an id appears twice, the later row's description wins.
    const int fId = Cnaprave->FieldIndex(QStringLiteral("idnaprava"));
    const int fOpis = Cnaprave->FieldIndex(QStringLiteral("opis"));
    for (int i = 0; i < Cnaprave->RecordCount(); ++i)
        opisById.insert(Cnaprave->TextAt(i, fId), Cnaprave->TextAt(i, fOpis));

    // Cleared before the guard takes over. The rows are then copied with their ID, because skipId
    // is false.
    ClogPst1->EmptyDataSet();
    ControlsOff off(ClogPst1);
    TField *casp = c1->FindField(QStringLiteral("casp"));
    TField *casv = c1->FindField(QStringLiteral("casv"));
    TField *upopis = ClogPst1->FieldByName(QStringLiteral("UPOPIS"));
    TField *uporabnik = ClogPst1->FieldByName(QStringLiteral("UPORABNIK"));
    TField *skupaj = ClogPst1->FieldByName(QStringLiteral("SKUPAJ"));
    for (c1->First(); !c1->Eof(); c1->Next()) {
        ClogPst1->Append();
        CopyRecordFields(c1, ClogPst1, false);
        // An empty UPOPIS is filled from the description of the listed device whose idnaprava
        // equals the row's UPORABNIK.
        if (upopis->AsString().isEmpty()) {
            const auto it = opisById.constFind(uporabnik->AsString());
            if (it != opisById.constEnd())
                setText(upopis, it.value());
        }
        // Stop and driving seconds are shown as times of day. When casp or casv is missing, zero
        // seconds are shown.
        ClogPst1->FieldByName(QStringLiteral("postanki"))->SetAsString(secondsAsTime(casp ? casp->AsFloat() : 0));
        ClogPst1->FieldByName(QStringLiteral("voznje"))->SetAsString(secondsAsTime(casv ? casv->AsFloat() : 0));
        // A null SKUPAJ becomes 0.
        if (skupaj->IsNull())
            skupaj->SetAsInteger(0);
        ClogPst1->Post();
    }
}

void TFflotar::loadReportStops()
{
    TIndexDef index;
    index.name = QStringLiteral("1");
    index.fields = QStringLiteral("uporabnik;datum;CAS");
    // An existing index "1" is kept and dropped before the refill, then restored at the end.
    // Without one, the order defaults to uporabnik, datum and CAS.
    if (const TIndexDef *had = Clogpst2x->IndexDef(QStringLiteral("1"))) {
        index = *had;
        Clogpst2x->DeleteIndex(QStringLiteral("1"));
    }
    Clogpst2x->EmptyDataSet();
    {
        ControlsOff off(Clogpst2x);
        TClientDataSet *cperiod = Fprofil ? Fprofil->cperiod : nullptr;
        if (cperiod) {
            // The profile's periods are rebuilt from this report, one period per stop row.
            cperiod->EmptyDataSet();
            cperiod->MergeChangeLog();
        }
        TClientDataSet *places = Fset ? Fset->custompostanki : nullptr;
        TField *cas = Clogpst2x->FieldByName(QStringLiteral("CAS"));
        TField *odhod = Clogpst2x->FieldByName(QStringLiteral("Odhod"));
        TField *tipopis = Clogpst2x->FieldByName(QStringLiteral("TIPOPIS"));
        for (Clogpst2->First(); !Clogpst2->Eof(); Clogpst2->Next()) {
            Clogpst2x->Append();
            CopyRecordFields(Clogpst2, Clogpst2x, true);
            const bool hasCas = !cas->IsNull();
            const double at = cas->AsFloat();
            // Seconds are converted to days. For example, an arrival at 0.5 (noon) with ptrajanje
            // 1800 ends at 0.5 + 0.02083, which is 12:30. With TRAJANJE 3600, the drive started at
            // 0.5 − 0.04167, which is 11:00.
            const double stay = Clogpst2x->FieldByName(QStringLiteral("ptrajanje"))->AsFloat() / 86400.0;
            const double drive = Clogpst2x->FieldByName(QStringLiteral("TRAJANJE"))->AsFloat() / 86400.0;
            if (cperiod) {
                cperiod->Append();
                if (hasCas) {
                    // The arrival as a point in time: the profile compares it with its samples.
                    cperiod->FieldByName(QStringLiteral("cas"))->SetRawCell(cas->RawCell());
                    cperiod->FieldByName(QStringLiteral("konec"))->SetAsDateTime(fromDayCount(at + stay));
                    cperiod->FieldByName(QStringLiteral("start"))->SetAsDateTime(fromDayCount(at - drive));
                }
                // Every period gets tip 1, including rows without an arrival time, which carry no
                // times.
                cperiod->FieldByName(QStringLiteral("tip"))->SetAsInteger(1);
                cperiod->Post();
            }
            if (hasCas)
                setText(odhod, dateTimeToStr(at + stay));
            if (places) {
                // The places are scanned from the first one with no filter applied.
                places->SetFiltered(false);
                places->First();
                places->MergeChangeLog();
                ControlsOff placesOff(places);
                const double x = Clogpst2x->FieldByName(QStringLiteral("gkx"))->AsFloat();
                const double y = Clogpst2x->FieldByName(QStringLiteral("gky"))->AsFloat();
                TField *px = places->FieldByName(QStringLiteral("gkx"));
                TField *py = places->FieldByName(QStringLiteral("gky"));
                TField *dist = places->FieldByName(QStringLiteral("dist"));
                for (; !places->Eof(); places->Next()) {
                    // Plain Euclidean distance on gkx and gky. The first place in scan order that
                    // lies within its own dist wins. For example, a stop at (100,100) and a place
                    // at (103,104) are 5 apart, which matches a place whose dist is 10.
                    const double d = std::sqrt(std::pow(x - px->AsFloat(), 2) + std::pow(y - py->AsFloat(), 2));
                    if (d < dist->AsFloat()) {
                        setText(Clogpst2x->FieldByName(QStringLiteral("LOKACIJA")),
                                places->FieldByName(QStringLiteral("descr1"))->AsString() + QStringLiteral(", ")
                                    + places->FieldByName(QStringLiteral("descr2"))->AsString());
                        break;
                    }
                }
            }
            const QString tip = tipopis->AsString();
            // START rows lose their arrival time and KONEC rows their departure, after both have
            // already fed the period and the location lookup.
            if (tip == QLatin1String("START"))
                cas->Clear();
            else if (tip == QLatin1String("KONEC"))
                odhod->Clear();
            Clogpst2x->Post();
        }
    }
    // The index is restored only after every row is in, so the rows are sorted once.
    Clogpst2x->AddIndex(index);
    Clogpst2x->SetIndexName(QStringLiteral("1"));
    // Set after each rebuild of the stop report.
    StopDetailsReady = false;
}

} // namespace flotar

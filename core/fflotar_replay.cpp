// Track replay: the map window's history czg (newest fix first) replayed
// from the oldest fix to the newest, one fix per tick of tsimulacija, while
// the track grows behind a moving marker. sinterval holds the step delay V
// in units of 10 ms (0 to 50; 0 steps every millisecond); the slider esim
// shows and sets the position, record count - current record number.
// Idle (sstart Tag 0) -> running (Tag 1) -> paused (Tag 0, cursor kept) ->
// running -> ended at the newest fix; a stop rewinds to the newest fix, so
// the next start begins at the oldest again.
#include "fflotar.h"

#include "debuglog.h"
#include "fearth1.h"
#include "formtag.h"
#include "gisviewer.h"

#include <QLabel>
#include <QSlider>
#include <QTimer>

namespace flotar {

namespace {

const QString kTitle = QStringLiteral("Simulacija");

// The loaded history the replay works on; null when there is none.
TClientDataSet *loadedHistory()
{
    TClientDataSet *czg = FEarth1 ? FEarth1->czg : nullptr;
    return czg && czg->Active() && !czg->IsEmpty() ? czg : nullptr;
}

} // namespace

int TFflotar::replayDelay() const
{
    return sinterval->text().toInt();
}

void TFflotar::SstartClick()
{
    if (FEarth1)
        FEarth1->RemoveReplayMarker();
    if (Tag(sstart) != 0) {
        sstart->setPictureSet(istart);
        SetTag(sstart, 0);
        tsimulacija->stop();
        return;
    }
    TClientDataSet *czg = loadedHistory();
    if (!czg) {
        showError(kTitle, QStringLiteral("Simulacija je mogoča le ob pregledovanju zgodovine"), QStringLiteral("main_5"));
        return;
    }
    esim->setRange(0, czg->RecordCount());
    FEarth1->Replaying = true;
    SetTag(LMainBtnTracking, 0);
    par.setParam(QStringLiteral("zvrsta"), QStringLiteral("ZGODOVINA"));
    UpdateTimeCaption();
    // From the oldest fix, unless a paused replay resumes from its row.
    if (czg->RecNo() == czg->RecordCount() || czg->RecNo() == 1)
        czg->Last();
    FEarth1->DrawHistory();
    FEarth1->gis->update();
    FEarth1->ReplayPaused = false;
    tsimulacija->start();
    sstart->setPictureSet(ipause);
    SetTag(sstart, 1);
}

void TFflotar::tsimulacijaTimer()
{
    WriteDebugLog(QStringLiteral(" timer3 flotar.."));
    if (!FEarth1)
        return;
    // Off during the step: a slow drawing adds to the delay, ticks never overlap.
    tsimulacija->stop();
    const int delay = replayDelay();
    tsimulacija->setInterval(delay > 0 ? delay * 10 : 1);
    TClientDataSet *czg = FEarth1->czg;
    FEarth1->ReplayStep();
    esim->setValue(czg->RecordCount() - czg->RecNo());
    if (czg->Bof()) {
        // No newer fix: the whole track again.
        FEarth1->Replaying = false;
        ltime->clear();
        FEarth1->DrawHistory();
        sstart->setPictureSet(istart);
        SetTag(sstart, 0);
        return;
    }
    tsimulacija->start();
}

void TFflotar::sstopClick()
{
    if (FEarth1)
        FEarth1->RemoveReplayMarker();
    TClientDataSet *czg = loadedHistory();
    if (!czg) {
        showError(kTitle, QStringLiteral("Izbrani gumb je aktiven le ob pregledovanju zgodovine"), QStringLiteral("main_7"));
        return;
    }
    sstart->setPictureSet(istart);
    SetTag(sstart, 0);
    tsimulacija->stop();
    czg->First();
    esim->setValue(0);
}

void TFflotar::supClick()
{
    const int v = replayDelay();
    if (v < 50)
        sinterval->setText(QString::number(v + 5));
}

void TFflotar::sdownClick()
{
    const int v = replayDelay();
    if (v > 0)
        sinterval->setText(QString::number(v - 5));
}

void TFflotar::esimMouseUp()
{
    TClientDataSet *czg = loadedHistory();
    if (!czg)
        return;
    const int position = esim->value();
    // The slider's maximum (the record count) is no fix.
    if (czg->RecordCount() <= position)
        return;
    czg->SetRecNo(czg->RecordCount() - position);
    FEarth1->DrawHistory();
    FEarth1->ReplayStep();
    FEarth1->gis->update();
}

} // namespace flotar

// What the map shows and for which time: the hidden view list par (the
// layer ticks, the history day, the time window, the view kind) and the map
// tab's controls that change it: the layer toggles, the label popups, the
// history period dialog and the tracking switch. The map and the history
// fetch read par; the toggles and the caption lcas mirror it.
#include "fflotar.h"

#include "chrome.h"
#include "datetime.h"
#include "fearth1.h"
#include "langhooks.h"
#include "formtag.h"
#include "fzgodovina.h"
#include "historyfetch.h"

#include <QCalendarWidget>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QTimeEdit>

namespace flotar {

namespace {

const QString kZdatum = QStringLiteral("zdatum");
const QString kZuraod = QStringLiteral("zuraod");
const QString kZurado = QStringLiteral("zurado");
const QString kZvrsta = QStringLiteral("zvrsta");
const QString kEndOfDay = QStringLiteral("23:59:59");

// The window that starts at the current device's latest fix; false when
// there is no device or it has no fix yet.
bool currentFixWindow(const TClientDataSet *nap, TimeWindow *window)
{
    if (nap->IsEmpty())
        return false;
    const TField *cas = nap->FieldByName(QStringLiteral("Cas"));
    if (cas->IsNull())
        return false;
    *window = TrackingWindowAt(cas->AsFloat());
    return true;
}

} // namespace

void TFflotar::redrawMap()
{
    if (!FEarth1)
        return;
    FEarth1->State.ForceRedraw = true;
    FEarth1->State.OverlaysDirty = true;
    FEarth1->setmap();
}

void TFflotar::SetLayerSwitches()
{
    par.setChecked(0, cn->isOn());
    par.setChecked(1, cz->isOn());
    par.setChecked(2, cp->isOn());
    redrawMap();
}

void TFflotar::UpdateTimeCaption()
{
    cn->setOn(par.checked(0));
    cz->setOn(par.checked(1));
    cp->setOn(par.checked(2));
    ShowTimeCaption();
}

void TFflotar::ShowTimeCaption()
{
    const QString form = objectName();
    lcas->setText(par.param(kZdatum) + lngConst(form, QStringLiteral("casob"), QString(), QStringLiteral(" ob "))
                  + par.param(kZuraod) + lngConst(form, QStringLiteral("casdo"), QString(), QStringLiteral(" do "))
                  + par.param(kZurado));
}

void TFflotar::CnClick()
{
    cn->setOn(!cn->isOn());
    SetLayerSwitches();
}

void TFflotar::czClick()
{
    if (cz->isOn()) {
        cz->setOn(false);
    } else {
        cz->setOn(true);
        BtnPrikazClick();
        HistoryToChart();
    }
    // Last, so the ticks end as the toggles are, whatever the show did to them.
    SetLayerSwitches();
}

void TFflotar::cpClick()
{
    const bool on = !cp->isOn();
    cp->setOn(on);
    if (on && t3)
        t3->Start();
    SetLayerSwitches();
}

void TFflotar::spClick()
{
    pstanje->popup(QCursor::pos());
}

void TFflotar::zpClick()
{
    popzgodovina->popup(QCursor::pos());
}

void TFflotar::ppClick()
{
    poppostanki->popup(QCursor::pos());
}

void TFflotar::LabelChoiceClick(QMenu *popup, int index)
{
    SetTag(popup, index);
    if (popup == pstanje)
        ShowStateLabelChoice();
    else if (popup == popzgodovina)
        ShowHistoryLabelChoice();
    else if (popup == poppostanki)
        ShowStopLabelChoice();
    redrawMap();
}

void TFflotar::showLabelChoice(QMenu *popup, chrome::PictureButton *button)
{
    const QList<QAction *> items = popup->actions();
    const int tag = Tag(popup);
    if (tag < 0 || tag >= items.size())
        return; // a Tag from an edited settings file: the caption stays
    QString caption = items.at(tag)->text();
    const int amp = caption.indexOf(QLatin1Char('&'));
    if (amp >= 0)
        caption.remove(amp, 1);
    button->setText(caption);
}

void TFflotar::ShowStateLabelChoice()
{
    showLabelChoice(pstanje, sp);
}

void TFflotar::ShowHistoryLabelChoice()
{
    showLabelChoice(popzgodovina, zp);
}

void TFflotar::ShowStopLabelChoice()
{
    showLabelChoice(poppostanki, pp);
}

void TFflotar::LMainBtnTrackingClick()
{
    if (Tag(LMainBtnTracking) != 0) {
        SetTag(LMainBtnTracking, 0);
        par.setParam(kZvrsta, QStringLiteral("ZGODOVINA"));
    } else {
        // From one second before the device's latest fix to the end of its
        // day; a fix in the day's first second starts the window at midnight.
        TimeWindow w;
        if (currentFixWindow(Cnaprave, &w)) {
            par.setParam(kZuraod, w.from);
            par.setParam(kZurado, w.to);
            par.setParam(kZdatum, w.day);
        }
        UpdateTimeCaption();
        SetTag(LMainBtnTracking, 1);
        par.setParam(kZvrsta, QStringLiteral("ON-LINE"));
    }
    UpdateTimeCaption();
    BtnPrikazClick();
    HistoryToChart();
}

void TFflotar::BtnzgodovinaClick()
{
    if (!Fzgodovina)
        return;
    TFzgodovina &d = *Fzgodovina;
    d.zuraod->setTime(parseTime(par.param(kZuraod)));
    d.zurado->setTime(parseTime(par.param(kZurado)));
    d.zdatum->setSelectedDate(parseDate(par.param(kZdatum)));

    TimeWindow w;
    d.QuickFrom = currentFixWindow(Cnaprave, &w) ? w.from : QStringLiteral("00:00:00");
    const QString form = QStringLiteral("Fzgodovina");
    const QString constant = QStringLiteral("const");
    const QString from = LngText(form, constant, QStringLiteral("from"));
    const QString to = LngText(form, constant, QStringLiteral("to"));
    d.bdo->setText(from + QStringLiteral(" 00:00:00 ") + to + QLatin1Char(' ') + kEndOfDay);
    d.bod->setText(from + QLatin1Char(' ') + d.QuickFrom + QLatin1Char(' ') + to + QLatin1Char(' ') + kEndOfDay);

    if (SelectedDeviceId.isEmpty())
        SelectedDeviceId = DeviceUnderCursor();
    d.DeviceId = SelectedDeviceId;
    d.setWindowTitle(LngText(form, constant, QStringLiteral("Caption"))
                     + QStringLiteral(" (") + d.DeviceId + QLatin1Char(')'));

    const int result = d.exec();
    ltime->clear();
    if (result != QDialog::Accepted)
        return;
    if (FEarth1)
        FEarth1->Replaying = false;
    const QDate day = d.zdatum->selectedDate();
    par.setParam(kZuraod, formatTime(d.zuraod->time()));
    par.setParam(kZurado, formatTime(d.zurado->time()));
    par.setParam(kZdatum, formatDate(day));
    SelectedDeviceId = DeviceUnderCursor();
    SetTag(LMainBtnTracking, 0);
    // Today up to the end of the day follows the device; any other window is fixed.
    if (day == fromDayCount(Now()).date() && par.param(kZurado) == kEndOfDay)
        SetTag(LMainBtnTracking, 1);
    else
        par.setParam(kZvrsta, QStringLiteral("ZGODOVINA"));
    UpdateTimeCaption();
    BtnPrikazClick();
    HistoryToChart();
}

void TFflotar::fsRestorePlacement()
{
    // The window keeps the height it was stored with.
    par.setChecked(0, true);
    par.setParam(kZdatum, formatDate(fromDayCount(Now()).date()));
}

} // namespace flotar

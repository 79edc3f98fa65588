// The device settings flow of the main window: fill the settings window from
// the selected device, show it, and write what the user confirmed with one
// statement on the stops channel; a successful save asks for new states.
#include "fflotar.h"

#include "chrome.h"
#include "datetime.h"
#include "devicesettings.h"
#include "falarm.h"
#include "fnaprava.h"
#include "flatcheckbox.h"
#include "formwidgets.h"
#include "radiogroup.h"
#include "ruleedit.h"
#include "langhooks.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTimeEdit>

#include <exception>

namespace flotar {

std::function<bool(TFnaprava *)> TFflotar::DeviceDialogRunner;

namespace {

QString memoText(const QPlainTextEdit *memo)
{
    return DeviceMemoText(memo->toPlainText());
}

} // namespace

void TFflotar::setupDeviceSettings()
{
    connect(BtnSetDevice, &QAbstractButton::clicked, this, &TFflotar::BtnSpremeniiClick);
}

void TFflotar::EnableDeviceDialog()
{
    if (!Fnaprava)
        return;
    TFnaprava &w = *Fnaprava;
    w.lsms->clear();
    w.chklist->setEnabled(true);
    for (const auto &day : w.t)
        for (QTimeEdit *te : day)
            te->setEnabled(true);
    w.aod->setEnabled(true);
    w.ado->setEnabled(true);
    w.atel->setEnabled(true);
}

void TFflotar::BtnSpremeniiClick()
{
    if (!Fnaprava || !Cnaprave->Active() || Cnaprave->IsEmpty())
        return;
    TFnaprava &w = *Fnaprava;
    auto field = [this](const char *name) { return Cnaprave->FieldByName(QString::fromLatin1(name)); };
    auto text = [&field](const char *name) { return field(name)->AsString(); };

    // 1. The row's own fields.
    const QString id = text("idnaprava");
    w.Eidnaprava->setText(id);
    w.Eopis->setText(text("opis"));
    w.epst->setPlainText(text("posttype"));
    w.EComent->setPlainText(text("opomba"));
    const TField *serdat = field("serdat");
    w.eserdat->setDateTime(serdat->IsNull() ? fromDayCount(0) : serdat->AsDateTime());
    // Stored before their rules, a number shows as it is and a save names it.
    ShowStoredNumber(w.esercounter, field("sercounter")->AsInteger());
    ShowStoredNumber(w.Eserper, field("serper")->AsInteger());
    ShowStoredNumber(w.Eserdist, field("serdist")->AsInteger());
    ShowStoredNumber(w.Erepdays, field("repdays")->AsInteger());
    ShowStoredNumber(w.Erepdist, field("repdist")->AsInteger());
    w.Erepemail->setText(text("repemail"));
    w.EvehicleCounter->setValue(field("vehicleCounter")->AsInteger());
    const TField *firstMoveDate = field("FirstMoveDate");
    w.EfirstMoveDateTime->setText(firstMoveDate->IsNull() ? QString() : dateTimeToStr(firstMoveDate->AsDateTime()));
    w.Cfirstmove->setChecked(text("firstmove") != QLatin1String("0"));
    const QString stop = text("stopduration");
    w.Estopduration->setValue(stop.isEmpty() ? 5 : field("stopduration")->AsInteger());
    w.cswEvents->setChecked(text("swevents") == QLatin1String("1"));

    // 2, 3. The settings texts.
    const QString oldParams = text("params");
    const QString oldSmsParams = text("smsparams");
    EnableDeviceDialog();
    w.OpenedParams = oldParams;
    w.OpenedSmsParams = oldSmsParams;
    ApplyDeviceParams(DeviceParamLines(oldParams, oldSmsParams));
    w.ShowGeofenceShape();

    // 4, 5.
    w.setWindowTitle(lngConst(QStringLiteral("Fnaprava"), QStringLiteral("Caption"), QString(),
                              QStringLiteral("not defined"))
                     + QStringLiteral(" (") + id + QStringLiteral(")"));
    w.update();
    const bool confirmed = DeviceDialogRunner ? DeviceDialogRunner(&w) : w.exec() == QDialog::Accepted;
    if (!confirmed)
        return;

    // 6.2 Nothing the window would not have confirmed is sent (a runner
    // confirms without "potrdi"): a value its field cannot hold, a memo or
    // settings texts longer than the row keeps.
    const QString refused = w.SaveRefusal();
    if (!refused.isEmpty()) {
        showMessage(refused);
        return;
    }
    DeviceSettingsRow row;
    QString error;
    if (!BuildDeviceParamTexts(w.ControlParams(), oldParams, oldSmsParams, &row.params, &row.smsparams, &error)) {
        showMessage(error);
        return;
    }
    // 6.3, 6.4
    row.idnaprava = w.Eidnaprava->text();
    row.opis = w.Eopis->text();
    row.stopduration = w.Estopduration->value();
    row.posttype = memoText(w.epst);
    row.swevents = w.cswEvents->isChecked();
    row.firstmove = w.Cfirstmove->isChecked();
    row.firstMoveDate = FirstMoveDateText(row.firstmove, Now());
    row.opomba = memoText(w.EComent);
    // The picker's least date stands for a device without a service date.
    if (w.eserdat->dateTime() != w.eserdat->minimumDateTime())
        row.serdat = dateTimeToStr(w.eserdat->dateTime());
    row.sercounter = w.esercounter->text();
    row.serper = w.Eserper->text();
    row.serdist = w.Eserdist->text();
    row.repdays = w.Erepdays->text();
    row.repdist = w.Erepdist->text();
    row.repemail = w.Erepemail->text();
    QString sql;
    try {
        sql = DeviceSettingsStatement(row);
    } catch (const EFieldRefused &e) {
        showMessage(e.message());
        return;
    }

    // 6.5 The alarm rules are rebuilt from the new settings.
    if (fAlarm)
        fAlarm->FirstTick = true;

    // 6.6 On the stops channel, which takes one request at a time: a stops
    // request in progress is answered first.
    int result = 0;
    try {
        const remoting::ServiceCall call = PrepareCall(StopsLink);
        result = call.service().ExecSQL(call.accessCode, sql);
    } catch (const std::exception &e) {
        showMessage(QString::fromUtf8(e.what()));
        return;
    }
    // 6.7
    if (result == 0) {
        if (t1)
            t1->Start();
    } else {
        showMessage(QStringLiteral("Can not change settings for device : ") + QString::number(result));
    }
}

} // namespace flotar

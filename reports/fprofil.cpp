#include "fprofil.h"

namespace flotar {

TFprofil *Fprofil = nullptr;

TFprofil::TFprofil(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Fprofil"));
    setWindowTitle(QStringLiteral("aktivnost vozila"));
    cperiod = new TClientDataSet(QStringLiteral("cperiod"), this);
    cperiod->AddField(QStringLiteral("cas"), FieldType::String, 20);
    cperiod->AddField(QStringLiteral("konec"), FieldType::DateTime);
    cperiod->AddField(QStringLiteral("tip"), FieldType::Integer);
    cperiod->AddField(QStringLiteral("start"), FieldType::DateTime);
    cperiod->CreateDataSet();
}

} // namespace flotar

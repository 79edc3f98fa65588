#include "fset.h"

#include "fflotar.h"

#include <QCheckBox>

namespace flotar {

TFset *Fset = nullptr;

TFset::TFset(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Fset"));
    setWindowTitle(QStringLiteral("plasti"));
    custompostanki = new TClientDataSet(QStringLiteral("custompostanki"), this);
    custompostanki->AddField(QStringLiteral("gkx"), FieldType::Integer);
    custompostanki->AddField(QStringLiteral("gky"), FieldType::Integer);
    custompostanki->AddField(QStringLiteral("descr1"), FieldType::String, 500);
    custompostanki->AddField(QStringLiteral("descr2"), FieldType::String, 500);
    custompostanki->AddField(QStringLiteral("dist"), FieldType::Float);
    custompostanki->AddField(QStringLiteral("realdist"), FieldType::Float);
    custompostanki->CreateDataSet();
}

void TFset::hideEvent(QHideEvent *e)
{
    QWidget::hideEvent(e);
    if (Fflotar)
        Fflotar->Conline->setChecked(true);
}

} // namespace flotar

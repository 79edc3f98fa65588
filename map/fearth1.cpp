#include "fearth1.h"

#include "fflotar.h"
#include "formtag.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace flotar {

TFEarth1 *FEarth1 = nullptr;

TFEarth1::TFEarth1(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FEarth1"));
    setWindowTitle(QStringLiteral("karta"));
    SetTag(this, 0);
    czg = new TClientDataSet(QStringLiteral("czg"), this);
    pst = new TClientDataSet(QStringLiteral("pst"), this);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    bar->addStretch();
    btnscr = new QToolButton(this);
    btnscr->setObjectName(QStringLiteral("btnscr"));
    btnscr->setText(QStringLiteral("[ ]"));
    btnw = new QToolButton(this);
    btnw->setObjectName(QStringLiteral("btnw"));
    btnw->setText(QStringLiteral("_"));
    bar->addWidget(btnscr);
    bar->addWidget(btnw);
    lay->addLayout(bar);
    m_placeholder = new QLabel(QStringLiteral("karta"), this);
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setAutoFillBackground(true);
    m_placeholder->setStyleSheet(QStringLiteral("background:#dfe6ea;color:#7a8a94;"));
    lay->addWidget(m_placeholder, 1);

    tstanje = new QTimer(this);
    tstanje->setInterval(100);
    connect(tstanje, &QTimer::timeout, this, &TFEarth1::tstanjeTimer);
    googleTimer = new QTimer(this);
    googleTimer->setInterval(1);

    MapReady = true;
}

TFEarth1::~TFEarth1()
{
    if (FEarth1 == this)
        FEarth1 = nullptr;
}

void TFEarth1::setmap()
{
}

void TFEarth1::tstanjeTimer()
{
    tstanje->stop();
    if (Fflotar && Fflotar->MapFitPending) {
        Fflotar->MapFitPending = false;
        Fflotar->FitMapForm();
    }
    if (Fflotar) {
        const int n = Fflotar->Cnaprave->RecordCount();
        m_placeholder->setText(QStringLiteral("karta\n%1 naprav").arg(n));
    }
}

} // namespace flotar

#include "fzgodovina.h"

#include "chrome.h"
#include "formutils.h"
#include "datetime.h"
#include "langhooks.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace flotar {

TFzgodovina *Fzgodovina = nullptr;

namespace {

QTimeEdit *timePicker(const char *name, QWidget *parent)
{
    auto *t = MakeNamed<QTimeEdit>(name, parent);
    t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return t;
}

} // namespace

TFzgodovina::TFzgodovina(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Fzgodovina"));
    setWindowTitle(QStringLiteral("Zgodovina"));
    setModal(true);
    AdvShaper1 = new chrome::Shaper(this);
    AdvShaper1->setObjectName(QStringLiteral("AdvShaper1"));
    AdvShaper1->setHeaderHeight(34);
    AdvShaper1->setCornerRadius(8);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(12, 6, 12, 12);
    root->setSpacing(10);
    auto *head = new QHBoxLayout;
    Lcaption = MakeNamed<QLabel>("Lcaption", QString::fromUtf8("zgodovina: datum, čas, filter"), this);
    Lcaption->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    Lcaption->setAttribute(Qt::WA_TransparentForMouseEvents); // the strip drags the window
    BtnHide = MakeNamed<chrome::CloseButton>("BtnHide", this);
    head->addWidget(Lcaption, 1);
    head->addWidget(BtnHide);
    root->addLayout(head);
    root->addSpacing(6);

    auto *body = new QHBoxLayout;
    zdatum = MakeNamed<QCalendarWidget>("zdatum", this);
    zdatum->setGridVisible(false);
    zdatum->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    zdatum->setFirstDayOfWeek(Qt::Monday);
    zdatum->setSelectedDate(fromDayCount(nowDayCount()).date());
    body->addWidget(zdatum);

    auto *side = new QVBoxLayout;
    auto *time = MakeNamed<QGroupBox>("GroupBox1", QString::fromUtf8("Čas"), this);
    auto *timeLay = new QGridLayout(time);
    zuraod = timePicker("zuraod", time);
    zurado = timePicker("zurado", time);
    timeLay->addWidget(MakeNamed<QLabel>("Label1", QStringLiteral("Od:"), time), 0, 0);
    timeLay->addWidget(zuraod, 0, 1);
    timeLay->addWidget(MakeNamed<QLabel>("Label2", QStringLiteral("Do:"), time), 1, 0);
    timeLay->addWidget(zurado, 1, 1);
    side->addWidget(time);
    auto *quick = MakeNamed<QGroupBox>("GroupBox2", QStringLiteral("Hitri izbor"), this);
    auto *quickLay = new QVBoxLayout(quick);
    bod = MakeNamed<chrome::GlassButton>("bod", QString(), quick);
    bdo = MakeNamed<chrome::GlassButton>("bdo", QString(), quick);
    bod->setMinimumWidth(190);
    quickLay->addWidget(bod);
    quickLay->addWidget(bdo);
    side->addWidget(quick);
    cfilter = MakeNamed<QCheckBox>("cfilter", QStringLiteral("dodatni kriteriji prikaza"), this);
    side->addWidget(cfilter);
    side->addStretch();
    EzRgnBtn8 = MakeNamed<chrome::GlassButton>("EzRgnBtn8", QString::fromUtf8("prikaži"), this);
    side->addWidget(EzRgnBtn8);
    body->addLayout(side);
    root->addLayout(body);

    connect(bod, &QAbstractButton::clicked, this, &TFzgodovina::bodClick);
    connect(bdo, &QAbstractButton::clicked, this, &TFzgodovina::bdoClick);
    connect(EzRgnBtn8, &QAbstractButton::clicked, this, &TFzgodovina::EzRgnBtn8Click);
    connect(BtnHide, &QAbstractButton::clicked, this, &QDialog::reject);
    TranslateWindow(this, kHistoryDialogTexts);
}

void TFzgodovina::bodClick()
{
    zuraod->setTime(parseTime(QuickFrom));
    zurado->setTime(QTime(23, 59, 59));
}

void TFzgodovina::bdoClick()
{
    zuraod->setTime(QTime(0, 0));
    zurado->setTime(QTime(23, 59, 59));
}

void TFzgodovina::EzRgnBtn8Click()
{
    accept();
}

} // namespace flotar

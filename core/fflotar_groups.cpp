// The main window's side of the device groups: the group menu pfilters under
// the button pfilter, the choice of a group and the settings-page button of
// the group editor (ffilters.h).
#include "fflotar.h"

#include "devicegroups.h"
#include "fearth1.h"
#include "ffilters.h"
#include "formutils.h"
#include "picturebutton.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QTimer>

namespace flotar {

void TFflotar::buildGroupMenu()
{
    pfilters = MakeNamed<QMenu>("pfilters", this);
    QAction *none = pfilters->addAction(QStringLiteral("brez"));
    none->setObjectName(QStringLiteral("brez"));
    for (int slot = 1; slot <= kGroupMenuSlots; ++slot) {
        QAction *item = pfilters->addAction(QString());
        item->setObjectName(QStringLiteral("filter%1").arg(slot));
        item->setVisible(false);
    }
    const QList<QAction *> items = pfilters->actions();
    for (int i = 0; i < items.size(); ++i)
        connect(items[i], &QAction::triggered, this, [this, i] { klikfilter(i); });
}

QString TFflotar::noGroupCaption() const
{
    QString caption = pfilters->actions().constFirst()->text();
    const int mark = int(caption.indexOf(QLatin1Char('&')));
    if (mark >= 0)
        caption.remove(mark, 1);
    return caption;
}

void TFflotar::BtnFilterClick()
{
    if (!FFilters)
        return;
    FFilters->SetLines(SplitGroupText(Cusr->FieldByName(QStringLiteral("filters"))->AsString()));
    FFilters->show();
    FFilters->raise();
}

void TFflotar::pfilterClick()
{
    pfilters->popup(QCursor::pos());
}

void TFflotar::klikfilter(int item)
{
    const QList<QAction *> items = pfilters->actions();
    if (item < 0 || item >= items.size() || (item > 0 && !items[item]->isVisible()))
        return;
    // The item stands for the line it was made from, whatever the list holds now.
    const QString line = item == 0 ? QString() : items[item]->data().toString();
    pfilter->setText(item == 0 ? noGroupCaption() : GroupName(line));
    GroupChosen = item > 0;
    if (FFilters)
        FFilters->ApplyGroupLine(line);
    PageState.SelectionChanged = true;
    if (FEarth1)
        FEarth1->tstanje->start();
}

void TFflotar::lfilterClick()
{
    MapReady = true;
}

} // namespace flotar

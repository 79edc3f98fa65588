// The layer window's tab of the partner's points of interest.
#include "fset.h"

#include <QTabWidget>

namespace flotar {

void TFset::buildGlobalTab()
{
    TabGlobal = new QWidget(PageControl1);
    TabGlobal->setObjectName(QStringLiteral("TabGlobal"));
    PageControl1->addTab(TabGlobal, QStringLiteral("globalne točke"));
}

} // namespace flotar

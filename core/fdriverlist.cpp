#include "fdriverlist.h"

namespace flotar {

TfdriverList *fdriverList = nullptr;

TfdriverList::TfdriverList(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fdriverList"));
    setWindowTitle(QStringLiteral("seznam voznikov"));
}

} // namespace flotar

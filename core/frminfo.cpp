/*
 * Defines the global frmInfo pointer and a top-level window that only sets its name and title.
 */
#include "frminfo.h"

namespace flotar {

TfrmInfo *frmInfo = nullptr;

TfrmInfo::TfrmInfo(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmInfo"));
    setWindowTitle(QStringLiteral("Info"));
}

} // namespace flotar

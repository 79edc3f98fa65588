#include "falarm.h"

namespace flotar {

TfAlarm *fAlarm = nullptr;

TfAlarm::TfAlarm(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fAlarm"));
    setWindowTitle(QStringLiteral("Alarm"));
}

} // namespace flotar

#include "fsporocilo.h"

namespace flotar {

TFSporocilo *FSporocilo = nullptr;

TFSporocilo::TFSporocilo(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FSporocilo"));
    setWindowTitle(QStringLiteral("sporočilo"));
}

} // namespace flotar

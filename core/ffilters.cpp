#include "ffilters.h"

namespace flotar {

TFFilters *FFilters = nullptr;

TFFilters::TFFilters(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FFilters"));
    setWindowTitle(QStringLiteral("skupine za filtriranje"));
}

} // namespace flotar

#include "clientdataset.h"

namespace flotar {

bool TClientDataSet::LoadFromXml(const QByteArray &, QString *error)
{
    if (error) *error = QStringLiteral("XML datasets are not available yet");
    return false;
}
QByteArray TClientDataSet::SaveToXml() const { return {}; }

} // namespace flotar

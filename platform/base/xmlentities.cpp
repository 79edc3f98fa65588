#include "xmlentities.h"

#include <QXmlStreamReader>

namespace flotar {

QString refusedEntities(const QXmlStreamReader &xml)
{
    if (xml.tokenType() != QXmlStreamReader::DTD)
        return QString();
    // The reader lists general entities only; the text shows parameter ones too.
    if (xml.entityDeclarations().isEmpty() && !xml.text().contains(QLatin1String("<!ENTITY")))
        return QString();
    return QStringLiteral("the document declares entities (<!ENTITY ...>), which are not accepted");
}

} // namespace flotar

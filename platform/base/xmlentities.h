#pragma once
// Our XML files (report templates, dataset files) need no DTD. A declared
// entity is refused where the reader meets the DTD, before the first
// reference: a few kilobytes of nested or repeated references would otherwise
// expand into gigabytes.
#include <QString>

class QXmlStreamReader;

namespace flotar {

// The reader's current token: an error text when it is a DTD that declares
// entities, else an empty text.
QString refusedEntities(const QXmlStreamReader &xml);

} // namespace flotar

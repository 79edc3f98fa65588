#pragma once
// Report templates per language: for a template file name T the file
// code + "_" + T of the program folder is taken when it exists (the layout
// made for that language), else T itself. A code of the built-in language
// ("ControlCaption" once the texts were translated, "LNG0" before) has no
// such files, so it ends at T; an empty code goes there directly.
#include <QString>

namespace flotar {

// The path of the template name for the language lngCode; dir is the program
// folder, with or without its trailing separator.
QString templateFile(const QString &dir, const QString &lngCode, const QString &name);

} // namespace flotar

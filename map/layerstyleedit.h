#pragma once
// Editing a map layer's style from the layer window ("lastnosti") and the
// legend ("uredi"): the layer-properties dialog on the viewer's vector layer
// of that name, and the accepted style written to "layers/<name>.ini" (the
// previous file kept as ".bak"), where the local-layer drawing reads it.
#include <QString>

#include <functional>

class QWidget;

namespace flotar {

class GisLayerPropertiesDialog;
class GisViewer;

// Runs the dialog modally and answers its result (QDialog::Accepted...);
// unset, exec(). Tests accept the dialog in code here.
extern std::function<int(GisLayerPropertiesDialog &dialog)> LayerDialogRunner;

// True: accepted and written; false: cancelled, nothing written. Throws
// std::runtime_error with the reason when the name gives no style file, the
// viewer has no vector layer of that name, or the file cannot be written.
bool EditLayerStyle(GisViewer *viewer, const QString &layerName, QWidget *parent);

} // namespace flotar

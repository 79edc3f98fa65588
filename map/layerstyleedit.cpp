#include "layerstyleedit.h"

#include "gislayerdialog.h"
#include "gisviewer.h"
#include "layerfiles.h"

#include <stdexcept>

namespace flotar {

namespace {

// Remembers an OK: the dialog rejects it itself when the map drew the layer
// anew while it was open, and the edit then goes to the new layer.
class StyleDialog : public GisLayerPropertiesDialog
{
public:
    using GisLayerPropertiesDialog::GisLayerPropertiesDialog;
    void accept() override
    {
        if (!fieldsFit())
            return; // no OK: the dialog stays open
        okPressed = true;
        GisLayerPropertiesDialog::accept();
    }
    bool okPressed = false;
};

} // namespace

std::function<int(GisLayerPropertiesDialog &dialog)> LayerDialogRunner;

bool EditLayerStyle(GisViewer *viewer, const QString &layerName, QWidget *parent)
{
    QString reason;
    const QString file = LayerStyleFile(layerName, &reason);
    if (file.isEmpty())
        throw std::runtime_error(reason.toStdString());
    GisLayerVector *layer = viewer ? viewer->findVectorLayer(layerName) : nullptr;
    if (!layer && viewer && viewer->findLayer(layerName))
        throw std::runtime_error(QStringLiteral("plast \"%1\" nima točk in črt").arg(layerName).toStdString());
    if (!layer)
        throw std::runtime_error(QStringLiteral("plast \"%1\" ni na karti").arg(layerName).toStdString());
    const std::weak_ptr<const void> life = layer->lifeToken();
    StyleDialog dialog(layer, parent);
    const int result = LayerDialogRunner ? LayerDialogRunner(dialog) : dialog.exec();
    // Cancel writes nothing: rewriting the same style would also replace the
    // one backup of the style before.
    if (result != QDialog::Accepted && !dialog.okPressed)
        return false;
    GisLayerVector *now = layer;
    if (life.expired()) {
        now = viewer->findVectorLayer(layerName);
        if (!now)
            throw std::runtime_error(QStringLiteral("plast \"%1\" ni na karti").arg(layerName).toStdString());
        now->setStyle(dialog.editedStyle());
        now->setOpacity(dialog.editedOpacity());
    }
    QString error;
    if (!now->saveStyleFile(file, &error))
        throw std::runtime_error(error.toStdString());
    return true;
}

} // namespace flotar

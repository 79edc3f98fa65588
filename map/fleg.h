#pragma once
// The legend window "legenda": the map viewer's layers in a legend (reorder,
// switch on and off, open a layer's properties, select one) and "uredi",
// which edits the selected layer's style and saves it as "layers/<name>.ini"
// for the local-layer drawing. Created once at start-up (before the map
// window: the legend finds the map's viewer when first shown); main thread
// only.
#include <QWidget>

#include <functional>

namespace flotar {

namespace chrome {
class GlassButton;
}

class GisLegend;
class TToolStrip;

class TFleg : public QWidget
{
    Q_OBJECT
public:
    explicit TFleg(QWidget *parent = nullptr);

    // A plain message box (tests replace it).
    std::function<void(const QString &text)> ShowMessage;

    // "uredi": the selected layer's style through the layer-properties
    // dialog, saved to its style file, then the local layers drawn again.
    // Cancel changes nothing; an error is shown as "napaka: " + message.
    void BtnSaveClick();
    // Binds the legend to the map window's viewer (when there is one).
    void BindViewer();

    TToolStrip *TopStrip = nullptr;
    GisLegend *leg = nullptr;
    chrome::GlassButton *BtnSave = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};

extern TFleg *Fleg;

} // namespace flotar

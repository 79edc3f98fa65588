#pragma once
// Layer-properties dialog: marker, line, label and opacity of a vector
// layer. OK applies the edited style to the layer; Cancel leaves it alone.
// Each field carries its rule of the style file (gisstyle.h): OK with a value
// a field cannot hold keeps the dialog open, the field shown and told.
// A layer destroyed while the dialog is open is not touched: OK then closes
// the dialog as rejected.
#include "gisstyle.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;

namespace flotar {

class GisLayerVector;

class GisLayerPropertiesDialog : public QDialog
{
    Q_OBJECT
public:
    explicit GisLayerPropertiesDialog(GisLayerVector *layer, QWidget *parent = nullptr);

    // The style and opacity as the controls show them now.
    GisLayerStyle editedStyle() const;
    int editedOpacity() const;

    void accept() override;
    // Every field holds what its rule allows; else the first that does not
    // is shown and told, and false.
    bool fieldsFit();

private:
    QPushButton *colorButton(const QString &objectName, const QColor &initial);
    static QColor buttonColor(const QPushButton *b);

    GisLayerVector *m_layer;
    std::weak_ptr<const void> m_layerLife;
    GisLayerStyle m_style; // the layer's style when the dialog opened
    QPushButton *m_markerColor, *m_markerOutlineColor, *m_lineColor, *m_labelFontColor, *m_labelColor;
    QSpinBox *m_markerSize, *m_markerOutlineWidth, *m_lineWidth, *m_labelFontSize, *m_glyphCode;
    QComboBox *m_markerShape, *m_labelPosition, *m_labelField;
    QLineEdit *m_glyphFont;
    QDoubleSpinBox *m_rotation;
    QCheckBox *m_labelSolid;
    QLineEdit *m_labelFont;
    QSlider *m_opacity;
};

} // namespace flotar

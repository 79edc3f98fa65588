/*
 * Builds the layer-properties dialog for a vector layer and applies its edits. The constructor
 * copies the layer's style into m_style and seeds four tabs of controls from it. Colour buttons
 * keep their colour in a widget property, not in a member. On OK, accept() first checks every
 * rule-bound editor, then the layer's life token, and only then writes editedStyle() and
 * editedOpacity() back to the layer. editedStyle() starts from the copy taken at opening, so style
 * members with no control keep their values.
 */
#include "gislayerdialog.h"

#include "gislayervector.h"
#include "ruleedit.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtMath>

namespace flotar {

namespace {

// The colour lives only in the button's "gisColor" property, which buttonColor reads back. Text is
// black on light backgrounds (lightness above 128) and white on dark ones. An invalid colour shows
// "none" with the default look.
void showColor(QPushButton *b, const QColor &c)
{
    b->setProperty("gisColor", c);
    b->setText(c.isValid() ? c.name() : GisLayerPropertiesDialog::tr("none"));
    b->setStyleSheet(c.isValid() ? QStringLiteral("background-color: %1; color: %2")
                                       .arg(c.name(), c.lightness() > 128 ? QStringLiteral("black") : QStringLiteral("white"))
                                 : QString());
}

// Spin box for a size in twips. The upper bound of 14400 twips is 10 inches, which is 960 pixels
// at 15 twips a pixel.
QSpinBox *twipsBox(const QString &objectName, int value)
{
    auto *s = new QSpinBox;
    s->setObjectName(objectName);
    s->setRange(0, 14400);
    s->setSuffix(GisLayerPropertiesDialog::tr(" twips"));
    s->setValue(value);
    return s;
}

} // namespace

GisLayerPropertiesDialog::GisLayerPropertiesDialog(GisLayerVector *layer, QWidget *parent)
    : QDialog(parent), m_layer(layer), m_layerLife(layer->lifeToken()), m_style(layer->style())
{
    setWindowTitle(tr("Layer properties: %1").arg(layer->name()));
    const GisLayerStyle &s = layer->style();
    auto *tabs = new QTabWidget;

    // Marker
    auto *marker = new QWidget;
    auto *mf = new QFormLayout(marker);
    m_markerShape = new QComboBox;
    m_markerShape->setObjectName("markerShape");
    m_markerShape->addItems({tr("Circle"), tr("Square"), tr("Font glyph")});
    // The combo items follow the order of GisMarkerShape, because the index is converted to and
    // from the enum directly.
    m_markerShape->setCurrentIndex(int(s.marker.symbol.shape));
    // Arial and code 60 only seed the glyph controls when the style has no glyph; editedStyle uses
    // them only if Glyph is chosen.
    m_glyphFont = new QLineEdit(s.marker.symbol.font.isEmpty() ? QStringLiteral("Arial") : s.marker.symbol.font);
    m_glyphFont->setObjectName("glyphFont");
    m_glyphCode = new QSpinBox;
    m_glyphCode->setObjectName("glyphCode");
    m_glyphCode->setRange(1, 0xFFFF);
    m_glyphCode->setValue(s.marker.symbol.code > 0 ? s.marker.symbol.code : 60);
    m_markerColor = colorButton("markerColor", s.marker.color);
    m_markerOutlineColor = colorButton("markerOutlineColor", s.marker.outlineColor);
    m_markerOutlineWidth = twipsBox("markerOutlineWidth", s.marker.outlineWidth);
    m_markerSize = twipsBox("markerSize", s.marker.size);
    m_rotation = new QDoubleSpinBox;
    m_rotation->setObjectName("markerRotation");
    m_rotation->setRange(-360, 360);
    m_rotation->setDecimals(4);
    m_rotation->setSuffix(QStringLiteral("°"));
    // The style holds rotation in radians; the control shows degrees, and editedStyle converts
    // them back.
    m_rotation->setValue(qRadiansToDegrees(s.marker.rotation));
    mf->addRow(tr("Symbol"), m_markerShape);
    mf->addRow(tr("Glyph font"), m_glyphFont);
    mf->addRow(tr("Glyph character code"), m_glyphCode);
    mf->addRow(tr("Colour"), m_markerColor);
    mf->addRow(tr("Outline colour"), m_markerOutlineColor);
    mf->addRow(tr("Outline width"), m_markerOutlineWidth);
    mf->addRow(tr("Size"), m_markerSize);
    mf->addRow(tr("Rotation"), m_rotation);
    auto glyphEnabled = [this] {
        const bool g = m_markerShape->currentIndex() == int(GisMarkerShape::Glyph);
        m_glyphFont->setEnabled(g);
        m_glyphCode->setEnabled(g);
    };
    connect(m_markerShape, qOverload<int>(&QComboBox::currentIndexChanged), this, glyphEnabled);
    // Called once so the glyph controls start enabled or disabled to match the initial shape,
    // before any index change fires.
    glyphEnabled();
    tabs->addTab(marker, tr("Marker"));

    // Line
    auto *line = new QWidget;
    auto *lf = new QFormLayout(line);
    m_lineColor = colorButton("lineColor", s.line.color);
    m_lineWidth = twipsBox("lineWidth", s.line.width);
    lf->addRow(tr("Colour"), m_lineColor);
    lf->addRow(tr("Width"), m_lineWidth);
    tabs->addTab(line, tr("Line"));

    // Label
    auto *label = new QWidget;
    auto *bf = new QFormLayout(label);
    m_labelField = new QComboBox;
    m_labelField->setObjectName("labelField");
    // Row 0 stands for no label and holds empty data, so every field sits one row below its field
    // index. An unknown or empty field name (negative index) selects row 0.
    m_labelField->addItem(tr("(none)"), QString());
    for (int i = 0; i < layer->fieldCount(); ++i)
        m_labelField->addItem(layer->field(i).name, layer->field(i).name);
    const int fi = layer->fieldIndex(s.label.field);
    m_labelField->setCurrentIndex(fi >= 0 ? fi + 1 : 0);
    m_labelFont = new QLineEdit(s.label.fontName);
    m_labelFont->setObjectName("labelFont");
    m_labelFontSize = twipsBox("labelFontSize", s.label.fontSize);
    m_labelFontColor = colorButton("labelFontColor", s.label.fontColor);
    m_labelColor = colorButton("labelColor", s.label.color);
    m_labelSolid = new QCheckBox(tr("Fill the background"));
    m_labelSolid->setObjectName("labelSolid");
    m_labelSolid->setChecked(s.label.solid);
    m_labelPosition = new QComboBox;
    m_labelPosition->setObjectName("labelPosition");
    // Nine positions in row-major order of a 3x3 grid, matching GisLabelPosition, which
    // editedStyle casts from the index.
    m_labelPosition->addItems({tr("Up left"), tr("Up centre"), tr("Up right"), tr("Middle left"), tr("Middle centre"),
                               tr("Middle right"), tr("Down left"), tr("Down centre"), tr("Down right")});
    m_labelPosition->setCurrentIndex(int(s.label.position));
    bf->addRow(tr("Field"), m_labelField);
    bf->addRow(tr("Font"), m_labelFont);
    bf->addRow(tr("Font size"), m_labelFontSize);
    bf->addRow(tr("Font colour"), m_labelFontColor);
    bf->addRow(tr("Background colour"), m_labelColor);
    bf->addRow(QString(), m_labelSolid);
    bf->addRow(tr("Position"), m_labelPosition);
    tabs->addTab(label, tr("Label"));

    // Opacity
    auto *general = new QWidget;
    auto *gf = new QFormLayout(general);
    m_opacity = new QSlider(Qt::Horizontal);
    m_opacity->setObjectName("opacity");
    m_opacity->setRange(0, 100);
    m_opacity->setValue(layer->opacity());
    auto *opacityText = new QLabel;
    auto showOpacity = [opacityText](int v) { opacityText->setText(QStringLiteral("%1 %").arg(v)); };
    connect(m_opacity, &QSlider::valueChanged, this, showOpacity);
    // Sets the text once here, since valueChanged fires only on later moves.
    showOpacity(m_opacity->value());
    auto *row = new QHBoxLayout;
    row->addWidget(m_opacity);
    row->addWidget(opacityText);
    gf->addRow(tr("Opacity"), row);
    tabs->addTab(general, tr("Transparency"));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *v = new QVBoxLayout(this);
    v->addWidget(tabs);
    v->addWidget(buttons);

    using namespace stylerules;
    // Pairs each typed editor with its rule from stylerules and binds it. Colour buttons, combo
    // boxes, the check box and the slider are left unbound.
    const std::pair<QWidget *, const FieldRule &> bound[] = {
        {m_glyphFont, GlyphFont()},        {m_glyphCode, GlyphCode()},   {m_markerOutlineWidth, OutlineWidth()},
        {m_markerSize, MarkerSize()},      {m_rotation, Rotation()},     {m_lineWidth, LineWidth()},
        {m_labelFont, LabelFont()},        {m_labelFontSize, LabelFontSize()},
    };
    for (const auto &[editor, rule] : bound)
        BindRule(editor, rule);
}

bool GisLayerPropertiesDialog::fieldsFit()
{
    // c.editor is null when every checked editor fits; otherwise it is the first editor that does
    // not, and its message goes to TellRefusal.
    const EditorCheck c = CheckEditors(this);
    TellRefusal(c.editor, c.message);
    return !c.editor;
}

QPushButton *GisLayerPropertiesDialog::colorButton(const QString &objectName, const QColor &initial)
{
    auto *b = new QPushButton;
    b->setObjectName(objectName);
    showColor(b, initial);
    // Cancelling QColorDialog returns an invalid colour, so in that case the button keeps its
    // current colour.
    connect(b, &QPushButton::clicked, this, [this, b] {
        const QColor c = QColorDialog::getColor(buttonColor(b), this);
        if (c.isValid())
            showColor(b, c);
    });
    return b;
}

QColor GisLayerPropertiesDialog::buttonColor(const QPushButton *b)
{
    return b->property("gisColor").value<QColor>();
}

GisLayerStyle GisLayerPropertiesDialog::editedStyle() const
{
    // Starts from the style copied at opening, so members with no control here keep that value and
    // ignore any later change to the layer.
    GisLayerStyle s = m_style;
    switch (GisMarkerShape(m_markerShape->currentIndex())) {
    case GisMarkerShape::Circle: s.marker.symbol = GisMarkerSymbol::circle(); break;
    case GisMarkerShape::Square: s.marker.symbol = GisMarkerSymbol::square(); break;
    case GisMarkerShape::Glyph:
        // Only the glyph symbol takes the font and code; Circle and Square discard whatever the
        // glyph controls hold.
        s.marker.symbol = GisMarkerSymbol::glyph(m_glyphFont->text().trimmed(), m_glyphCode->value());
        break;
    }
    s.marker.color = buttonColor(m_markerColor);
    s.marker.outlineColor = buttonColor(m_markerOutlineColor);
    s.marker.outlineWidth = m_markerOutlineWidth->value();
    s.marker.size = m_markerSize->value();
    s.marker.rotation = qDegreesToRadians(m_rotation->value());
    s.line.color = buttonColor(m_lineColor);
    s.line.width = m_lineWidth->value();
    s.label.field = m_labelField->currentData().toString();
    // A blank font field keeps the previous font name instead of storing an empty one. The glyph
    // font, by contrast, is stored even when blank.
    if (!m_labelFont->text().trimmed().isEmpty())
        s.label.fontName = m_labelFont->text().trimmed();
    s.label.fontSize = m_labelFontSize->value();
    s.label.fontColor = buttonColor(m_labelFontColor);
    s.label.color = buttonColor(m_labelColor);
    s.label.solid = m_labelSolid->isChecked();
    s.label.position = GisLabelPosition(m_labelPosition->currentIndex());
    return s;
}

int GisLayerPropertiesDialog::editedOpacity() const
{
    return m_opacity->value();
}

// Order matters here. Rule checks run first, so a refused value keeps the dialog open. The life
// token is checked before m_layer is dereferenced, because that pointer dangles once the layer is
// gone.
void GisLayerPropertiesDialog::accept()
{
    if (!fieldsFit())
        return; // open, with what was typed
    if (m_layerLife.expired()) {
        QDialog::reject();
        return;
    }
    // Style is written before opacity, each through the layer's own setter.
    m_layer->setStyle(editedStyle());
    m_layer->setOpacity(editedOpacity());
    QDialog::accept();
}

} // namespace flotar

/*
 * Builds the legend window: a tool strip on top, a GisLegend filling the left side and the "uredi"
 * button on the right. The legend is bound to the map window's viewer each time the window is
 * shown and before each edit. "uredi" edits the selected layer's style and, when that edit
 * succeeds, has the map draw its local layers again.
 */
#include "fleg.h"

#include "appdir.h"
#include "chrome.h"
#include "fearth1.h"
#include "fflotar.h"
#include "formutils.h"
#include "gislegend.h"
#include "gisviewer.h"
#include "layerstyleedit.h"
#include "toolstrip.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QScreen>
#include <QVBoxLayout>

#include <exception>

namespace flotar {

TFleg *Fleg = nullptr;

TFleg::TFleg(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Fleg"));
    setWindowTitle(QStringLiteral("legenda"));
    resize(300, 380);
    // At the screen's right edge, beside the layer window in its middle.
    if (QScreen *s = screen())
        move(s->availableGeometry().right() - width() - 20, s->availableGeometry().top() + 120);
    // Messages go to TFflotar::MessageHook when one is set, and otherwise to a message box over
    // this window.
    ShowMessage = [this](const QString &text) {
        if (TFflotar::MessageHook)
            TFflotar::MessageHook(text);
        else
            QMessageBox::information(this, QStringLiteral("Flotar"), text);
    };

    TopStrip = new TToolStrip(QStringLiteral("legenda"), this);
    connect(TopStrip, &TToolStrip::hideClicked, this, &QWidget::hide);
    TopStrip->setMarksDeactivation(true);
    auto *root = new QHBoxLayout(this);
    // The top margin leaves room for TopStrip, which sits outside the layout; resizeEvent
    // stretches it across the width by hand.
    root->setContentsMargins(0, TToolStrip::kHeight, 6, 6);
    leg = new GisLegend(this);
    leg->setObjectName(QStringLiteral("leg"));
    leg->setFont(QFont(QStringLiteral("Arial"), 9));
    leg->setSpacing(3);
    leg->setIconSize(QSize(24, 16));
    root->addWidget(leg, 1);
    auto *side = new QVBoxLayout;
    BtnSave = new chrome::GlassButton(QStringLiteral("uredi"), this);
    BtnSave->setObjectName(QStringLiteral("BtnSave"));
    side->addWidget(BtnSave);
    side->addStretch();
    root->addLayout(side);
    connect(BtnSave, &QAbstractButton::clicked, this, &TFleg::BtnSaveClick);

    TopStrip->loadLogo(appPath(QStringLiteral("logo2.bmp")));
    HideCaptionBar(this);
}

void TFleg::BindViewer()
{
    GisViewer *viewer = FEarth1 ? FEarth1->gis : nullptr;
    // setViewer runs only when the viewer differs. With no map window, the legend is bound to a
    // null viewer.
    if (leg->viewer() != viewer)
        leg->setViewer(viewer);
}

void TFleg::BtnSaveClick()
{
    BindViewer();
    GisLayer *layer = leg->selectedLayer();
    // Without a selected layer nothing is edited, and the user is asked to pick one first.
    if (!layer) {
        ShowMessage(QStringLiteral("First select layer on the list ..."));
        return;
    }
    try {
        // The local layers are drawn again only when EditLayerStyle returns true and a map window
        // exists. A false result changes nothing.
        if (EditLayerStyle(leg->viewer(), layer->name(), leg) && FEarth1)
            FEarth1->DrawLocalLayers();
    } catch (const std::exception &e) {
        // A failed save must not look like a saved style.
        ShowMessage(QStringLiteral("napaka: ") + QString::fromUtf8(e.what()));
    }
}

void TFleg::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    BindViewer();
}

void TFleg::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    TopStrip->setGeometry(0, 0, width(), TToolStrip::kHeight);
}

} // namespace flotar

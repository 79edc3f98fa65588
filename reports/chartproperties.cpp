/*
 * Builds a dialog with one row per chart pane, four in all, each holding a spin box for the pane's
 * height and a check box for its legend, both filled from the given settings. Every height box is
 * bound to the shared PaneHeightRule. accept asks CheckEditors whether an editor breaks its rule;
 * if one does, it shows the message and leaves the dialog open. settings() reads the widgets back
 * into a fresh ChartPaneSettings, so the caller reads it once the dialog has been accepted.
 */
#include "chartproperties.h"

#include "fflotar.h"
#include "ruleedit.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QSpinBox>
#include <QVBoxLayout>

namespace flotar {

const FieldRule &PaneHeightRule()
{
    // A function-local static, so the rule is built once on first use and every caller shares the
    // same object; any height below 1 or above 100 breaks it.
    static const FieldRule rule = FieldRule::integer("rulePaneHeight", QStringLiteral("višina [%]"), 1, 100);
    return rule;
}

TChartPropertiesDialog::TChartPropertiesDialog(const ChartPaneSettings &settings, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ChartProperties"));
    setWindowTitle(QStringLiteral("lastnosti"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("višina [%]"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("legenda"), this), 0, 2);
    // Pane order: index i here is the same i as in settings.heights and settings.legends, and it
    // lands in grid row i + 1 because row 0 holds the column headings.
    static const char *const names[4] = {"graf 1", "digitalni vhodi in izhodi", "graf 3", "analogni vhod 2"};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(QString::fromUtf8(names[i]), this), i + 1, 0);
        heights[size_t(i)] = new QSpinBox(this);
        heights[size_t(i)]->setObjectName(QStringLiteral("height%1").arg(i));
        // Each height box is bound to the same rule, which accept later checks through
        // CheckEditors.
        BindRule(heights[size_t(i)], PaneHeightRule());
        heights[size_t(i)]->setValue(settings.heights[size_t(i)]);
        grid->addWidget(heights[size_t(i)], i + 1, 1);
        legends[size_t(i)] = new QCheckBox(this);
        legends[size_t(i)]->setObjectName(QStringLiteral("legend%1").arg(i));
        legends[size_t(i)]->setChecked(settings.legends[size_t(i)]);
        grid->addWidget(legends[size_t(i)], i + 1, 2);
    }
    layout->addLayout(grid);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void TChartPropertiesDialog::accept()
{
    // A set editor means at least one editor was refused; message holds the text to show for it.
    const EditorCheck refused = CheckEditors(this);
    if (refused.editor) {
        // When the hook is set, it takes the message and no box is shown.
        if (TFflotar::MessageHook)
            TFflotar::MessageHook(refused.message);
        else
            QMessageBox::information(this, windowTitle(), refused.message);
        // Returning here without QDialog::accept keeps the dialog open, so the user can correct
        // the height.
        return;
    }
    QDialog::accept();
}

ChartPaneSettings TChartPropertiesDialog::settings() const
{
    // Every field is overwritten from the widgets below, so the zeroed defaults never reach the
    // caller.
    ChartPaneSettings s;
    for (size_t i = 0; i < 4; ++i) {
        s.heights[i] = heights[i]->value();
        s.legends[i] = legends[i]->isChecked();
    }
    return s;
}

} // namespace flotar

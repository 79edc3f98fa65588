#pragma once
// "lastnosti" of the history chart: the height of each pane (percent of the
// chart's height) and whether it shows its legend. The dialog edits a copy;
// the caller applies it after OK.
#include "fieldrule.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QSpinBox;

namespace flotar {

struct ChartPaneSettings
{
    std::array<int, 4> heights{};
    std::array<bool, 4> legends{};
};

// A pane's height: 1 to 100 percent of the chart's height.
const FieldRule &PaneHeightRule();

class TChartPropertiesDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TChartPropertiesDialog(const ChartPaneSettings &settings, QWidget *parent = nullptr);
    ChartPaneSettings settings() const;
    // OK: only with every height held by its rule; else the height is shown
    // and named, and the dialog stays.
    void accept() override;

    std::array<QSpinBox *, 4> heights{};
    std::array<QCheckBox *, 4> legends{};
};

} // namespace flotar

#pragma once
// "lastnosti" of the history chart: the height of each pane (percent of the
// chart's height) and whether it shows its legend. The dialog edits a copy;
// the caller applies it after OK.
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

class TChartPropertiesDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TChartPropertiesDialog(const ChartPaneSettings &settings, QWidget *parent = nullptr);
    ChartPaneSettings settings() const;

    std::array<QSpinBox *, 4> heights{};
    std::array<QCheckBox *, 4> legends{};
};

} // namespace flotar

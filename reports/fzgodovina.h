#pragma once
// History period dialog.
// Created at start-up by the main block; its behaviour comes with its own work.
#include <QString>
#include <QWidget>

class QCheckBox;

namespace flotar {

class TFzgodovina : public QWidget
{
    Q_OBJECT
public:
    explicit TFzgodovina(QWidget *parent = nullptr);

    // "dodatni kriteriji prikaza": extra conditions on; the map then draws every fix.
    QCheckBox *cfilter = nullptr;
    // The extra condition on the history rows (empty, or " and ..." in the
    // dataset filter syntax); the map appends it to its time filter.
    QString ExtraCondition;
};

extern TFzgodovina *Fzgodovina;

} // namespace flotar

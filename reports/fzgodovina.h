#pragma once
// History period dialog.
// Created at start-up by the main block; its behaviour comes with its own work.
#include <QWidget>

namespace flotar {

class TFzgodovina : public QWidget
{
    Q_OBJECT
public:
    explicit TFzgodovina(QWidget *parent = nullptr);
};

extern TFzgodovina *Fzgodovina;

} // namespace flotar

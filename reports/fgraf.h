#pragma once
// Record-detail window of the charts.
// Created at start-up by the main block; its behaviour comes with its own work.
#include <QWidget>

namespace flotar {

class TFgraf : public QWidget
{
    Q_OBJECT
public:
    explicit TFgraf(QWidget *parent = nullptr);
};

extern TFgraf *Fgraf;

} // namespace flotar

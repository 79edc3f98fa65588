#pragma once
// History charts window.
// Created at start-up by the main block; its behaviour comes with its own work.
#include <QWidget>

namespace flotar {

class TFchart : public QWidget
{
    Q_OBJECT
public:
    explicit TFchart(QWidget *parent = nullptr);
};

extern TFchart *Fchart;

} // namespace flotar

#pragma once
// Speed gauge.
// Created at start-up by the main block; its behaviour comes with its own work.
#include <QWidget>

namespace flotar {

class TFstevec : public QWidget
{
    Q_OBJECT
public:
    explicit TFstevec(QWidget *parent = nullptr);
};

extern TFstevec *Fstevec;

} // namespace flotar

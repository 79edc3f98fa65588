#pragma once
// Password window.
// Created at start-up by the main block; its behaviour comes with its own work.
#include <QWidget>

namespace flotar {

class TFgeslo : public QWidget
{
    Q_OBJECT
public:
    explicit TFgeslo(QWidget *parent = nullptr);
};

extern TFgeslo *Fgeslo;

} // namespace flotar

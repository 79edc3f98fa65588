#pragma once
// Legend window of the map viewer's layers.
// Created at start-up by the main block; its behaviour comes with its own work.
#include <QWidget>

namespace flotar {

class TFleg : public QWidget
{
    Q_OBJECT
public:
    explicit TFleg(QWidget *parent = nullptr);
};

extern TFleg *Fleg;

} // namespace flotar

#pragma once
// Device settings window.
// Created at start-up by the main block; its behaviour comes with its own work.
#include <QWidget>

namespace flotar {

class TFnaprava : public QWidget
{
    Q_OBJECT
public:
    explicit TFnaprava(QWidget *parent = nullptr);
};

extern TFnaprava *Fnaprava;

} // namespace flotar

#pragma once
// Point import window: adds points to a local layer.
// Created at start-up by the main block; its behaviour comes with its own work.
#include <QWidget>

namespace flotar {

class Tfuvoz : public QWidget
{
    Q_OBJECT
public:
    explicit Tfuvoz(QWidget *parent = nullptr);
};

extern Tfuvoz *fuvoz;

} // namespace flotar

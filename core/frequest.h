#pragma once
// An empty window that nothing uses.
// Created at start-up by the main block; its behaviour comes with its own work.
#include <QWidget>

namespace flotar {

class TFrequest : public QWidget
{
    Q_OBJECT
public:
    explicit TFrequest(QWidget *parent = nullptr);
};

extern TFrequest *Frequest;

} // namespace flotar

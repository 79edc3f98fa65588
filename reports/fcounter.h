#pragma once
// Fleet book: odometer readings, fuel fills and consumption.
// Created at start-up by the main block; its behaviour comes with its own work.
#include <QWidget>

namespace flotar {

class TfCounter : public QWidget
{
    Q_OBJECT
public:
    explicit TfCounter(QWidget *parent = nullptr);
};

extern TfCounter *fCounter;

} // namespace flotar

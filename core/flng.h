#pragma once
// Language editor over the main window's language table.
// Created at start-up by the main block; its behaviour comes with its own work.
#include <QWidget>

namespace flotar {

class TFlng : public QWidget
{
    Q_OBJECT
public:
    explicit TFlng(QWidget *parent = nullptr);
};

extern TFlng *Flng;

} // namespace flotar

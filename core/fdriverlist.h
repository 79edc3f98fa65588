#pragma once
// Driver list window: edits the main window's driver list.
// Created at start-up by the main block; its behaviour comes with its own work.
#include <QWidget>

namespace flotar {

class TfdriverList : public QWidget
{
    Q_OBJECT
public:
    explicit TfdriverList(QWidget *parent = nullptr);
};

extern TfdriverList *fdriverList;

} // namespace flotar

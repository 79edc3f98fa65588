#pragma once
// New-message window.
// Created at start-up by the main block; its behaviour comes with its own work.
#include <QWidget>

namespace flotar {

class TFSporocilo : public QWidget
{
    Q_OBJECT
public:
    explicit TFSporocilo(QWidget *parent = nullptr);
};

extern TFSporocilo *FSporocilo;

} // namespace flotar

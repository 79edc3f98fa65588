#pragma once
// Place search window: finds a place through the map page's geocoder.
// Created at start-up by the main block; its behaviour comes with its own work.
#include <QWidget>

namespace flotar {

class TFsearch : public QWidget
{
    Q_OBJECT
public:
    explicit TFsearch(QWidget *parent = nullptr);
};

extern TFsearch *Fsearch;

} // namespace flotar

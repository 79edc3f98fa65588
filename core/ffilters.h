#pragma once
// Device group editor.
// Created at start-up by the main block; its behaviour comes with its own work.
#include <QWidget>

namespace flotar {

class TFFilters : public QWidget
{
    Q_OBJECT
public:
    explicit TFFilters(QWidget *parent = nullptr);
};

extern TFFilters *FFilters;

} // namespace flotar

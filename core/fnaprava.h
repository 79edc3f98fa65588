#pragma once
// Device settings window.
// Created at start-up by the main block; its behaviour comes with its own work.
#include "deviceparams.h"

#include <QWidget>

namespace flotar {

class TFnaprava : public QWidget
{
    Q_OBJECT
public:
    explicit TFnaprava(QWidget *parent = nullptr);

    // The selected device's settings texts as last parsed; the controls
    // show it and the charts read their analog inputs from it.
    DeviceParams Params;
};

extern TFnaprava *Fnaprava;

} // namespace flotar

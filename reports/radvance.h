#pragma once
// Special reports window.
// Created at start-up by the main block; its behaviour comes with its own work.
#include <QWidget>
#include "bmdthread.h"

namespace flotar {

class Tradvance : public QWidget
{
    Q_OBJECT
public:
    explicit Tradvance(QWidget *parent = nullptr);
    // Workers of the analysis tabs: t1 efficiency, t2 digital inputs, t3 the queries.
    TBMDThread *t1 = nullptr;
    TBMDThread *t2 = nullptr;
    TBMDThread *t3 = nullptr;
};

extern Tradvance *radvance;

} // namespace flotar

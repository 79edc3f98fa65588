#pragma once
// Alarm window and alarm list.
// Created at start-up by the main block; its behaviour comes with its own work.
#include <QWidget>

namespace flotar {

class TfAlarm : public QWidget
{
    Q_OBJECT
public:
    explicit TfAlarm(QWidget *parent = nullptr);
};

extern TfAlarm *fAlarm;

} // namespace flotar

#pragma once
// Information window.
// Created at start-up by the main block; its behaviour comes with its own work.
#include <QWidget>

namespace flotar {

class TfrmInfo : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmInfo(QWidget *parent = nullptr);
};

extern TfrmInfo *frmInfo;

} // namespace flotar

#pragma once
// An empty window created at start-up and never shown.
#include <QWidget>

class QFrame;

namespace flotar {

class TFnew : public QWidget
{
    Q_OBJECT
public:
    explicit TFnew(QWidget *parent = nullptr);
    QFrame *Pnew = nullptr;
};

extern TFnew *Fnew;

} // namespace flotar

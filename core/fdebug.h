#pragma once
// The debug window: created hidden at start-up, never shown (the debug log
// itself is debuglog.h).
#include <QWidget>

class QLabel;

namespace flotar {

class Tfdebug : public QWidget
{
    Q_OBJECT
public:
    explicit Tfdebug(QWidget *parent = nullptr);
    QLabel *Label1 = nullptr;
};

extern Tfdebug *fdebug;

} // namespace flotar

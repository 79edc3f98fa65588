/*
 * Builds a top-level window (Qt::Window, even with a parent) whose only content is the Pnew frame.
 */
#include "fnew.h"

#include <QFrame>
#include <QVBoxLayout>

namespace flotar {

TFnew *Fnew = nullptr;

TFnew::TFnew(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Fnew"));
    setWindowTitle(QStringLiteral("Fnew"));
    auto *lay = new QVBoxLayout(this);
    // Zero margins let Pnew cover the whole window.
    lay->setContentsMargins(0, 0, 0, 0);
    Pnew = new QFrame(this);
    Pnew->setObjectName(QStringLiteral("Pnew"));
    lay->addWidget(Pnew);
}

} // namespace flotar

#pragma once
// Clipboards a paste must take without a crash and without inserting
// anything: nothing on it, data without text (a picture, a format nothing
// here knows), and data its owner replaces while it is read. The last is
// deleted by its first request, which answers nothing: a reader that asks it
// twice or holds it across the request touches freed memory (the sanitizer
// build says where).
#include <QClipboard>
#include <QCoreApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QWidget>

namespace clipboards {

class VanishingData : public QMimeData
{
public:
    QStringList formats() const override { return {QStringLiteral("text/plain")}; }
    bool hasFormat(const QString &format) const override { return formats().contains(format); }

protected:
    QVariant retrieveData(const QString &, QMetaType) const override
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("zamenjano")); // deletes this
        return {};
    }
};

struct Hostile
{
    const char *name;
    QMimeData *(*make)(); // nullptr: an empty clipboard
};

inline const Hostile kHostile[] = {
    {"empty", [] { return static_cast<QMimeData *>(nullptr); }},
    {"a picture only", [] {
         auto *d = new QMimeData;
         QImage picture(4, 4, QImage::Format_RGB32);
         picture.fill(Qt::red);
         d->setImageData(picture);
         return d;
     }},
    {"an unknown format", [] {
         auto *d = new QMimeData;
         d->setData(QStringLiteral("application/x-neznano"), "46.05;14.5");
         return d;
     }},
    {"replaced while read", [] { return static_cast<QMimeData *>(new VanishingData); }},
};

// Puts the case's data on the clipboard (which owns it) and returns it.
inline QMimeData *put(const Hostile &h, QClipboard::Mode mode = QClipboard::Clipboard)
{
    QMimeData *data = h.make();
    if (data)
        QGuiApplication::clipboard()->setMimeData(data, mode);
    else
        QGuiApplication::clipboard()->clear(mode);
    return data;
}

// A drag of data entering target and dropped in its middle, as the
// application delivers one (a drop goes where the entry was taken); whether
// the drop was taken.
inline bool dragAndDrop(QWidget *target, const QMimeData *data, Qt::DropActions actions = Qt::CopyAction)
{
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, actions, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), actions, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

} // namespace clipboards

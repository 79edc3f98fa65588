/*
 * Finds a window's controls of a given class by walking its object tree, maps each named control
 * to its texts and their keys, and then either writes the texts a caller's look-up returns or
 * reads them out for the harvest. The walk stops at nested program windows and at Qt's own
 * top-level popups, but it descends into menus. The setters of labels and buttons placed by hand
 * also widen the control through fitText and push their right-hand neighbours along. A translation
 * that changed any text ends with a LngTextsChanged event to the window.
 */
#include "lngtranslate.h"

#include "datasetmodel.h"
#include "langhooks.h"
#include "picturebutton.h"
#include "radiogroup.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>

#include <algorithm>
#include <climits>

namespace flotar {

namespace {

const QString kItems = QStringLiteral("Items");

void collect(QObject *parent, const QByteArray &className, QList<QObject *> &out)
{
    // A skipped widget's whole subtree is skipped too, because the recursion below is never
    // reached for it.
    for (QObject *child : parent->children()) {
        if (auto *w = qobject_cast<QWidget *>(child)) {
            // Another program window, or a window of Qt's own (a date
            // picker's calendar); menus are windows too, but the window's.
            if (IsProgramWindow(w) || (w->isWindow() && !qobject_cast<QMenu *>(w)))
                continue;
        }
        // inherits also matches derived classes, and a matching control still has its children
        // searched.
        if (child->inherits(className.constData()))
            out << child;
        collect(child, className, out);
    }
}

bool managedBy(const QLayout *layout, const QWidget *w)
{
    // Nested layouts are searched too, so a control inside a sub-layout counts as managed.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == w || (item->layout() && managedBy(item->layout(), w)))
            return true;
    }
    return false;
}

// The least room kept between a grown control and the next on its row.
constexpr int kRowGap = 4;

// A label or button placed by hand (no layout sizes it) grows to a longer
// text, as it would had the window been laid out for it, and never shrinks.
// It takes the free room on its right; what stands further right on its row
// (beside it, sharing some of its height) moves along by what is missing, so
// nothing is covered. A window that places such a row itself places it again
// on LngTextsChanged().
void fitText(QWidget *w)
{
    if (!PlacedByHand(w))
        return;
    const QWidget *parent = w->parentWidget();
    // The hint is capped by the control's maximum width.
    const int wanted = std::min(w->sizeHint().width(), w->maximumWidth());
    if (wanted <= w->width())
        return;
    const QRect was = w->geometry();
    QList<QWidget *> row;
    int nearest = INT_MAX;
    for (QObject *child : parent->children()) {
        auto *s = qobject_cast<QWidget *>(child);
        if (!s || s == w || s->isWindow() || s->isHidden())
            continue;
        const QRect r = s->geometry();
        // A sibling is on the row when it starts right of the control's right edge and overlaps it
        // vertically. Hidden siblings and windows stay where they are.
        if (r.x() > was.right() && r.top() <= was.bottom() && r.bottom() >= was.top()) {
            row << s;
            nearest = std::min(nearest, r.x());
        }
    }
    // Example: a control at x 10, width 60, that wants 100, with its nearest neighbour at x 80,
    // gives 10 + 100 + 4 - 80 = 34. Every row sibling then moves 34 to the right. A neighbour at
    // 114 or beyond gives 0.
    const int shift = row.isEmpty() ? 0 : std::max(0, was.x() + wanted + kRowGap - nearest);
    for (QWidget *s : row)
        s->move(s->x() + shift, s->y());
    w->resize(wanted, was.height());
}

TDataSetModel *gridModel(QObject *control)
{
    auto *view = qobject_cast<QTableView *>(control);
    return view ? qobject_cast<TDataSetModel *>(view->model()) : nullptr;
}

// Every text of one control under its key: (key, current text, setter).
struct Text
{
    QString key;
    QString current;
    std::function<void(const QString &)> set;
};

// The checks run in this order and the first match decides, so a control that matches several
// casts gets only the first one's texts. An unnamed control yields nothing. Keys start from the
// control's objectName, except for tab pages, which use their own.
QList<Text> textsOf(QObject *control, const QString &property)
{
    QList<Text> out;
    const QString name = control->objectName();
    if (name.isEmpty())
        return out;
    if (auto *radio = qobject_cast<chrome::RadioGroup *>(control)) {
        if (property.compare(kItems, Qt::CaseInsensitive) == 0) {
            // With Items, the keys go by index: a group "rgSort" with three items gives rgSort0,
            // rgSort1 and rgSort2.
            for (int i = 0; i < radio->count(); ++i)
                out.append({name + QString::number(i), radio->itemText(i),
                            [radio, i](const QString &t) { radio->setItemText(i, t); }});
        } else {
            out.append({name, radio->title(), [radio](const QString &t) { radio->setTitle(t); }});
        }
    } else if (auto *group = qobject_cast<QGroupBox *>(control)) {
        out.append({name, group->title(), [group](const QString &t) { group->setTitle(t); }});
    } else if (auto *picture = qobject_cast<chrome::PictureButton *>(control)) {
        out.append({name, picture->text(), [picture](const QString &t) {
                        picture->setText(t);
                        fitText(picture);
                        picture->update();
                    }});
    } else if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        out.append({name, button->text(), [button](const QString &t) {
                        button->setText(t);
                        fitText(button);
                    }});
    } else if (auto *label = qobject_cast<QLabel *>(control)) {
        out.append({name, label->text(), [label](const QString &t) {
                        label->setText(t);
                        fitText(label);
                    }});
    } else if (auto *tabs = qobject_cast<QTabWidget *>(control)) {
        for (int i = 0; i < tabs->count(); ++i) {
            const QString page = tabs->widget(i)->objectName();
            // A page without a name keeps its tab text.
            if (!page.isEmpty())
                out.append({page, tabs->tabText(i), [tabs, i](const QString &t) { tabs->setTabText(i, t); }});
        }
    } else if (TDataSetModel *model = gridModel(control)) {
        for (int c = 0; c < model->columnCount(); ++c)
            out.append({name + model->columnField(c), model->columnTitle(c),
                        [model, c](const QString &t) { model->setColumnTitle(c, t); }});
    } else if (auto *menu = qobject_cast<QMenu *>(control)) {
        for (QAction *a : menu->actions()) {
            if (!a->isSeparator() && !a->objectName().isEmpty())
                out.append({name + a->objectName(), a->text(), [a](const QString &t) { a->setText(t); }});
        }
    }
    return out;
}

} // namespace

bool PlacedByHand(const QWidget *w)
{
    const QWidget *parent = w->parentWidget();
    // A widget without a parent does not count as placed by hand. With a parent, it is placed by
    // hand unless the parent's layout, or a layout nested in it, holds it.
    return parent && !(parent->layout() && managedBy(parent->layout(), w));
}

QList<QObject *> LngControls(QWidget *window, const QString &className)
{
    QList<QObject *> out;
    // The class name goes to QObject::inherits as Latin-1. A null window or an empty name gives an
    // empty list.
    if (window && !className.isEmpty())
        collect(window, className.toLatin1(), out);
    return out;
}

QEvent::Type LngTextsChanged()
{
    // The type is registered once, on the first call; every later call returns the same type.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void TranslateControls(QWidget *window, const QString &property, const QString &className,
                       const LngControlText &find)
{
    bool changed = false;
    for (QObject *control : LngControls(window, className)) {
        for (const Text &t : textsOf(control, property)) {
            if (const std::optional<QString> text = find(t.key, property)) {
                // The setter runs even when the text is unchanged, which re-fits the control as
                // well. Only a differing text causes the event.
                changed = changed || *text != t.current;
                t.set(*text);
            }
        }
    }
    if (changed) {
        QEvent e(LngTextsChanged());
        // sendEvent delivers the event at once, after every control has its new text.
        QCoreApplication::sendEvent(window, &e);
    }
}

QList<LngCaption> CollectCaptions(QWidget *window, const QString &property, const QString &className)
{
    QList<LngCaption> out;
    for (QObject *control : LngControls(window, className)) {
        // The name is the most derived class from the meta-object, not the className the caller
        // filtered by.
        const QString type = QString::fromLatin1(control->metaObject()->className());
        for (const Text &t : textsOf(control, property))
            out.append({type, t.key, t.current});
    }
    return out;
}

} // namespace flotar

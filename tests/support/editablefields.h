#pragma once
// The fields of the program's windows that take the user's typing and carry
// no rule of their own (fieldrule.h): an edit, memo, number box, date edit
// or editable combo box without a bound rule, and an editable grid column
// whose field has no declared rule. Each is named by its window and the
// object names of the widgets down to it (a grid's column by its field).
#include "datasetmodel.h"
#include "ruleedit.h"

#include <QAbstractItemView>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QHeaderView>
#include <QStringList>
#include <QWidget>

inline QString widgetPath(const QWidget *w)
{
    QStringList parts;
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        parts.prepend(p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : p->objectName());
        if (p->isWindow())
            break;
    }
    return parts.join(QLatin1Char('/'));
}

// Qt's own dialogs (colour, file, font) check their fields themselves.
inline bool insideQtDialog(const QWidget *w)
{
    for (const QWidget *p = w; p; p = p->parentWidget())
        if (qobject_cast<const QColorDialog *>(p) || qobject_cast<const QFileDialog *>(p)
            || qobject_cast<const QFontDialog *>(p))
            return true;
    return false;
}

inline QStringList unruledFields(const QList<QWidget *> &windows)
{
    QStringList out;
    for (QWidget *window : windows) {
        QList<QWidget *> all{window};
        all += window->findChildren<QWidget *>();
        for (QWidget *w : all) {
            if (insideQtDialog(w))
                continue;
            if (flotar::TakesTyping(w)) {
                const flotar::FieldRule *rule = flotar::BoundRule(w);
                if (!rule || rule->name.isEmpty())
                    out << widgetPath(w);
                continue;
            }
            auto *view = qobject_cast<QAbstractItemView *>(w);
            if (!view || qobject_cast<QHeaderView *>(view) || view->editTriggers() == QAbstractItemView::NoEditTriggers || !view->model())
                continue;
            auto *model = qobject_cast<flotar::TDataSetModel *>(view->model());
            if (!model) {
                const QAbstractItemModel *m = view->model();
                bool editable = false;
                for (int r = 0; r < m->rowCount() && !editable; ++r)
                    for (int c = 0; c < m->columnCount() && !editable; ++c)
                        editable = m->flags(m->index(r, c)) & Qt::ItemIsEditable;
                if (editable)
                    out << widgetPath(w) + QStringLiteral(" (an editable list over no dataset)");
                continue;
            }
            for (int c = 0; c < model->columnCount(); ++c)
                if (model->columnEditable(c) && model->columnRule(c).name.isEmpty())
                    out << widgetPath(w) + QLatin1Char('.') + model->columnField(c);
        }
    }
    return out;
}

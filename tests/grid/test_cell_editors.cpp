// Typing into a grid cell over a dataset: each kind of grid the windows edit
// in (a grid over an editable model, the edit grid with and without a pick
// list, the layer windows' grid) takes no more characters than the cell's
// text field holds, so nothing typed is cut unseen when it is stored.
#include "testapp.h"
#include <gtest/gtest.h>

#include "clientdataset.h"
#include "datagrid.h"
#include "dbgrid.h"
#include "editgrid.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <memory>

using namespace flotar;

namespace {

void declare(TClientDataSet &ds)
{
    ds.AddField("ime", FieldType::String, 5);
    ds.AddField("st", FieldType::Integer);
    ds.AddField("memo", FieldType::Memo);
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("ime")->SetAsString("a");
    ds.Post();
}

// Opens the editor of (0, column), types text and ends with Enter; the text
// the editor showed before Enter.
QString typeInto(QAbstractItemView *view, int column, const QString &text)
{
    const QModelIndex idx = view->model()->index(0, column);
    view->setCurrentIndex(idx);
    view->edit(idx);
    QLineEdit *line = nullptr;
    if (auto *box = view->viewport()->findChild<QComboBox *>())
        line = box->lineEdit();
    if (!line)
        line = view->viewport()->findChild<QLineEdit *>();
    if (!line)
        return QStringLiteral("<no editor>");
    line->selectAll();
    for (const QChar ch : text) { // key by key, letters beyond ASCII too
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(line, &press);
    }
    const QString shown = line->text();
    QTest::keyClick(line, Qt::Key_Return);
    // The grid commits and closes the editor after the key; the next cell
    // gets an editor of its own.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (view->viewport()->findChild<QLineEdit *>())
        return QStringLiteral("<editor left open>");
    return shown;
}

struct Kind
{
    const char *name;
    std::function<QAbstractItemView *(TClientDataSet *)> make;
};

} // namespace

TEST(CellEditors, TakeNoMoreThanTheFieldHolds)
{
    ensureApplication("test_cell_editors");
    const Kind kinds[] = {
        {"editable model", [](TClientDataSet *ds) -> QAbstractItemView * {
             auto *model = new TDataSetModel(ds);
             model->setEditable(true);
             auto *g = new TDataGrid(model);
             g->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                | QAbstractItemView::AnyKeyPressed); // as the language editor's
             return g;
         }},
        {"edit grid", [](TClientDataSet *ds) -> QAbstractItemView * { return new TEditGrid(ds); }},
        {"edit grid, pick list", [](TClientDataSet *ds) -> QAbstractItemView * {
             auto *g = new TEditGrid(ds);
             g->setPickList("ime", {"a", "b"});
             return g;
         }},
        {"layer grid", [](TClientDataSet *ds) -> QAbstractItemView * { return new TDBGrid(ds); }},
    };
    for (const Kind &k : kinds) {
        TClientDataSet ds;
        declare(ds);
        std::unique_ptr<QAbstractItemView> view(k.make(&ds));
        view->show();
        // One over the width and far over it: the editor refuses the rest as it is typed.
        EXPECT_EQ(typeInto(view.get(), 0, "Novaki"), "Novak") << k.name;
        EXPECT_EQ(ds.FieldByName("ime")->AsString(), "Novak") << k.name;
        EXPECT_EQ(typeInto(view.get(), 0, QString::fromUtf8("Žnidaršič iz Kranja")), QString::fromUtf8("Žnida"))
            << k.name;
        EXPECT_EQ(ds.FieldByName("ime")->AsString(), QString::fromUtf8("Žnida")) << k.name;
        // Fields without a width take what is typed.
        const QString longText(300, QLatin1Char('m'));
        EXPECT_EQ(typeInto(view.get(), 2, longText), longText) << k.name;
        EXPECT_EQ(ds.FieldByName("memo")->AsString(), longText) << k.name;
        EXPECT_EQ(typeInto(view.get(), 1, "123456"), "123456") << k.name;
        EXPECT_EQ(ds.FieldByName("st")->AsInteger(), 123456) << k.name;
    }
}

// Typing into a grid cell over a dataset: each kind of grid the windows edit
// in (a grid over an editable model, the edit grid with and without a pick
// list, the layer windows' grid) takes no more characters than the cell's
// text field holds, so nothing typed is cut unseen when it is stored, and a
// value its field's rule refuses leaves the cell's editor open with what was
// typed, its refusal told once however the editor is left.
#include "testapp.h"
#include <gtest/gtest.h>

#include "clientdataset.h"
#include "datagrid.h"
#include "dbgrid.h"
#include "editgrid.h"
#include "refusaltip.h"
#include "ruleedit.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <cctype>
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
    QCoreApplication::sendPostedEvents();
    if (view->viewport()->findChild<QLineEdit *>())
        return QStringLiteral("<editor left open>");
    return shown;
}

struct Kind
{
    const char *name;
    std::function<QAbstractItemView *(TClientDataSet *)> make;
};

const Kind kKinds[] = {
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

void PrintTo(const Kind &k, std::ostream *os)
{
    *os << k.name;
}

// Runs what the key or commit set off: editors closed and opened again.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A grid of one kind over one row whose "st" takes 0 to 100, its window
// active; the refusals its model tells and the tips said beside editors.
class RefusedCell : public ::testing::TestWithParam<Kind>
{
protected:
    void SetUp() override
    {
        ensureApplication("test_cell_editors");
        declare(ds);
        ds.FieldByName("st")->SetRule(FieldRule::integer("st", QStringLiteral("število"), 0, 100));
        view.reset(GetParam().make(&ds));
        model = qobject_cast<TDataSetModel *>(view->model());
        ASSERT_NE(model, nullptr);
        QObject::connect(model, &TDataSetModel::valueRefused, [this](const QString &m) { told << m; });
        RefusalToldHook = [this](QWidget *, const QString &m) { tips << m; };
        view->show();
        QApplication::setActiveWindow(view.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }
    void TearDown() override
    {
        RefusalToldHook = nullptr;
        HideRefusalTip();
    }
    QLineEdit *editor(const QModelIndex &cell) const { return qobject_cast<QLineEdit *>(view->indexWidget(cell)); }

    TClientDataSet ds;
    std::unique_ptr<QAbstractItemView> view;
    TDataSetModel *model = nullptr;
    QStringList told, tips;
};

} // namespace

TEST(CellEditors, TakeNoMoreThanTheFieldHolds)
{
    ensureApplication("test_cell_editors");
    for (const Kind &k : kKinds) {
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

TEST_P(RefusedCell, StaysInTheOpenEditorAndIsTold)
{
    EXPECT_EQ(typeInto(view.get(), 1, "1000"), "<editor left open>");
    EXPECT_EQ(told, QStringList{"Vrednost 1000 v polju »število« ni dovoljena: biti mora med 0 in 100."});
    auto *line = view->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), "1000"); // what was typed, to mend
    EXPECT_TRUE(ds.FieldByName("st")->IsNull());
    EXPECT_EQ(ds.State(), DataSetState::Browse);
    // Mended, it is taken.
    line->setText("99");
    QTest::keyClick(line, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(); // the grid commits after the key
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ds.FieldByName("st")->AsInteger(), 99);

    // A paste too long for the text field is refused whole, not cut.
    const QModelIndex name = view->model()->index(0, 0);
    view->setCurrentIndex(name);
    view->edit(name);
    QLineEdit *nameEdit = nullptr;
    if (auto *box = view->viewport()->findChild<QComboBox *>())
        nameEdit = box->lineEdit();
    if (!nameEdit)
        nameEdit = view->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(nameEdit, nullptr);
    nameEdit->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("Novakovič"));
    nameEdit->paste();
    EXPECT_EQ(nameEdit->text(), "a");
}

// A text its field's rule takes but the field cannot store (a yes/no field
// without a rule of its own takes only yes/no texts) is refused as a text
// its rule refuses: told once, it stays in the reopened editor, "potrdi"
// with it still there saves nothing and adds no message, and the record
// keeps its value. Typed into a row at rest, it puts no row into edit; typed
// into the row being edited, that row keeps what was typed before.
TEST(CellEditors, AValueTheFieldCannotStoreIsToldAndKept)
{
    ensureApplication("test_cell_editors");
    for (const Kind &k : kKinds) {
        for (const bool editing : {false, true}) {
            SCOPED_TRACE(std::string(k.name) + (editing ? ", row in edit" : ", row at rest"));
            TClientDataSet ds;
            ds.AddField("ime", FieldType::String, 5);
            ds.AddField("aktiven", FieldType::Boolean);
            ds.CreateDataSet();
            ds.Append();
            ds.FieldByName("aktiven")->SetAsBoolean(true);
            ds.Post();
            std::unique_ptr<QAbstractItemView> view(k.make(&ds));
            auto *model = qobject_cast<TDataSetModel *>(view->model());
            ASSERT_NE(model, nullptr);
            QStringList told;
            QObject::connect(model, &TDataSetModel::valueRefused, [&](const QString &m) { told << m; });
            view->show();
            if (editing) {
                ASSERT_EQ(typeInto(view.get(), 0, "Novak"), "Novak");
            }
            const DataSetState state = ds.State();
            EXPECT_EQ(typeInto(view.get(), 1, "morda"), "<editor left open>");
            ASSERT_EQ(told.size(), 1);
            EXPECT_TRUE(told[0].contains("morda")) << told[0].toStdString();
            auto *line = view->viewport()->findChild<QLineEdit *>();
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->text(), "morda");
            EXPECT_FALSE(ConfirmCellEdit(view.get()));
            QCoreApplication::sendPostedEvents(); // the editor opens again
            EXPECT_EQ(told.size(), 1);
            EXPECT_TRUE(ds.FieldByName("aktiven")->AsBoolean());
            EXPECT_EQ(ds.State(), state);
            EXPECT_EQ(ds.FieldByName("ime")->AsString(), editing ? "Novak" : "");
        }
    }
}

// The refused text stays in the reopened editor; the editor losing the
// keyboard (a message box coming up over the window) or confirmed again
// with the same text tells nothing more: the tip beside it repeats why on a
// confirm (and only then: not on a leave after a Return that committed
// nothing), and the window's "potrdi" learns the cell holds a refused text.
// Another refused text is told once again; a mended one is stored.
TEST_P(RefusedCell, IsToldOnceHoweverTheEditorIsLeft)
{
    const QModelIndex cell = view->model()->index(0, 1);
    auto editor = [&] { return RefusedCell::editor(cell); };
    auto confirm = [&](const QString &text) {
        QLineEdit *line = editor();
        ASSERT_NE(line, nullptr);
        line->setText(text);
        QTest::keyClick(line, Qt::Key_Return);
        settle();
    };
    // A message box takes the keyboard from the window and gives it back.
    auto leave = [&] {
        QWidget box;
        box.show();
        QApplication::setActiveWindow(&box);
        settle();
        QApplication::setActiveWindow(view.get());
        settle();
    };
    view->setCurrentIndex(cell);
    view->edit(cell);
    confirm(QStringLiteral("1000"));
    ASSERT_EQ(told.size(), 1);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->text(), "1000");

    leave();
    EXPECT_EQ(told.size(), 1);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->text(), "1000");

    // A Return the editor's own check refuses (as a number box's) commits
    // nothing; the leave after it is no confirm.
    QLineEdit *line = editor();
    line->setValidator(new QIntValidator(0, 5000, line));
    line->clear();
    QTest::keyClick(line, Qt::Key_Return);
    settle();
    ASSERT_EQ(editor(), line);
    line->setText(QStringLiteral("1000"));
    leave();
    EXPECT_EQ(told.size(), 1);
    EXPECT_TRUE(tips.isEmpty()) << tips.join('|').toStdString();
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->text(), "1000");

    // Confirmed again as it is: the tip beside the editor, no message.
    confirm(QStringLiteral("1000"));
    EXPECT_EQ(told.size(), 1);
    EXPECT_EQ(tips.size(), 1);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(RefusalTipField(), editor());
    EXPECT_EQ(ShownRefusalTip() ? ShownRefusalTip()->parentWidget() : nullptr, view->window());
    EXPECT_FALSE(ConfirmCellEdit(view.get())); // "potrdi"
    settle();
    EXPECT_EQ(told.size(), 1);
    EXPECT_TRUE(ds.FieldByName("st")->IsNull());

    confirm(QStringLiteral("2000"));
    EXPECT_EQ(told.size(), 2);
    confirm(QStringLiteral("99"));
    EXPECT_EQ(told.size(), 2);
    EXPECT_EQ(view->indexWidget(cell), nullptr);
    EXPECT_TRUE(ConfirmCellEdit(view.get()));
    EXPECT_EQ(ds.FieldByName("st")->AsInteger(), 99);
}

// "potrdi" while no cell is edited: a widget the window put into the
// current cell is no editor, and nothing of it reaches the record.
TEST_P(RefusedCell, PotrdiWithNoEditorOpenStoresNothing)
{
    const QModelIndex name = view->model()->index(0, 0);
    auto *widget = new QLineEdit(QStringLiteral("zzz"));
    view->setIndexWidget(name, widget);
    view->setCurrentIndex(name);
    widget->setFocus();
    EXPECT_TRUE(ConfirmCellEdit(view.get()));
    settle();
    EXPECT_EQ(ds.FieldByName("ime")->AsString(), "a");
    EXPECT_EQ(ds.State(), DataSetState::Browse);
    EXPECT_EQ(view->indexWidget(name), widget);
    EXPECT_TRUE(told.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Grids, RefusedCell, ::testing::ValuesIn(kKinds), [](const auto &info) {
    std::string name;
    for (const char *c = info.param.name; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    return name;
});

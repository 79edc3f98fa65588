// Refusals as the user meets them in the program's windows (offscreen,
// against the stand-in service): a refused grid cell says so in one message
// box, and "potrdi" with the refused text still in the cell adds none and
// saves nothing; in every window the start makes, the tip of a refused field
// stands beside that field and lets a click on its spot through to the
// control under it (in the drivers' list the click meant for "ID privzete
// naprave" reaches it and the typing goes there, not into EMŠO).
#include "besidefield.h"
#include "editablefields.h"
#include "mainwindowservice.h"

#include "dbedit.h"
#include "editgrid.h"
#include "fcounter.h"
#include "fdriverlist.h"
#include "fearth1.h"
#include "fgeslo.h"
#include "flng.h"
#include "fprofil.h"
#include "fset.h"
#include "fsporocila.h"
#include "programwindows.h"
#include "refusaltip.h"
#include "ruleedit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTabWidget>
#include <QTest>

#include <functional>

using namespace flotar;
using namespace flotar::testing;

namespace {

// Runs what the events just posted set off (editors closed and opened
// again, message boxes asked for); no waiting on the clock.
void settle()
{
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The message boxes that come up, each answered as a user does: once it has
// the keyboard and what its coming up set off has run.
struct MessageBoxes : QObject
{
    QStringList shown;
    MessageBoxes() { qApp->installEventFilter(this); }
    ~MessageBoxes() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *box = qobject_cast<QMessageBox *>(watched); box && !shown.contains(box->objectName())) {
                box->setObjectName(QStringLiteral("box%1").arg(shown.size()));
                shown << box->text();
                answer(box);
            }
        return false;
    }
    // Turns of the event loop until the box has the keyboard, then a few more.
    static void answer(QPointer<QMessageBox> box, int waited = 0, int after = 0)
    {
        QMetaObject::invokeMethod(qApp, [box, waited, after] {
            if (!box || !box->isVisible())
                return;
            if (QApplication::activeWindow() != box && waited < 100000)
                return answer(box, waited + 1, 0);
            if (after < 20)
                return answer(box, waited, after + 1);
            QTest::keyClick(box.data(), Qt::Key_Return);
        }, Qt::QueuedConnection);
    }
};

int columnOf(const QAbstractItemView *view, const QString &field)
{
    const auto *m = qobject_cast<const TDataSetModel *>(view->model());
    for (int c = 0; m && c < m->columnCount(); ++c)
        if (m->columnField(c).compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

QLineEdit *lineOf(QWidget *editor)
{
    if (auto *box = qobject_cast<QComboBox *>(editor))
        return box->lineEdit();
    return qobject_cast<QLineEdit *>(editor);
}

void activate(QWidget *window)
{
    window->show();
    window->raise();
    QApplication::setActiveWindow(window);
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
}

class RefusedCell : public MainWindowService
{
protected:
    void SetUp() override
    {
        MainWindowService::SetUp();
        fCounter = new TfCounter;
        Fset = new TFset;
        Fset->ClipboardText = [] { return QString(); };
        ASSERT_TRUE(poll());
        f->LoadVehicleCounters();
        f->LoadFuelEntries();
        f->LoadPoiGroups();
        ASSERT_TRUE(requestsDone());
        f->LoadPois();
        ASSERT_TRUE(requestsDone());
        fCounter->FormActivate();
        service_->startLog();
        TFflotar::MessageHook = nullptr; // the program's own message boxes
    }
    void TearDown() override
    {
        delete fCounter;
        fCounter = nullptr;
        delete Fset;
        Fset = nullptr;
        MainWindowService::TearDown();
    }
};

} // namespace

// Each refused cell of the fleet book, the global points and a layer's
// positions: typed, confirmed with Return; then the window's "potrdi" or
// "shrani" clicked with the refused text still in the cell.
TEST_F(RefusedCell, IsToldInOneMessageAndPotrdiAddsNone)
{
    struct Case
    {
        const char *name;
        std::function<QAbstractItemView *()> grid;
        const char *field;
        const char *typed;
        std::function<void()> begin; // the window shown, the row to type into current
        std::function<QWidget *()> save;
    };
    const auto fuel = [] {
        activate(fCounter);
        fCounter->PageControl->setCurrentWidget(fCounter->TabFuel);
        fCounter->AdvGlassButton7Click(); // "nov"
    };
    const auto counter = [] {
        activate(fCounter);
        fCounter->PageControl->setCurrentWidget(fCounter->TabCounters);
        fCounter->AdvGlassButton2Click();
    };
    const auto globalPoint = [] {
        activate(Fset);
        Fset->PageControl1->setCurrentWidget(Fset->TabGlobal);
        Fset->RxDBGrid2->setCurrentIndex(Fset->RxDBGrid2->model()->index(0, 0));
    };
    const auto layerPosition = [] {
        activate(Fset);
        Fset->PageControl1->setCurrentWidget(Fset->TabLocal);
        Fset->EzRgnBtn7Click(); // "nova"
    };
    const auto fuelGrid = [] { return static_cast<QAbstractItemView *>(fCounter->gridFuel); };
    const auto fuelSave = [] { return static_cast<QWidget *>(fCounter->AdvGlassButton9); };
    const Case cases[] = {
        {"fuel -40", fuelGrid, "gorivo", "-40", fuel, fuelSave},
        {"fuel 1e308", fuelGrid, "gorivo", "1e308", fuel, fuelSave},
        {"fuel with a decimal comma", fuelGrid, "gorivo", "45,5", fuel, fuelSave},
        {"vehicle not on the list", fuelGrid, "uporabnik", "9999", fuel, fuelSave},
        {"odometer -5", [] { return static_cast<QAbstractItemView *>(fCounter->grdiEvents); }, "stevec", "-5", counter,
         [] { return static_cast<QWidget *>(fCounter->AdvGlassButton4); }},
        {"global point's latitude 91", [] { return static_cast<QAbstractItemView *>(Fset->RxDBGrid2); }, "wx", "91",
         globalPoint, [] { return static_cast<QWidget *>(Fset->AdvGlassButton21); }},
        {"layer position's latitude 91", [] { return static_cast<QAbstractItemView *>(Fset->RxDBGrid1); }, "wx", "91",
         layerPosition, [] { return static_cast<QWidget *>(Fset->EzRgnBtn4); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MessageBoxes boxes;
        c.begin();
        QAbstractItemView *grid = c.grid();
        auto *model = qobject_cast<TDataSetModel *>(grid->model());
        ASSERT_NE(model, nullptr);
        TClientDataSet *ds = model->dataSet();
        const int column = columnOf(grid, QString::fromLatin1(c.field));
        ASSERT_GE(column, 0);
        const int row = grid->currentIndex().isValid() ? grid->currentIndex().row() : 0;
        const QModelIndex cell = model->index(row, column);
        const QString typed = QString::fromLatin1(c.typed);
        const QString refusal = model->refusal(column, typed);
        ASSERT_FALSE(refusal.isEmpty());
        const QVariant before = ds->RecordCount() > row ? ds->ValueAt(row, ds->FieldIndex(c.field)) : QVariant();
        auto editorText = [&] {
            QLineEdit *line = lineOf(grid->indexWidget(cell));
            return line ? line->text() : QString();
        };

        grid->setCurrentIndex(cell);
        grid->edit(cell);
        QLineEdit *line = lineOf(grid->indexWidget(cell));
        ASSERT_NE(line, nullptr);
        line->selectAll();
        QTest::keyClicks(line, typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(pumpUntil([&] { return !boxes.shown.isEmpty() && !QApplication::activeModalWidget(); }));
        ASSERT_TRUE(pumpUntil([&] { return editorText() == typed; }));
        settle();
        EXPECT_EQ(boxes.shown, QStringList{refusal});

        boxes.shown.clear();
        QTest::mouseClick(c.save(), Qt::LeftButton);
        settle();
        ASSERT_TRUE(pumpUntil([&] { return editorText() == typed; })) << "the refused text is lost";
        settle();
        EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.join('|').toStdString();
        if (ds->RecordCount() > row && before.isValid()) {
            EXPECT_EQ(ds->ValueAt(row, ds->FieldIndex(c.field)), before);
        }

        QTest::keyClick(grid->indexWidget(cell), Qt::Key_Escape);
        settle();
        if (ds->State() != DataSetState::Browse)
            ds->Cancel();
        grid->window()->hide();
    }
    ASSERT_TRUE(requestsDone());
    EXPECT_TRUE(service_->calls(QStringLiteral("ExecSQL")).isEmpty());
}

// ---- every window the start makes -----------------------------------------------------

namespace {

// What the spot of the tip's window shows with the tip left out (the
// window where no control is).
QWidget *controlUnder(QWidget *tip, const QPoint &spot)
{
    QWidget *window = tip->parentWidget();
    const bool passes = tip->testAttribute(Qt::WA_TransparentForMouseEvents);
    tip->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    QWidget *under = window->childAt(spot);
    tip->setAttribute(Qt::WA_TransparentForMouseEvents, passes);
    return under ? under : window;
}

class EveryWindow : public MainWindowService
{
protected:
    void SetUp() override
    {
        MainWindowService::SetUp();
        // The program's start makes these with the rest.
        delete std::exchange(Fnaprava, nullptr);
        delete std::exchange(fAlarm, nullptr);
        TFEarth1::BrowserFactory = [](TFEarth1 *, MapPageState &) { return MapBrowserParts(); };
        windows.adopt(Flng);
        Flng = new TFlng(f);
        windows.createTheOthers();
    }
    void TearDown() override
    {
        HideRefusalTip();
        windows.releaseAll();
        TFEarth1::BrowserFactory = nullptr;
        MainWindowService::TearDown();
    }
    ProgramWindows windows;
};

} // namespace

TEST_F(EveryWindow, TheTipStandsBesideItsFieldAndPassesTheClick)
{
    int told = 0;
    QStringList windowsWithTips;
    const QList<QWidget *> all = QApplication::topLevelWidgets();
    for (QWidget *window : all)
        window->hide(); // one window at a time on the screen
    for (QWidget *window : all) {
        if (window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip)
            continue;
        QList<QWidget *> fields;
        for (QWidget *w : window->findChildren<QWidget *>())
            if (BoundRule(w) && TakesTyping(w) && w->isEnabled() && !insideQtDialog(w))
                fields << w;
        if (fields.isEmpty())
            continue;
        SCOPED_TRACE(window->objectName().toStdString());
        activate(window);
        for (QWidget *field : fields) {
            ShowEditor(field);
            if (!field->isVisible())
                continue; // shown only in another state of its window
            SCOPED_TRACE(widgetPath(field).toStdString());
            TellRefusal(field, QStringLiteral("Vrednost 1e308 v polju »%1« ni dovoljena: biti mora med 0.01 in 10000.")
                                   .arg(BoundRule(field)->caption));
            QWidget *tip = ShownRefusalTip();
            ASSERT_NE(tip, nullptr);
            ++told;
            EXPECT_EQ(tip->parentWidget(), window);
            EXPECT_TRUE(window->rect().contains(tip->geometry()));
            EXPECT_TRUE(beside(tip->geometry(), inWindow(field)));
            // A click on the tip's spot reaches the control under it, not the tip.
            const QPoint spot = tip->geometry().center();
            QWidget *hit = QApplication::widgetAt(window->mapToGlobal(spot));
            EXPECT_TRUE(hit != tip && !tip->isAncestorOf(hit)) << "the tip takes the click";
            EXPECT_EQ(hit, controlUnder(tip, spot));
            HideRefusalTip();
        }
        windowsWithTips << window->objectName();
        window->hide();
    }
    EXPECT_GT(told, 0);
    for (const char *name : {"Fgeslo", "fdriverList", "Fchart"})
        EXPECT_TRUE(windowsWithTips.contains(QLatin1String(name))) << name;
}

// The drivers' list: EMŠO refuses its 21st character; the click meant for
// "ID privzete naprave" under the tip reaches it, "9999" goes there and EMŠO
// keeps what it had.
TEST_F(EveryWindow, TheDriversListsClickUnderTheTipReachesTheFieldThere)
{
    TfdriverList *w = fdriverList;
    ASSERT_NE(w, nullptr);
    activate(w);
    const QString emso = QStringLiteral("05049885003331234567"); // as long as the field holds
    w->Eemso->setText(emso);
    w->Eemso->setFocus();
    w->Eemso->end(false);
    QTest::keyClick(w->Eemso, Qt::Key_8);
    QWidget *tip = ShownRefusalTip();
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(beside(tip->geometry(), inWindow(w->Eemso)));
    const QRect over = tip->geometry() & inWindow(w->Euporabnik);
    ASSERT_FALSE(over.isEmpty()) << "the tip leaves the next field free";
    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, over.center());
    EXPECT_TRUE(w->Euporabnik->hasFocus());
    EXPECT_EQ(ShownRefusalTip(), nullptr);
    w->Euporabnik->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("9999"));
    EXPECT_EQ(w->Euporabnik->text(), QStringLiteral("9999"));
    EXPECT_EQ(w->Eemso->text(), emso);
}

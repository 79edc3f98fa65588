// The main window's device list grids: what a cell shows (colours, state
// icons, rounded speed), staleness in both directions of the clock, the sort
// by a title click and its saved settings, choosing a device by mouse and
// keyboard, the wheel, the custom scroll bar and the stored column layout.
#include "programfolder.h"
#include "pumpuntil.h"
#include "testapp.h"
#include <gtest/gtest.h>

#include "datetime.h"
#include "appdir.h"
#include "columnlayout.h"
#include "devicegrid.h"
#include "fflotar.h"
#include "inifile.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSlider>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <limits>

using namespace flotar;

namespace {


// Records the arguments of every emission of a signal.
struct Recorder
{
    // Each emission adds one list of its arguments as text; the lambdas the tests connect fill it,
    // since the struct connects nothing itself.
    QList<QStringList> calls;
    int count() const { return int(calls.size()); }
    // QList::value gives an empty list for an index out of range, so with no calls last() returns
    // an empty list rather than failing; tests check count() before indexing into it.
    QStringList last() const { return calls.value(calls.size() - 1); }
};

// Five rounds of processEvents, so that events posted while handling the first round, such as
// repaints or focus changes a click sets off, also get their turn before a test checks.
void pump()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Builds a colour from an int whose lowest byte is red, the next green and the third blue; any
// higher bits are dropped. Example: 0x0000FF gives (255, 0, 0) and 0xFF0000 gives (0, 0, 255).
QColor win(int value)
{
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

// Each test gets a new TFflotar whose AppDir is a temporary folder, whose clock the test sets,
// sorted by "cas" ascending through index "1".
struct Grid : ::testing::Test
{
    // Runs once before the suite's first test, so the application exists before SetUp builds any
    // widget.
    static void SetUpTestSuite()
    {
        ensureApplication("test_devicegrid");
    }

    // The folder is removed when the fixture is destroyed, so an ini file one test saves is never
    // read by the next.
    QTemporaryDir home;
    // Made in SetUp and deleted in TearDown, so every test starts from a new window.
    TFflotar *f = nullptr;
    // A fractional day count, so .5 is noon. The Now lambda reads this member through this, so a
    // test that changes now changes what the window takes as the present.
    double now = 46000.5; // day count of the injected clock

    void SetUp() override
    {
        // The trailing slash lets later code join file names straight on, as AppDir + "Flotar.ini"
        // does in the sort and layout tests.
        AppDir = useProgramFolder(home) + QLatin1Char('/');
        f = new TFflotar;
        f->Now = [this] { return now; };
        // As the start-up leaves it without saved settings.
        f->SortField = QStringLiteral("cas");
        f->SortOrder = QStringLiteral("ASC");
        // Index "1" is dropped before it is added again, so it ends up on "cas" alone whatever the
        // constructor left under that name; SetIndexName then makes it the active order.
        f->Cnaprave->DeleteIndex(QStringLiteral("1"));
        f->Cnaprave->AddIndex(QStringLiteral("1"), QStringLiteral("cas"));
        f->Cnaprave->SetIndexName(QStringLiteral("1"));
        // The minute limit the cells are judged stale by, the same 5 the rule tests pass to
        // GridRowStale.
        f->Cmirovanje->setValue(5);
    }
    void TearDown() override
    {
        // The window is deleted while AppDir still names the temporary folder; only then is the
        // path cleared for the next test.
        delete f;
        AppDir.clear();
        resetAppDirForTests();
    }

    // A device whose fix is ageMinutes old (negative: in the future).
    void add(const QString &id, const QString &opis, double ageMinutes, double dv = 0,
             const QString &kraj1 = {}, const QString &kraj2 = {})
    {
        // Ages are turned into days by dividing by 1440. With now at 46000.5, an age of -10 gives
        // 46000.5 + 10/1440, a fix ten minutes after the clock.
        TClientDataSet *ds = f->Cnaprave;
        ds->Append();
        ds->FieldByName(QStringLiteral("idnaprava"))->SetAsString(id);
        ds->FieldByName(QStringLiteral("opis"))->SetAsString(opis);
        ds->FieldByName(QStringLiteral("Cas"))->SetAsDateTime(fromDayCount(now - ageMinutes / 1440.0));
        ds->FieldByName(QStringLiteral("dv"))->SetAsFloat(dv);
        ds->FieldByName(QStringLiteral("kraj1"))->SetAsString(kraj1);
        ds->FieldByName(QStringLiteral("kraj2"))->SetAsString(kraj2);
        ds->Post();
    }

    // View row of a device in the dataset's current order.
    int row(const QString &id) const
    {
        // Scans the records in the dataset's current index order, so the row follows the active
        // sort; -1 when no record has that id.
        const int fi = f->Cnaprave->FieldIndex(QStringLiteral("idnaprava"));
        for (int r = 0; r < f->Cnaprave->RecordCount(); ++r)
            if (f->Cnaprave->TextAt(r, fi) == id)
                return r;
        return -1;
    }

    // The texts of one field for every record, in the current order; the sort tests compare this
    // list to check the order a click left.
    QStringList order(const QString &field) const
    {
        QStringList out;
        const int fi = f->Cnaprave->FieldIndex(field);
        for (int r = 0; r < f->Cnaprave->RecordCount(); ++r)
            out << f->Cnaprave->TextAt(r, fi);
        return out;
    }

    // A failed ASSERT here returns from go alone, not from the test: the failure is recorded but
    // the calling test goes on.
    void go(const QString &id) { ASSERT_TRUE(f->Cnaprave->Locate(QStringLiteral("idnaprava"), id)); }

    // Maps a device id and a field name to the grid's row and column and returns what that cell
    // would show.
    DeviceCell cell(TDeviceGrid *g, const QString &id, const QString &field) const
    {
        return g->cellAt(row(id), g->columnOf(field));
    }

    // Waits until the application's active window is f, since the click and focus tests depend on
    // the window holding the keyboard.
    void showMain()
    {
        f->resize(1000, 600);
        f->show();
        f->PageControl->setCurrentWidget(f->TabMap);
        f->activateWindow();
        pumpUntil([this] { return QApplication::activeWindow() == f; });
        pump();
    }

    // Sends a press and a release at the centre of the cell's visual rect; positions are in
    // viewport coordinates, and the global point comes from the viewport's mapToGlobal.
    void click(TDeviceGrid *g, int r, int c)
    {
        // A sent event is not a real one: the focus a real click gives comes first.
        g->setFocus(Qt::MouseFocusReason);
        const QPoint at = g->visualRect(g->model()->index(r, c)).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, g->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(g->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, g->viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(g->viewport(), &release);
        pump();
    }

    // Sent straight to w, so the key reaches it whether or not w has the focus.
    void key(QWidget *w, int k)
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
        QApplication::sendEvent(w, &release);
        pump();
    }

    // One wheel step down (an angle delta of -120 on the vertical axis), 20 pixels into the
    // viewport, with no pixel delta and no inversion.
    void wheel(TDeviceGrid *g)
    {
        const QPointF at(20, 20);
        QWheelEvent ev(at, g->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        QApplication::sendEvent(g->viewport(), &ev);
        pump();
    }
};

} // namespace

// ---- rules without a window ------------------------------------------------------------

TEST(GridRules, SpeedRoundsHalfToEven)
{
    // Traced: 49.5 lies between 49 and 50 and goes to the even 50; 48.5 goes to 48; 2.5 and -2.5
    // go to 2 and -2. NaN and infinity both give "0".
    const struct
    {
        double v;
        const char *text;
    } cases[] = {{49.5, "50"}, {48.5, "48"}, {12.3, "12"}, {0.5, "0"}, {1.5, "2"}, {2.5, "2"}, {12.51, "13"},
                 {-2.5, "-2"}, {0, "0"}, {std::numeric_limits<double>::quiet_NaN(), "0"},
                 {std::numeric_limits<double>::infinity(), "0"}};
    for (const auto &c : cases)
        EXPECT_EQ(SpeedText(c.v), QString::fromLatin1(c.text)) << c.v;
}

TEST(GridRules, StaleWhenTheFixIsTooFarFromNowEitherWay)
{
    const double now = 46000.5;
    const struct
    {
        double ageMinutes;
        bool stale;
    } cases[] = {{0, false}, {4.9, false}, {5.5, true}, {60 * 24, true}, {-4.9, false}, {-10, true}, {-5.5, true}};
    for (const auto &c : cases)
        EXPECT_EQ(GridRowStale(now - c.ageMinutes / 1440.0, now, 5), c.stale) << c.ageMinutes;
    // No time at all (a null fix reads as the day count 0).
    EXPECT_TRUE(GridRowStale(0, now, 5));
    // The four combinations map to 0 to 3: a true second argument picks 2 or 3 over 0 or 1, and a
    // true first argument the lower of each pair.
    EXPECT_EQ(StateImageIndex(true, false), 0);
    EXPECT_EQ(StateImageIndex(false, false), 1);
    EXPECT_EQ(StateImageIndex(true, true), 2);
    EXPECT_EQ(StateImageIndex(false, true), 3);
}

// The field must match exactly, case included, so "Cas" against "cas" gives no marker; ASC shows
// Down and DESC shows Up.
TEST(GridRules, SortMarkerOnlyOnTheExactSortField)
{
    EXPECT_EQ(SortMarkerFor("Cas", "Cas", "ASC"), SortMarker::Down);
    EXPECT_EQ(SortMarkerFor("Cas", "Cas", "DESC"), SortMarker::Up);
    EXPECT_EQ(SortMarkerFor("Cas", "cas", "ASC"), SortMarker::None);
    EXPECT_EQ(SortMarkerFor("opis", "Cas", "ASC"), SortMarker::None);
}

// ---- cells ----------------------------------------------------------------------------------

TEST_F(Grid, ColumnsTitlesAndWidthsOfBothGrids)
{
    // GridSelect's twenty columns are checked by field in this exact order, since fieldAt(i) must
    // give the i-th name.
    TDeviceGrid *g = f->GridSelect;
    TDeviceGrid *rx = f->RXGridnaprave;
    const QStringList selectFields = {"msg", "Cas", "opis", "idnaprava", "dv", "krajds", "kraj1", "kraj2",
                                      "modestr", "wx", "wy", "z", "gkx", "gky", "iizhod2", "iizhod1",
                                      "izhod2", "izhod1", "recID", "usr"};
    ASSERT_EQ(g->model()->columnCount(), selectFields.size());
    for (int i = 0; i < selectFields.size(); ++i)
        EXPECT_EQ(g->fieldAt(i), selectFields[i]);
    auto title = [](TDeviceGrid *grid, const char *field) {
        return grid->model()->headerData(grid->columnOf(QString::fromLatin1(field)), Qt::Horizontal).toString();
    };
    for (TDeviceGrid *grid : {g, rx}) {
        EXPECT_EQ(title(grid, "wx"), QStringLiteral("lon"));
        EXPECT_EQ(title(grid, "wy"), QStringLiteral("lat"));
        EXPECT_EQ(title(grid, "Cas"), QStringLiteral("čas"));
        EXPECT_EQ(title(grid, "opis"), QStringLiteral("opis"));
        EXPECT_EQ(title(grid, "z"), QStringLiteral("višina"));
    }
    // The device tab's grid has 29 columns, driverName last at index 28.
    EXPECT_EQ(rx->model()->columnCount(), 29);
    EXPECT_EQ(title(rx, "login"), QStringLiteral("prijava"));
    EXPECT_EQ(rx->fieldAt(28), QStringLiteral("driverName"));
    EXPECT_EQ(g->columnWidth(g->columnOf("Cas")), 127);
    EXPECT_EQ(g->columnWidth(g->columnOf("kraj1")), 200);
    EXPECT_EQ(rx->columnWidth(rx->columnOf("msg")), 52);
    // Columns set narrower than their titles take the room of the title (its
    // text 3 pixels in, a sort marker 7 wide 6 pixels after it).
    struct Narrow
    {
        TDeviceGrid *grid;
        const char *field;
        int width;
    };
    for (const Narrow &n : {Narrow{g, "msg", 38}, Narrow{g, "dv", 30}, Narrow{rx, "modestr", 10}}) {
        SCOPED_TRACE(n.field);
        const int width = n.grid->columnWidth(n.grid->columnOf(QString::fromLatin1(n.field)));
        EXPECT_GE(width, n.width);
        // The title's room: text width plus 3 + 7 + 6. A title 20 pixels wide needs at least 36.
        EXPECT_GE(width, n.grid->titleRow()->fontMetrics().horizontalAdvance(title(n.grid, n.field)) + 3 + 7 + 6);
    }
    // The select grid selects whole rows, while the device tab's grid selects single cells.
    EXPECT_EQ(g->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(rx->selectionBehavior(), QAbstractItemView::SelectItems);
}

TEST_F(Grid, CellsShowHighlightIconsAndRoundedSpeed)
{
    // 5.9 counts as 5 whole minutes, so the 5.5-minute device is stale; with 5.9 rounded to 6 it
    // would be fresh.
    f->Cmirovanje->setValue(5.9); // whole minutes: 5
    add("1", "fresh", 1, 49.5);
    add("2", "stale", 5.5, 48.5);
    add("3", "ahead", -10, 12.3);
    add("4", "soon", -4, 0);
    // Moving the cursor to device 2 makes it the current row, the one drawn highlighted below.
    go("2");
    EXPECT_EQ(f->CurrentDeviceId, QStringLiteral("2"));

    for (TDeviceGrid *g : {f->GridSelect, f->RXGridnaprave}) {
        const DeviceCell hi = cell(g, "2", "opis");
        // Checks the int form against the same colour written in hex, so both forms stay in step.
        EXPECT_EQ(hi.background, win(10790052));
        EXPECT_EQ(hi.background, QColor(0xA4, 0xA4, 0xA4));
        EXPECT_EQ(hi.textColor, QColor(Qt::black));
        EXPECT_EQ(hi.text, QStringLiteral("stale"));
        EXPECT_EQ(hi.textOffset, QPoint(2, 4));
        EXPECT_EQ(hi.image, -1);
        EXPECT_EQ(cell(g, "1", "opis").background, QColor(0xE9, 0xE9, 0xE9));

        EXPECT_EQ(cell(g, "1", "msg").image, ImgFresh);
        // Device 2 is both stale and current; after go("1") below, device 1 takes the current icon
        // and device 2 the plain stale one.
        EXPECT_EQ(cell(g, "2", "msg").image, ImgStaleCurrent);
        EXPECT_EQ(cell(g, "3", "msg").image, ImgStale); // ten minutes ahead of the clock
        EXPECT_EQ(cell(g, "4", "msg").image, ImgFresh); // four minutes ahead
        // The msg column draws its icon at (2, 2) and moves its text right to x 20; other cells
        // draw text at (2, 4).
        EXPECT_EQ(cell(g, "1", "msg").imageOffset, QPoint(2, 2));
        EXPECT_EQ(cell(g, "1", "msg").textOffset, QPoint(20, 4));

        // The speed column rounds half to even as SpeedText does: 49.5 shows 50 and 48.5 shows 48.
        EXPECT_EQ(cell(g, "1", "dv").text, QStringLiteral("50"));
        EXPECT_EQ(cell(g, "2", "dv").text, QStringLiteral("48"));
        EXPECT_EQ(cell(g, "3", "dv").text, QStringLiteral("12"));
    }
    go("1");
    EXPECT_EQ(cell(f->GridSelect, "1", "msg").image, ImgFreshCurrent);
    EXPECT_EQ(cell(f->GridSelect, "2", "msg").image, ImgStale);
}

TEST_F(Grid, PaintedGridShowsTheColoursAndIcons)
{
    add("1", "fresh", 1, 10);
    add("2", "stale", 30, 0);
    go("1");
    showMain();
    f->SetPanelSelectWidth(400);
    pump();
    TDeviceGrid *g = f->GridSelect;
    // grab renders the title row as well, so a cell's viewport rect is shifted by the viewport's
    // top-left to land on the image.
    const QImage img = g->grab().toImage();
    const QPoint origin = g->viewport()->geometry().topLeft();
    auto rectOf = [&](const QString &id, const char *field) {
        return g->visualRect(g->model()->index(row(id), g->columnOf(QString::fromLatin1(field)))).translated(origin);
    };
    // Right of the icon, an empty number: only the background.
    EXPECT_EQ(img.pixelColor(rectOf("1", "msg").topLeft() + QPoint(28, 10)), QColor(0xA4, 0xA4, 0xA4));
    EXPECT_EQ(img.pixelColor(rectOf("2", "msg").topLeft() + QPoint(28, 10)), QColor(0xE9, 0xE9, 0xE9));
    // The icon: mostly green on the fresh row, mostly red on the stale one.
    auto count = [&](const QRect &cellRect, bool red) {
        int n = 0;
        for (int y = 0; y < kStateImageSize; ++y)
            for (int x = 0; x < kStateImageSize; ++x) {
                const QColor c = img.pixelColor(cellRect.topLeft() + QPoint(2 + x, 2 + y));
                if (red ? (c.red() > 150 && c.green() < 110) : (c.green() > 130 && c.red() < 110))
                    ++n;
            }
        return n;
    };
    EXPECT_GT(count(rectOf("1", "msg"), false), 30);
    EXPECT_EQ(count(rectOf("1", "msg"), true), 0);
    EXPECT_GT(count(rectOf("2", "msg"), true), 30);
    EXPECT_EQ(count(rectOf("2", "msg"), false), 0);
    // Title row in the fixed colour.
    const QRect title = QRect(QPoint(0, 0), g->horizontalHeader()->size());
    // rgb() carries alpha in its top byte, so the mask leaves only the colour for the compare; the
    // sample is 30 pixels in and 3 above the title row's bottom.
    EXPECT_EQ(img.pixelColor(QPoint(title.left() + 30, title.bottom() - 3)).rgb() & 0xffffff, 0x575757u);
}

TEST_F(Grid, MergedPollReplyIsShownWithItsNumbersAndTheCursorFollowed)
{
    // A reply with only some fields, "cas" in lower case and dv as BCD with 2 decimals, goes
    // through SaveToPacket and Setdata as a merged reply would.
    TClientDataSet reply;
    reply.AddField(QStringLiteral("idnaprava"), FieldType::String, 30);
    reply.AddField(QStringLiteral("opis"), FieldType::String, 30);
    reply.AddField(QStringLiteral("cas"), FieldType::DateTime);
    reply.AddField(QStringLiteral("dv"), FieldType::BCD, 15, 2);
    reply.CreateDataSet();
    const struct
    {
        const char *id;
        double ageMinutes;
        double dv;
    } rows[] = {{"7", 1, 49.5}, {"8", 20, 60}};
    for (const auto &r : rows) {
        reply.Append();
        reply.FieldByName(QStringLiteral("idnaprava"))->SetAsString(QString::fromLatin1(r.id));
        reply.FieldByName(QStringLiteral("opis"))->SetAsString(QStringLiteral("dev"));
        reply.FieldByName(QStringLiteral("cas"))->SetAsDateTime(fromDayCount(now - r.ageMinutes / 1440.0));
        reply.FieldByName(QStringLiteral("dv"))->SetAsFloat(r.dv);
        reply.Post();
    }
    QByteArray packet = reply.SaveToPacket();
    f->Setdata(packet, f->cnap);
    ASSERT_EQ(f->Cnaprave->RecordCount(), 2);
    EXPECT_EQ(f->CurrentDeviceId, f->Cnaprave->FieldByName(QStringLiteral("idnaprava"))->AsString());
    TDeviceGrid *g = f->GridSelect;
    // The msg column shows each row's number: 1 for the first device and 2 for the second.
    EXPECT_EQ(cell(g, "7", "msg").text, QStringLiteral("1"));
    EXPECT_EQ(cell(g, "8", "msg").text, QStringLiteral("2"));
    EXPECT_EQ(cell(g, "7", "dv").text, QStringLiteral("50"));
    EXPECT_EQ(cell(g, "8", "dv").text, QStringLiteral("0")); // stale: the loader cleared its speed
    const int stale = cell(g, "8", "msg").image;
    EXPECT_TRUE(stale == ImgStale || stale == ImgStaleCurrent) << stale;
    // The selectors take the grid's icons.
    EXPECT_EQ(f->EnapravaSelect->count(), 2);
    // Renders the selector's second item icon at the state image size and compares it pixel for
    // pixel with the grid's stale image.
    EXPECT_EQ(f->EnapravaSelect->itemIcon(1).pixmap(kStateImageSize).toImage(),
              f->imglist[ImgStale].toImage());
}

// ---- sort -------------------------------------------------------------------------------------

TEST_F(Grid, TitleClickFlipsTheOrderKeepsTheDeviceAndIsSaved)
{
    // Ages 4 to 1 make device 1 the oldest, so by "cas" ascending the ids run 1, 2, 3, 4; the
    // mixed case in the names tells the two sorts apart.
    add("1", "bravo", 4);
    add("2", "Alfa", 3);
    add("3", "charlie", 2);
    add("4", "Delta", 1);
    go("3");
    showMain();
    // With the default field "cas" no title shows a marker.
    TDeviceGrid *g = f->GridSelect;
    for (int c = 0; c < g->model()->columnCount(); ++c)
        EXPECT_EQ(g->titleRow()->Marker(c), SortMarker::None);

    // A real click on the title of opis: descending without regard to case.
    const int opis = g->columnOf("opis");
    // 5 pixels into the opis title section and 5 down, in the title row's viewport coordinates.
    const int x = g->titleRow()->sectionViewportPosition(opis) + 5;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, 5), g->titleRow()->viewport()->mapToGlobal(QPointF(x, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(g->titleRow()->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(x, 5),
                        g->titleRow()->viewport()->mapToGlobal(QPointF(x, 5)), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(g->titleRow()->viewport(), &release);
    pump();
    // The state was ASC on "cas", so the first click on opis flips it to DESC even though the
    // field changed.
    EXPECT_EQ(f->SortField, QStringLiteral("opis"));
    EXPECT_EQ(f->SortOrder, QStringLiteral("DESC"));
    const TIndexDef *ix = f->Cnaprave->IndexDef(QStringLiteral("1"));
    ASSERT_NE(ix, nullptr);
    EXPECT_EQ(ix->fields, QStringLiteral("opis"));
    // Descending also makes opis case-insensitive: Delta, charlie, bravo, Alfa, read without
    // regard to case.
    EXPECT_EQ(ix->descFields, QStringLiteral("opis"));
    EXPECT_EQ(ix->caseInsFields, QStringLiteral("opis"));
    EXPECT_EQ(f->Cnaprave->IndexName(), QStringLiteral("1"));
    EXPECT_EQ(order("opis"), QStringList({"Delta", "charlie", "bravo", "Alfa"}));
    EXPECT_EQ(f->CurrentDeviceId, QStringLiteral("3"));
    EXPECT_EQ(f->Cnaprave->FieldByName("idnaprava")->AsString(), QStringLiteral("3"));
    EXPECT_EQ(cell(g, "3", "opis").background, QColor(0xA4, 0xA4, 0xA4));
    EXPECT_EQ(g->titleRow()->Marker(opis), SortMarker::Up);
    EXPECT_EQ(f->RXGridnaprave->titleRow()->Marker(f->RXGridnaprave->columnOf("opis")), SortMarker::Up);

    // Again: ascending with case.
    f->GridSelectTitleBtnClick(QStringLiteral("opis"));
    EXPECT_EQ(f->SortOrder, QStringLiteral("ASC"));
    ix = f->Cnaprave->IndexDef(QStringLiteral("1"));
    EXPECT_TRUE(ix->descFields.isEmpty());
    EXPECT_TRUE(ix->caseInsFields.isEmpty());
    // With case, capitals sort before lower-case letters by character code, so Alfa and Delta come
    // before bravo and charlie.
    EXPECT_EQ(order("opis"), QStringList({"Alfa", "Delta", "bravo", "charlie"}));
    EXPECT_EQ(f->CurrentDeviceId, QStringLiteral("3"));
    EXPECT_EQ(g->titleRow()->Marker(opis), SortMarker::Down);

    // Another column does not start ascending: the order flips on every click.
    f->RXGridnaprave->titleClicked(QStringLiteral("dv"));
    EXPECT_EQ(f->SortField, QStringLiteral("dv"));
    EXPECT_EQ(f->SortOrder, QStringLiteral("DESC"));
    // Back to ASC on "Cas", the ids run 1 to 4 again, oldest first.
    f->GridSelectTitleBtnClick(QStringLiteral("Cas"));
    EXPECT_EQ(f->SortOrder, QStringLiteral("ASC"));
    EXPECT_EQ(order("idnaprava"), QStringList({"1", "2", "3", "4"}));

    f->SaveSettings();
    IniFile ini(AppDir + QStringLiteral("Flotar.ini"));
    EXPECT_EQ(ini.readString("SORTSAVE", "FIELDNAME"), QStringLiteral("Cas"));
    EXPECT_EQ(ini.readString("SORTSAVE", "ORDER"), QStringLiteral("ASC"));
}

TEST_F(Grid, SortByAnUnknownFieldKeepsTheOldSortAndAnEmptyListSortsQuietly)
{
    // Even with no records, the click flips the order to DESC and leaves no current device.
    f->GridSelectTitleBtnClick(QStringLiteral("opis")); // empty list: rebuilt, cursor nowhere
    EXPECT_EQ(f->SortOrder, QStringLiteral("DESC"));
    EXPECT_EQ(f->CurrentDeviceId, QString());
    add("1", "b", 2);
    add("2", "a", 1);
    // Records added afterwards follow the active index, opis descending: b before a.
    EXPECT_EQ(order("opis"), QStringList({"b", "a"}));
    // An unknown field throws nothing and leaves the field, the order, index "1" and the row order
    // as they were.
    EXPECT_NO_THROW(f->GridSelectTitleBtnClick(QStringLiteral("nosuchfield")));
    EXPECT_EQ(f->SortField, QStringLiteral("opis"));
    EXPECT_EQ(f->SortOrder, QStringLiteral("DESC"));
    ASSERT_NE(f->Cnaprave->IndexDef("1"), nullptr);
    EXPECT_EQ(f->Cnaprave->IndexDef("1")->fields, QStringLiteral("opis"));
    EXPECT_EQ(f->Cnaprave->IndexName(), QStringLiteral("1"));
    EXPECT_EQ(order("opis"), QStringList({"b", "a"}));
}

// ---- choosing a device --------------------------------------------------------------------------

TEST_F(Grid, ClickAndArrowKeysChooseTheDeviceAndTheMapIsTold)
{
    // Device 1 alone has both places, whose joined text the location check below expects.
    add("1", "one", 3, 0, "Ljubljana", "Celovška 1");
    add("2", "two", 2);
    add("3", "three", 1);
    go("1");
    showMain();
    Recorder selected, current;
    QObject::connect(f, &TFflotar::DeviceSelected, f, [&](const QString &id) { selected.calls << QStringList{id}; });
    QObject::connect(f, &TFflotar::CurrentDeviceChanged, f,
                     [&](const QString &id, const QString &loc) { current.calls << QStringList{id, loc}; });
    // Both are set first, so that the click's emptying of ltime and zeroing of GrabBackoff can be
    // seen.
    f->ltime->setText(QStringLiteral("12:00:00"));
    f->PageState.GrabBackoff = 7;

    TDeviceGrid *g = f->GridSelect;
    // A click with focus chooses the device: both ids move, SelectionChanged and RefreshRequested
    // are set, GrabBackoff goes to 0, and DeviceSelected is emitted once.
    click(g, row("2"), g->columnOf("opis"));
    ASSERT_TRUE(g->hasFocus());
    EXPECT_EQ(f->SelectedDeviceId, QStringLiteral("2"));
    EXPECT_EQ(f->CurrentDeviceId, QStringLiteral("2"));
    EXPECT_TRUE(f->PageState.SelectionChanged);
    EXPECT_EQ(f->PageState.GrabBackoff, 0);
    EXPECT_TRUE(f->RefreshRequested);
    EXPECT_EQ(f->ltime->text(), QString());
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.calls.at(0).at(0), QStringLiteral("2"));
    ASSERT_GE(current.count(), 1);
    EXPECT_EQ(current.last().at(0), QStringLiteral("2"));

    // The keyboard chooses too, but leaves the map flags alone.
    f->PageState.SelectionChanged = false;
    f->PageState.GrabBackoff = 3;
    key(g, Qt::Key_Down);
    EXPECT_EQ(f->SelectedDeviceId, QStringLiteral("3"));
    EXPECT_EQ(f->CurrentDeviceId, QStringLiteral("3"));
    EXPECT_FALSE(f->PageState.SelectionChanged);
    EXPECT_EQ(f->PageState.GrabBackoff, 3);
    EXPECT_EQ(selected.count(), 2);

    // The location of the current device goes with it.
    f->Cnaprave->Locate("idnaprava", "1");
    EXPECT_EQ(current.last().at(1), QStringLiteral("Ljubljana, Celovška 1"));
    EXPECT_EQ(f->SelectedDeviceId, QStringLiteral("3"));
    // Showing the selected device moves the cursor back to it.
    f->ShowSelectedDevice();
    EXPECT_EQ(f->CurrentDeviceId, QStringLiteral("3"));
    EXPECT_EQ(selected.count(), 3);

    // The devices tab's grid moves only the cursor.
    f->PageControl->setCurrentWidget(f->TabNaprave);
    pump();
    // The device tab's grid moves only the cursor: SelectedDeviceId and the DeviceSelected count
    // are unchanged.
    click(f->RXGridnaprave, row("1"), 3);
    EXPECT_EQ(f->CurrentDeviceId, QStringLiteral("1"));
    EXPECT_EQ(f->SelectedDeviceId, QStringLiteral("3"));
    EXPECT_EQ(selected.count(), 3);
}

TEST_F(Grid, ClickWithoutFocusOnlyEmptiesTheTimeLabel)
{
    add("1", "one", 2);
    add("2", "two", 1);
    go("2");
    // The selected device differs from the current one, so a click that chose would have changed
    // it.
    f->SelectedDeviceId = QStringLiteral("1");
    f->ltime->setText(QStringLiteral("12:00:00"));
    f->PageState.GrabBackoff = 4;
    ASSERT_FALSE(f->GridSelect->hasFocus());
    // Called directly while the grid lacks focus, so only the time label is emptied.
    f->GridSelectCellClick();
    EXPECT_EQ(f->ltime->text(), QString());
    EXPECT_EQ(f->SelectedDeviceId, QStringLiteral("1"));
    EXPECT_FALSE(f->PageState.SelectionChanged);
    EXPECT_EQ(f->PageState.GrabBackoff, 4);
}

TEST_F(Grid, WheelDoesNotScrollAndStopsTheMapFollowingUntilTheNextPress)
{
    // Ids 100 to 159 with ages 60 down to 1, so by "cas" ascending device 100 is row 0; sixty rows
    // make the grid scrollable.
    for (int i = 0; i < 60; ++i)
        add(QString::number(100 + i), QStringLiteral("d%1").arg(i), 60 - i);
    go("100");
    showMain();
    TDeviceGrid *g = f->GridSelect;
    // A press on row 0 gives the grid focus and clears the wheel flag before the signals are
    // counted.
    click(g, 0, g->columnOf("opis"));
    Recorder selected;
    QObject::connect(f, &TFflotar::DeviceSelected, f, [&](const QString &id) { selected.calls << QStringList{id}; });
    const int scroll = g->verticalScrollBar()->value();
    // The wheel sets GridWheelUsed but neither scrolls nor moves the cursor.
    wheel(g);
    EXPECT_TRUE(f->GridWheelUsed);
    EXPECT_EQ(g->verticalScrollBar()->value(), scroll);
    EXPECT_EQ(f->CurrentDeviceId, QStringLiteral("100"));
    // The device tab's grid does not scroll on the wheel either; its bar stays at 0.
    wheel(f->RXGridnaprave);
    EXPECT_EQ(f->RXGridnaprave->verticalScrollBar()->value(), 0);

    key(g, Qt::Key_Down);
    EXPECT_EQ(f->SelectedDeviceId, QStringLiteral("101"));
    EXPECT_EQ(selected.count(), 0); // the map does not follow

    // A mouse press clears GridWheelUsed, so arrow keys emit DeviceSelected again, one per move.
    click(g, row("102"), g->columnOf("opis"));
    EXPECT_FALSE(f->GridWheelUsed);
    EXPECT_EQ(selected.count(), 1);
    key(g, Qt::Key_Down);
    EXPECT_EQ(selected.count(), 2);
    EXPECT_EQ(f->SelectedDeviceId, QStringLiteral("103"));
}

TEST_F(Grid, LeavingAGridOnTheMapTabGivesTheFocusToTheSink)
{
    add("1", "one", 1);
    showMain();
    // A child of the map tab the user can type in, unlike esim.
    auto *typed = new QLineEdit(f->TabMap);
    typed->show();
    f->GridSelect->setFocus();
    ASSERT_TRUE(pumpUntil([this] { return f->GridSelect->hasFocus(); }));
    f->esim->setFocus(Qt::MouseFocusReason); // a control the user types nothing into
    EXPECT_TRUE(pumpUntil([this] { return f->Efocus->hasFocus(); }));

    // A field the user types in keeps the focus it was given.
    f->GridSelect->setFocus();
    pump();
    typed->setFocus(Qt::MouseFocusReason);
    pump();
    EXPECT_TRUE(typed->hasFocus());
}

// ---- scroll bar and side panel ----------------------------------------------------------------------

TEST_F(Grid, ScrollBarAppearsWithOneRowTooManyAndRunsUpsideDown)
{
    showMain();
    TDeviceGrid *g = f->GridSelect;
    const QSize panel = f->PanelSelect->size();
    // The grid sits 2 pixels left and 10 down inside the panel, 30 pixels wider and 10 taller than
    // it.
    EXPECT_EQ(g->geometry(), QRect(-2, 10, panel.width() + 30, panel.height() + 10));
    const int rowHeight = g->verticalHeader()->defaultSectionSize();
    // Rows that fit in the grid's height less 50 pixels; with a height of 560 and rows 18 high,
    // (560 - 50) / 18 = 28.
    const int fit = (g->height() - 50) / rowHeight;
    ASSERT_GT(fit, 3);
    // Ages 100 - i make the first added the oldest, so records keep their order of adding under
    // the "cas" sort.
    for (int i = 0; i < fit; ++i)
        add(QString::number(i + 1), QStringLiteral("d%1").arg(i), 100 - i);
    f->setscr();
    EXPECT_TRUE(f->escr->isHidden());

    // The newest device, age 1, is last in order; one row more than fits brings the bar up.
    add(QString::number(fit + 1), QStringLiteral("last"), 1);
    const int count = fit + 1;
    f->Cnaprave->First();
    f->Cnaprave->Next(); // record 2
    f->setscr();
    EXPECT_FALSE(f->escr->isHidden());
    EXPECT_EQ(f->escr->minimum(), 1);
    EXPECT_EQ(f->escr->maximum(), count);
    // The bar runs upside down: its value is count + 1 - RecNo, so record 2 gives count - 1, value
    // 1 is the last record and value count the first.
    EXPECT_EQ(f->escr->value(), count - 1);
    // 25 pixels wide at the panel's right edge, from 27 down to the panel's bottom.
    EXPECT_EQ(f->escr->geometry(), QRect(panel.width() - 25, 27, 25, panel.height() - 27));
    EXPECT_EQ(f->Cnaprave->RecNo(), 2); // setting the bar did not move the cursor

    f->escr->setValue(1);
    EXPECT_EQ(f->Cnaprave->RecNo(), count);
    EXPECT_EQ(f->CurrentDeviceId, QString::number(count));
    f->escr->setValue(count);
    EXPECT_EQ(f->Cnaprave->RecNo(), 1);
    // A value past the record count leaves the cursor where it is.
    f->escrChange(count + 3); // beyond the list: ignored
    EXPECT_EQ(f->Cnaprave->RecNo(), 1);

    // A narrower side panel moves the bar with the splitter.
    f->SetPanelSelectWidth(150);
    pump();
    f->AsplitMoved();
    EXPECT_EQ(f->escr->x(), f->PanelSelect->width() - 25);
}

// ---- stored layout ---------------------------------------------------------------------------------

TEST_F(Grid, ColumnWidthsAndOrderAreKeptInTheIniFile)
{
    TDeviceGrid *g = f->GridSelect;
    // opis is widened to 140 and moved to visual position 0, so both width and order must survive
    // the round trip.
    g->setColumnWidth(g->columnOf("opis"), 140);
    g->horizontalHeader()->moveSection(g->horizontalHeader()->visualIndex(g->columnOf("opis")), 0);
    const QString iniPath = AppDir + QStringLiteral("Flotar.ini");
    // The layout is stored under [Fflotar] as name=width pairs in visual order, opis first, then
    // msg at its current width and Cas at 127.
    ASSERT_TRUE(f->fs.save());
    const QString stored = IniFile(iniPath).readString("Fflotar", "GridSelect.Columns");
    EXPECT_TRUE(stored.startsWith(
        QStringLiteral("opis=140,msg=%1,Cas=127,").arg(g->columnWidth(g->columnOf("msg")))))
        << stored.toStdString();

    // A second window reads the same ini file, as AppDir is unchanged, and must rebuild the
    // identical layout text.
    TFflotar other;
    other.fs.restore();
    TDeviceGrid *o = other.GridSelect;
    EXPECT_EQ(o->columnWidth(o->columnOf("opis")), 140);
    EXPECT_EQ(o->horizontalHeader()->logicalIndex(0), o->columnOf("opis"));
    EXPECT_EQ(o->columnLayout(), g->columnLayout());

    // A damaged text changes only what it can name and read.
    const int msgWidth = o->columnWidth(o->columnOf("msg"));
    // Only known names with readable widths change anything: nosuch is skipped, Cas keeps 127 as
    // "abc" is no number, msg keeps its width as -4 is refused, yet Cas moves to the front as the
    // first known name.
    o->setColumnLayout(QStringLiteral("nosuch=5,Cas=abc,msg=-4,,=,dv"));
    EXPECT_EQ(o->columnWidth(o->columnOf("Cas")), 127);
    EXPECT_EQ(o->columnWidth(o->columnOf("msg")), msgWidth);
    EXPECT_EQ(o->horizontalHeader()->logicalIndex(0), o->columnOf("Cas"));
}

// The rule both kinds of grid keep their titles' room by: a longer title
// widens a column still at the width the grid gave, never below the width
// first asked, and leaves one the user or a stored layout sized.
TEST(GivenColumnWidths, ALongerTitleWidensOnlyAColumnStillAtTheGivenWidth)
{
    ensureApplication("test_devicegrid");
    // A low minimum section size, so the header's own floor plays no part in the widths checked.
    QStandardItemModel model(0, 2);
    QHeaderView header(Qt::Horizontal);
    header.setMinimumSectionSize(4);
    header.setModel(&model);
    GivenColumnWidths given;
    // Both columns are given 60, the width each may never fall below through fit.
    given.give(header, 0, QStringLiteral("a"), 60);
    given.give(header, 1, QStringLiteral("b"), 60);
    // A title needing 90 widens the given column; a later title needing 30 brings it back to 60,
    // not below.
    given.fit(header, 0, QStringLiteral("a"), 90);
    EXPECT_EQ(header.sectionSize(0), 90);
    given.fit(header, 0, QStringLiteral("a"), 30); // a shorter title again
    EXPECT_EQ(header.sectionSize(0), 60);
    // A width set by hand is left by fit, unless the last argument says the grid is setting its
    // columns anew.
    header.resizeSection(1, 45); // the user
    given.fit(header, 1, QStringLiteral("b"), 90);
    EXPECT_EQ(header.sectionSize(1), 45);
    given.fit(header, 1, QStringLiteral("b"), 90, true); // the grid sets its columns anew
    EXPECT_EQ(header.sectionSize(1), 90);
    // After clear no column is given, so even a fit marked anew leaves column 0 at 60.
    given.clear();
    given.fit(header, 0, QStringLiteral("a"), 200, true); // no longer given
    EXPECT_EQ(header.sectionSize(0), 60);
}

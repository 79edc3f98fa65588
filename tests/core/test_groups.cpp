// The device groups against the stand-in service: the group menu and the
// filter of the device states it chooses, the groups dataset the special
// reports choose from, the editor's list and its save into the user record (read back
// from the service's database), and the packet loader while a group is shown.
#include "mainwindowservice.h"

#include "dblookupcombo.h"
#include "devicegroups.h"
#include "ffilters.h"
#include "picturebutton.h"
#include "radvance.h"
#include "ruleedit.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

using namespace flotar;
using namespace flotar::testing;

namespace {

const QStringList kAllDevices = {"1001", "1002", "1003", "1004", "1005", "1006",
                                 "1007", "1008", "1009", "1010", "1011"};

class Groups : public MainWindowService
{
protected:
    void SetUp() override
    {
        MainWindowService::SetUp();
        ASSERT_TRUE(poll());
    }
    void TearDown() override
    {
        delete FFilters;
        FFilters = nullptr;
        MainWindowService::TearDown();
    }
    // The editor as the start-up makes it, over the saved text.
    void editor(const QString &saved)
    {
        delete FFilters;
        f->Cusr->Edit();
        f->Cusr->FieldByName(QStringLiteral("filters"))->SetAsString(saved);
        f->Cusr->Post();
        FFilters = new TFFilters;
    }
    QString saved() const { return f->Cusr->FieldByName(QStringLiteral("filters"))->AsString(); }
    QStringList shown() const
    {
        QStringList ids;
        const int id = f->Cnaprave->FieldIndex(QStringLiteral("idnaprava"));
        for (int r = 0; r < f->Cnaprave->RecordCount(); ++r)
            ids << f->Cnaprave->TextAt(r, id);
        ids.sort();
        return ids;
    }
    // The texts of the visible group items (1 to 19).
    QStringList menu() const
    {
        QStringList out;
        const QList<QAction *> items = f->pfilters->actions();
        for (int i = 1; i < items.size(); ++i)
            if (items[i]->isVisible())
                out << items[i]->text();
        return out;
    }
    QList<std::pair<QString, QString>> groupRows() const
    {
        QList<std::pair<QString, QString>> rows;
        TClientDataSet *c = FFilters->cfilters;
        for (int r = 0; r < c->RecordCount(); ++r)
            rows.append({c->TextAt(r, 0), c->TextAt(r, 1)});
        return rows;
    }
    void chooseLine(int row)
    {
        FFilters->Efilters->setCurrentRow(row);
        FFilters->EfiltersClick();
    }
    QString webFilters() { return value(QStringLiteral("SELECT filters FROM web WHERE un='demo'")).toString(); }
};

} // namespace

TEST_F(Groups, MenuItemShowsTheDevicesOfItsOwnLine)
{
    const struct {
        const char *name;
        const char *text;
        int item;
        QStringList shown;
    } cases[] = {
        {"T before T2: T", "T;1001\r\nT2;1002,1003\r\n", 1, {"1001"}},
        {"T before T2: T2", "T;1001\r\nT2;1002,1003\r\n", 2, {"1002", "1003"}},
        {"a name inside the ids of a later line", "100;1002\r\nX;1001\r\n", 1, {"1002"}},
        {"brez beside Obrezovanje", "Obrezovanje;1001\r\nbrez;1002\r\n", 0, kAllDevices},
        {"an empty place between ids", "A;1001,,1003\r\n", 1, {"1001", "1003"}},
        {"blanks around ids", "B; 1001 , 1002 \r\n", 1, {"1001", "1002"}},
        // Ids no device has, with letters, a blank and a quote: the filter
        // still holds and shows only the group's one real device.
        {"ids with letters", "C;AB-12,x y,o'k,1004\r\n", 1, {"1004"}},
        {"a name without ids", "D;\r\n", 1, kAllDevices},
        {"an empty line between groups", "E;1001\r\n\r\nF;1002\r\n", 2, {"1002"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        editor(QString::fromUtf8(c.text));
        f->klikfilter(1); // a group shown first: the next choice must replace it
        f->klikfilter(c.item);
        EXPECT_EQ(shown(), c.shown);
        EXPECT_EQ(f->GroupChosen, c.item > 0);
        EXPECT_TRUE(f->PageState.SelectionChanged);
        if (c.item == 0) {
            EXPECT_EQ(f->pfilter->text(), QStringLiteral("brez"));
        }
    }
    editor(QStringLiteral("A;1001, 1003\r\n"));
    f->klikfilter(1);
    EXPECT_EQ(f->Cnaprave->Filter(), QStringLiteral("idnaprava='1001' or idnaprava='1003'"));
    EXPECT_EQ(f->pfilter->text(), QStringLiteral("A"));
}

TEST_F(Groups, MenuHasNineteenSlotsAndGroupsDatasetFollowsTheSavedText)
{
    QString text;
    for (int i = 1; i <= 20; ++i)
        text += QStringLiteral("G%1;%2\r\n").arg(i).arg(1000 + (i % 11) + 1);
    editor(text);
    QStringList nineteen;
    for (int i = 1; i <= 19; ++i)
        nineteen << QStringLiteral("G%1").arg(i);
    EXPECT_EQ(menu(), nineteen);
    EXPECT_EQ(f->pfilters->actions().size(), 20);
    f->klikfilter(19);
    EXPECT_EQ(f->pfilter->text(), QStringLiteral("G19"));
    EXPECT_EQ(groupRows().size(), 20);

    // A line without ";" is no group; "&" shows as itself; an empty line and a
    // name without ids give no row; the ids text keeps its commas; a long
    // line fits.
    const QString longIds = QStringLiteral("1001,").repeated(300) + QStringLiteral("1002");
    editor(QStringLiteral("bez podpičja\r\nR&D;1001,,1003\r\n\r\nPrazna;\r\n") + QStringLiteral("x").repeated(40)
           + QLatin1Char(';') + longIds + QStringLiteral("\r\n"));
    EXPECT_EQ(menu(), (QStringList{"R&&D", "Prazna", QStringLiteral("x").repeated(40)}));
    f->klikfilter(1);
    EXPECT_EQ(f->pfilter->text(), QStringLiteral("R&D"));
    EXPECT_EQ(shown(), (QStringList{"1001", "1003"}));
    EXPECT_EQ(groupRows(), (QList<std::pair<QString, QString>>{
                               {"R&D", "1001,,1003"}, {QStringLiteral("x").repeated(40), longIds}}));
    // The special reports choose among the same rows.
    Tradvance reports;
    reports.efilters->setText(QStringLiteral("x").repeated(40));
    EXPECT_EQ(reports.GroupIds(), longIds);
    EXPECT_EQ(reports.GroupDataSet(), FFilters->cfilters);
}

TEST_F(Groups, ListEditsReachTheMenuAtOnceAndTheFilterAtTheNextClick)
{
    editor(QStringLiteral("T;1001\r\nT2;1002,1003\r\n"));
    f->klikfilter(1);

    // A click on T2's line fills the edits; the filter stays on the chosen T.
    chooseLine(1);
    EXPECT_EQ(FFilters->Egroup->text(), QStringLiteral("T2"));
    EXPECT_EQ(FFilters->Eids->text(), QStringLiteral("1002,1003"));
    EXPECT_EQ(FFilters->lfilter->text(), QStringLiteral("T2"));
    EXPECT_EQ(shown(), QStringList{"1001"});

    // T's line changed: the menu at once, the filter at the next click.
    FFilters->Efilters->setCurrentRow(0);
    FFilters->Egroup->setText(QStringLiteral("T"));
    FFilters->Eids->setText(QStringLiteral("1004,1005"));
    FFilters->BtnEditClick();
    EXPECT_EQ(shown(), QStringList{"1001"});
    chooseLine(1);
    EXPECT_EQ(shown(), (QStringList{"1004", "1005"}));

    // Added and deleted lines.
    FFilters->Egroup->setText(QStringLiteral("Novi"));
    FFilters->Eids->setText(QStringLiteral("1006"));
    FFilters->btnAddClick();
    EXPECT_EQ(menu(), (QStringList{"T", "T2", "Novi"}));
    FFilters->Efilters->setCurrentRow(1);
    FFilters->BtndeleteClick();
    EXPECT_EQ(menu(), (QStringList{"T", "Novi"}));
    EXPECT_TRUE(messages.isEmpty());

    // Without a chosen line: the message, and nothing changes.
    ASSERT_EQ(FFilters->Efilters->currentRow(), -1);
    for (auto op : {&TFFilters::BtnEditClick, &TFFilters::BtndeleteClick}) {
        messages.clear();
        (FFilters->*op)();
        EXPECT_EQ(messages, QStringList{QStringLiteral("Izberite filter na seznamu, predno ga želite pobrisati")});
    }
    messages.clear();
    FFilters->EfiltersClick();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Izberite filter na seznamu ...")});
    EXPECT_EQ(FFilters->Lines(), (QStringList{"T;1004,1005", "Novi;1006"}));

    // "izhod": the menu keeps the edited names; opening again shows the saved text.
    FFilters->show();
    FFilters->AdvGlassButton3Click();
    EXPECT_FALSE(FFilters->isVisible());
    EXPECT_EQ(menu(), (QStringList{"T", "Novi"}));
    f->BtnFilterClick();
    EXPECT_TRUE(FFilters->isVisible());
    EXPECT_EQ(FFilters->Lines(), (QStringList{"T;1001", "T2;1002,1003"}));
    EXPECT_EQ(groupRows().size(), 2);
}

TEST_F(Groups, SaveWritesTheUserRecordOrChangesNothing)
{
    const QString before = webFilters();
    const struct {
        const char *name;
        QStringList lines;
        QString fault;
        QString message; // empty: saved
    } cases[] = {
        {"refused by the service", {"A;1001"}, QStringLiteral("ExecSQL~filters:code=7@1"),
         QStringLiteral("Cannot access 127.0.0.1 server: 7")},
        {"longer than the user record",
         {QStringLiteral("Dolga;") + QStringLiteral("1001,").repeated(400)},
         QString(),
         QStringLiteral("Skupine obsegajo 2008 znakov, zapis uporabnika jih sprejme 2000: nič ni shranjeno.")},
        {"an apostrophe and the line ends", {"Tovorna d'Or;1001,1002", "Osebna;1004"}, QString(), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        editor(before);
        const QString savedBefore = saved();
        FFilters->show();
        FFilters->SetLines(c.lines);
        if (!c.fault.isEmpty())
            fault(c.fault);
        messages.clear();
        const int calls = callCount(QStringLiteral("ExecSQL"));
        FFilters->AdvGlassButton4Click();
        if (c.message.isEmpty()) {
            const QString text = c.lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
            EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(webFilters(), text);
            EXPECT_EQ(saved(), text);
            EXPECT_EQ(groupRows(), (QList<std::pair<QString, QString>>{{"Tovorna d'Or", "1001,1002"}, {"Osebna", "1004"}}));
            EXPECT_FALSE(FFilters->isVisible());
        } else {
            EXPECT_EQ(messages, QStringList{c.message});
            EXPECT_EQ(webFilters(), before);
            EXPECT_EQ(saved(), savedBefore);
            EXPECT_EQ(groupRows().size(), 3);
            EXPECT_TRUE(FFilters->isVisible());
            EXPECT_EQ(FFilters->Lines(), c.lines);
            if (c.fault.isEmpty()) {
                EXPECT_EQ(callCount(QStringLiteral("ExecSQL")), calls);
            }
        }
    }
    // Each save made its own interface on ctrack, at the default service host.
    EXPECT_EQ(f->ctrack->host(), QStringLiteral("127.0.0.1"));
}

TEST_F(Groups, NoNewDeviceIsAddedWhileAGroupIsShown)
{
    service_->run(QStringLiteral("CREATE TEMP TABLE nova AS SELECT * FROM naprave WHERE idnaprava='1001'"));
    service_->run(QStringLiteral("UPDATE nova SET idnaprava='1099', opis='Nova'"));
    service_->run(QStringLiteral("INSERT INTO naprave SELECT * FROM nova"));
    editor(QStringLiteral("Tovorna;1001,1002,1003\r\n"));
    f->klikfilter(1);
    ASSERT_TRUE(poll());
    EXPECT_EQ(shown(), (QStringList{"1001", "1002", "1003"}));
    f->klikfilter(0);
    EXPECT_FALSE(shown().contains(QStringLiteral("1099")));
    ASSERT_TRUE(poll());
    EXPECT_TRUE(shown().contains(QStringLiteral("1099")));
}

TEST_F(Groups, LabelFiltriranjeLetsTheMapDock)
{
    MapReady = false;
    f->lfilterClick();
    EXPECT_TRUE(MapReady);
    MapReady = false;
}

// The editor's two edits with what a group line cannot hold: a name with
// the line's ";", empty, too long for the groups dataset or outside
// Windows-1250; ids that are not devices of the user's list or hold the
// line's ";". "dodaj novo" and "spremeni trenutno" refuse them with the
// field's words and keep what was typed; the list, the saved text and the
// user record on the service stay as they were.
TEST_F(Groups, EditsAGroupLineCannotHoldAreRefusedAndNothingIsStored)
{
    const QString saved0 = QStringLiteral("T;1001\r\nT2;1002,1003\r\n");
    const struct {
        const char *group;
        const char *ids;
        const char *message;
    } cases[] = {
        {"Sk;upina", "1001", "Polje »skupina« ne sprejme znakov ;: ločujejo vrednosti v datoteki ali seznamu."},
        {"", "1001", "Polje »skupina« ne sme biti prazno."},
        {"Tovorna vozila podjetja Kovinar", "1001", "Polje »skupina« sprejme največ 30 znakov, vpisanih je 31."},
        {"Skupina 😀", "1001", "Polje »skupina« ne sprejme znakov 😀: shranjeni bi bili kot »?«."},
        {"Skupina", "9999", "Naprave z ID 9999 ni na seznamu naprav."},
        {"Skupina", "abc", "Naprave z ID abc ni na seznamu naprav."},
        {"Skupina", "-1", "Naprave z ID -1 ni na seznamu naprav."},
        {"Skupina", "1001, 1002,,10011", "Naprave z ID 10011 ni na seznamu naprav."},
        {"Skupina", "1001;1002", "Polje »seznam ID naprav« ne sprejme znakov ;: ločujejo vrednosti v datoteki ali seznamu."},
        {"Skupina", "1001,中", "Polje »seznam ID naprav« ne sprejme znakov 中: shranjeni bi bili kot »?«."},
    };
    editor(saved0);
    const QString web0 = webFilters();
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.group) + " | " + c.ids);
        for (auto op : {&TFFilters::btnAddClick, &TFFilters::BtnEditClick}) {
            messages.clear();
            FFilters->Efilters->setCurrentRow(1);
            FFilters->Egroup->setText(QString::fromUtf8(c.group));
            FFilters->Eids->setText(QString::fromUtf8(c.ids));
            (FFilters->*op)();
            EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.message)});
            EXPECT_EQ(FFilters->Lines(), (QStringList{"T;1001", "T2;1002,1003"}));
            EXPECT_EQ(FFilters->Egroup->text(), QString::fromUtf8(c.group));
            EXPECT_EQ(FFilters->Eids->text(), QString::fromUtf8(c.ids));
        }
        EXPECT_EQ(menu(), (QStringList{"T", "T2"}));
        EXPECT_EQ(saved(), saved0);
        EXPECT_EQ(webFilters(), web0);
    }
    // The list as it stands is what a save can write.
    messages.clear();
    FFilters->show();
    FFilters->AdvGlassButton4Click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(webFilters(), saved0);
    EXPECT_EQ(saved(), saved0);
    EXPECT_EQ(groupRows(), (QList<std::pair<QString, QString>>{{"T", "1001"}, {"T2", "1002,1003"}}));

    // Typed, the line's ";" never reaches the name.
    std::vector<QString> told;
    RefusalToldHook = [&told](QWidget *, const QString &m) { told.push_back(m); };
    FFilters->Egroup->clear();
    QTest::keyClicks(FFilters->Egroup, QStringLiteral("Sk;upina"));
    RefusalToldHook = nullptr;
    EXPECT_EQ(FFilters->Egroup->text(), QStringLiteral("Skupina"));
    EXPECT_EQ(told, std::vector<QString>{QStringLiteral(
                        "Polje »skupina« ne sprejme znakov ;: ločujejo vrednosti v datoteki ali seznamu.")});
}

// The alarm window on its own (offscreen, a temporary program folder): what
// a tick with a new row does, the sound, the buttons, the order of the list,
// what reaches "alarmi.cds" and "Flotar.ini".
#include <gtest/gtest.h>

#include "appdir.h"
#include "clientdataset.h"
#include "falarm.h"
#include "inifile.h"
#include "langhooks.h"
#include "programfolder.h"
#include "testapp.h"

#include <QApplication>
#include <QCheckBox>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QLineEdit>
#include <QTest>
#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>


using namespace flotar;

namespace {

struct AlarmWindow : ::testing::Test
{
    static void SetUpTestSuite()
    {
        ensureApplication("test_alarm");
    }

    QTemporaryDir home;
    QStringList sounds;
    QStringList shown; // notices to the user

    void SetUp() override
    {
        useProgramFolder(home);
        open();
    }
    void TearDown() override
    {
        LngLookup = nullptr;
        delete fAlarm;
        fAlarm = nullptr;
        resetAppDirForTests();
    }
    // A window as the program makes it, its timer left to the test.
    void open()
    {
        fAlarm = new TfAlarm;
        fAlarm->timeralarm->stop();
        fAlarm->SoundPlayer = [this](const QString &path) { sounds << path; };
        fAlarm->ShowMessage = [this](const QString &text) { shown << text; };
        QCoreApplication::processEvents(); // what the window tells after its creation
    }
    // Cuts the saved list short, as a write stopped half-way would; what is
    // left of it.
    QByteArray cutList()
    {
        QFile f(appPath(QStringLiteral("alarmi.cds")));
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        const QByteArray cut = f.readAll().chopped(9);
        f.resize(cut.size());
        return cut;
    }
    void restart()
    {
        delete fAlarm;
        open();
    }
    QString soundFile() const { return home.filePath(QStringLiteral("notify.wav")); }
    void writeSound() const
    {
        QFile f(soundFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("RIFF");
    }
    // "cas|type|descr|status" of every row in the list's order.
    static QStringList rows()
    {
        QStringList out;
        TClientDataSet *ds = fAlarm->calarmi;
        for (int i = 0; i < ds->RecordCount(); ++i)
            out << QStringList{ds->TextAt(i, 0), ds->TextAt(i, 1), ds->TextAt(i, 2), ds->TextAt(i, 3)}.join('|');
        return out;
    }
    static QColor textColor(int row)
    {
        QAbstractItemModel *m = fAlarm->grdiEvents->model();
        return m->data(m->index(row, 2), Qt::ForegroundRole).value<QColor>();
    }
};

// ---- a new row on a tick -------------------------------------------------------------

TEST_F(AlarmWindow, NewRowShowsTheWindowWithTheSoundOnlyWhenAlarmsAreOn)
{
    const struct
    {
        bool alarmsOn, soundOn, file;
        bool shown, played;
    } cases[] = {
        {true, true, true, true, true},
        {true, false, true, true, false},   // sound off: still in front
        {true, true, false, true, false},   // no sound file: nothing plays
        {false, true, true, false, false},  // alarms off: nothing at all
    };
    for (const auto &c : cases) {
        QFile::remove(soundFile());
        if (c.file)
            writeSound();
        sounds.clear();
        fAlarm->hide();
        fAlarm->Calarm->setChecked(c.alarmsOn);
        fAlarm->Csound->setChecked(c.soundOn);
        const int before = fAlarm->calarmi->RecordCount();
        fAlarm->AddAlarm(QStringLiteral("10.12.2025 10:00:0") + QString::number(before), QStringLiteral("alarm"),
                         QStringLiteral("alarm: 1003"));
        ASSERT_TRUE(fAlarm->NewAlarm);
        fAlarm->timeralarmTimer();
        const std::string name = "alarms " + std::to_string(c.alarmsOn) + " sound " + std::to_string(c.soundOn)
                                 + " file " + std::to_string(c.file);
        EXPECT_EQ(fAlarm->isVisible(), c.shown) << name;
        EXPECT_EQ(sounds, c.played ? QStringList{soundFile()} : QStringList()) << name;
        EXPECT_EQ(fAlarm->NewAlarm, !c.alarmsOn) << name;
        // Nothing new: the next tick leaves the window as it is and is silent.
        fAlarm->hide();
        fAlarm->timeralarmTimer();
        EXPECT_FALSE(fAlarm->isVisible()) << name;
    }
}

// Qt Multimedia itself, on a short tone: with no audio output (CI, Xvfb) the
// tick does not wait for a device, and the window still comes up.
TEST_F(AlarmWindow, RealPlayerNeverHoldsUpTheTick)
{
    fAlarm->SoundPlayer = nullptr;
    QFile f(soundFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const int rate = 8000, samples = 800;
    QDataStream out(&f);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + samples * 2);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(samples * 2);
    for (int i = 0; i < samples; ++i)
        out << qint16((i / 10) % 2 ? 3000 : -3000);
    f.close();

    for (int i = 0; i < 2; ++i) {
        fAlarm->hide();
        fAlarm->NewAlarm = true;
        QElapsedTimer t;
        t.start();
        fAlarm->timeralarmTimer();
        EXPECT_LT(t.elapsed(), 60000); // a hang guard, not a speed figure
        EXPECT_TRUE(fAlarm->isVisible());
    }
}

// ---- buttons -------------------------------------------------------------------------------

TEST_F(AlarmWindow, ConfirmTurnsTheRowBlackDeleteRemovesItBothReachTheFile)
{
    fAlarm->AddAlarm(QStringLiteral("10.12.2025 10:00:00"), QStringLiteral("gd-in"), QStringLiteral("garmin sporočilo: 1001"), 1);
    fAlarm->AddAlarm(QStringLiteral("10.12.2025 11:00:00"), QStringLiteral("alarm"), QStringLiteral("alarm: 1003"));
    ASSERT_EQ(rows(), (QStringList{QStringLiteral("10.12.2025 11:00:00|alarm|alarm: 1003|"),
                                   QStringLiteral("10.12.2025 10:00:00|gd-in|garmin sporočilo: 1001|1")}));
    EXPECT_EQ(textColor(0), QColor(Qt::black)); // an input alarm has no status
    EXPECT_EQ(textColor(1), QColor(Qt::red));

    fAlarm->grdiEvents->selectRow(1);
    ASSERT_EQ(fAlarm->calarmi->RecNo(), 2);
    // The query finds its events again every tick; the chosen row stays chosen.
    EXPECT_FALSE(fAlarm->AddAlarm(QStringLiteral("10.12.2025 11:00:00"), QStringLiteral("alarm"),
                                  QStringLiteral("alarm: 1003")));
    ASSERT_EQ(fAlarm->calarmi->RecNo(), 2);
    fAlarm->AdvGlassButton1Click();
    EXPECT_EQ(textColor(1), QColor(Qt::black));
    restart();
    EXPECT_EQ(rows().last(), QStringLiteral("10.12.2025 10:00:00|gd-in|garmin sporočilo: 1001|2"));

    fAlarm->grdiEvents->selectRow(0);
    fAlarm->BtnNewClick();
    restart();
    EXPECT_EQ(rows(), QStringList{QStringLiteral("10.12.2025 10:00:00|gd-in|garmin sporočilo: 1001|2")});

    // On an empty list both buttons do nothing: no row, no file.
    fAlarm->BtnNewClick();
    EXPECT_EQ(fAlarm->calarmi->RecordCount(), 0);
    ASSERT_TRUE(QFile::remove(appPath(QStringLiteral("alarmi.cds"))));
    fAlarm->AdvGlassButton1Click();
    fAlarm->BtnNewClick();
    EXPECT_EQ(fAlarm->calarmi->RecordCount(), 0);
    EXPECT_FALSE(QFile::exists(appPath(QStringLiteral("alarmi.cds"))));
}

// The grid only shows the list: keys, a double click and the model itself
// change no cell, and the file keeps its bytes (the buttons above are the
// only writers the user has).
TEST_F(AlarmWindow, TypingIntoTheGridChangesNothingAndWritesNothing)
{
    fAlarm->AddAlarm(QStringLiteral("10.12.2025 10:00:00"), QStringLiteral("gd-in"), QStringLiteral("garmin sporočilo: 1001"), 1);
    fAlarm->AddAlarm(QStringLiteral("10.12.2025 11:00:00"), QStringLiteral("alarm"), QStringLiteral("alarm: 1003"));
    const QString file = appPath(QStringLiteral("alarmi.cds"));
    const auto bytes = [&file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    ASSERT_FALSE(before.isEmpty());
    const QStringList rowsBefore = rows();
    const QFileInfo info(file);
    const QDateTime written = info.lastModified();

    fAlarm->show();
    QTableView *grid = fAlarm->grdiEvents;
    QAbstractItemModel *m = grid->model();
    for (int col = 0; col < m->columnCount(); ++col) {
        for (int row = 0; row < m->rowCount(); ++row) {
            const QModelIndex idx = m->index(row, col);
            SCOPED_TRACE(::testing::Message() << "row " << row << " column " << col);
            EXPECT_FALSE(m->flags(idx) & Qt::ItemIsEditable);
            EXPECT_FALSE(m->setData(idx, QStringLiteral("1")));
            grid->setFocus();
            grid->setCurrentIndex(idx);
            // what a user typing a layer ID into the wrong window sends
            QTest::keyClick(grid, Qt::Key_F2);
            QTest::keyClicks(grid, QStringLiteral("Demo prevozi d.o.o."));
            QTest::keyClick(grid, Qt::Key_Return);
            QTest::keyClicks(grid, QStringLiteral("00.00.0000"));
            QTest::keyClick(grid, Qt::Key_Backspace);
            QTest::keyClick(grid, Qt::Key_Delete);
            QTest::keyClick(grid, Qt::Key_Tab);
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(idx).center());
            QTest::keyClicks(grid->viewport(), QStringLiteral("1"));
            QTest::keyClick(grid, Qt::Key_Enter);
            EXPECT_TRUE(grid->findChildren<QLineEdit *>().isEmpty()); // no cell editor opened
        }
    }
    EXPECT_EQ(rows(), rowsBefore);
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(QFileInfo(file).lastModified(), written);
    restart();
    EXPECT_EQ(rows(), rowsBefore);
}

// A list that does not load is moved aside before a writer can save over
// it; the user is told once, in the language of the table.
TEST_F(AlarmWindow, ADamagedListIsKeptAsideAndToldOnce)
{
    fAlarm->AddAlarm(QStringLiteral("10.12.2025 10:00:00"), QStringLiteral("alarm"), QStringLiteral("alarm: 1003"));
    fAlarm->AddAlarm(QStringLiteral("10.12.2025 11:00:00"), QStringLiteral("gd-in"), QStringLiteral("garmin sporočilo: 1001"), 1);
    const QString file = appPath(QStringLiteral("alarmi.cds"));
    const QByteArray cut = cutList();
    restart();
    EXPECT_EQ(shown, QStringList{QStringLiteral("Datoteke z alarmi ni bilo mogoče prebrati, shranjena je kot "
                                                "alarmi.cds.bak. Program nadaljuje s praznim seznamom.")});
    EXPECT_EQ(fAlarm->calarmi->RecordCount(), 0);
    QFile aside(file + QStringLiteral(".bak"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), cut);
    aside.close();

    // The first new alarm writes a new list; the damaged one stays aside, and
    // nothing more is told.
    shown.clear();
    fAlarm->AddAlarm(QStringLiteral("10.12.2025 12:00:00"), QStringLiteral("alarm"), QStringLiteral("alarm: 1003"));
    restart();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(rows(), QStringList{QStringLiteral("10.12.2025 12:00:00|alarm|alarm: 1003|")});
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), cut);

    // With a translation in the table.
    LngLookup = [](const QString &form, const QString &control, const QString &property, bool) -> std::optional<QString> {
        if (form == QLatin1String("fAlarm") && control == QLatin1String("const") && property == QLatin1String("KeptAside"))
            return QStringLiteral("The alarm list could not be read; it is kept as <par>.");
        return std::nullopt;
    };
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    restart();
    EXPECT_EQ(shown, QStringList{QStringLiteral("The alarm list could not be read; it is kept as alarmi.cds.1.bak.")});
}

// Where no copy can be made (a full disk) the notice says so, the list
// goes on empty, and no new alarm is saved over the damaged file.
TEST_F(AlarmWindow, ADamagedListThatCannotBeKeptAsideIsToldAndNeverWrittenOver)
{
    fAlarm->AddAlarm(QStringLiteral("10.12.2025 10:00:00"), QStringLiteral("alarm"), QStringLiteral("alarm: 1003"));
    const QString file = appPath(QStringLiteral("alarmi.cds"));
    const QByteArray cut = cutList();
    const auto copyAside = KeepAsideCopy;
    KeepAsideCopy = [](const QString &, const QString &) { return false; };
    restart();
    KeepAsideCopy = copyAside;
    EXPECT_EQ(shown, QStringList{QStringLiteral("Datoteke z alarmi alarmi.cds ni bilo mogoče prebrati niti shraniti "
                                                "ob strani; program je ne prepiše in nadaljuje s praznim seznamom, "
                                                "ki se ne shrani.")});
    EXPECT_EQ(fAlarm->calarmi->RecordCount(), 0);
    fAlarm->AddAlarm(QStringLiteral("10.12.2025 12:00:00"), QStringLiteral("alarm"), QStringLiteral("alarm: 1003"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), cut);
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".bak")));
}

// ---- order and settings ---------------------------------------------------------------------

TEST_F(AlarmWindow, NewestFirstAcrossAMonthsAndAYearsEndAlsoFromTheFile)
{
    const QStringList times = {QStringLiteral("31.12.2025 23:00:00"), QStringLiteral("01.02.2026 08:00:00"),
                               QStringLiteral("31.01.2026 23:59:59"), QStringLiteral("02.01.2026 00:00:00")};
    for (const QString &t : times)
        fAlarm->AddAlarm(t, QStringLiteral("alarm"), QStringLiteral("alarm: 1003"));
    const QStringList expected = {QStringLiteral("01.02.2026 08:00:00|alarm|alarm: 1003|"),
                                  QStringLiteral("31.01.2026 23:59:59|alarm|alarm: 1003|"),
                                  QStringLiteral("02.01.2026 00:00:00|alarm|alarm: 1003|"),
                                  QStringLiteral("31.12.2025 23:00:00|alarm|alarm: 1003|")};
    EXPECT_EQ(rows(), expected);
    restart();
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(fAlarm->calarmi->RecNo(), 1);
    // The file keeps the time as text: the key of the writers still finds it.
    EXPECT_EQ(fAlarm->calarmi->FieldByName(QStringLiteral("cas"))->DataType(), FieldType::String);
    EXPECT_FALSE(fAlarm->AddAlarm(QStringLiteral("31.01.2026 23:59:59"), QStringLiteral("alarm"),
                                  QStringLiteral("alarm: 1003")));
    // Another device's alarm in the same second is an alarm of its own.
    EXPECT_TRUE(fAlarm->AddAlarm(QStringLiteral("31.01.2026 23:59:59"), QStringLiteral("alarm"),
                                 QStringLiteral("alarm: 1004")));
    EXPECT_EQ(fAlarm->calarmi->RecordCount(), 5);
    EXPECT_EQ(fAlarm->grdiEvents->model()->data(fAlarm->grdiEvents->model()->index(0, 0)).toString(),
              QStringLiteral("01.02.2026 08:00:00"));
}

TEST_F(AlarmWindow, SettingsAreTickedAtFirstAndSurviveARestart)
{
    EXPECT_TRUE(fAlarm->Csound->isChecked());
    EXPECT_TRUE(fAlarm->Calarm->isChecked());
    fAlarm->Csound->setChecked(false);
    restart();
    EXPECT_FALSE(fAlarm->Csound->isChecked());
    EXPECT_TRUE(fAlarm->Calarm->isChecked());
    fAlarm->Csound->setChecked(true);
    fAlarm->Calarm->setChecked(false);
    restart();
    EXPECT_TRUE(fAlarm->Csound->isChecked());
    EXPECT_FALSE(fAlarm->Calarm->isChecked());
    IniFile ini(appPath(QStringLiteral("Flotar.ini")));
    EXPECT_EQ(ini.readString(QStringLiteral("fAlarm"), QStringLiteral("Calarm.Checked"), {}), QStringLiteral("0"));
    EXPECT_EQ(ini.readString(QStringLiteral("fAlarm"), QStringLiteral("Csound.Checked"), {}), QStringLiteral("1"));
}

} // namespace

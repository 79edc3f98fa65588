// The language table in the windows: every kind of translatable control, the
// harvest, the docked map kept apart from the main window, the start-up's
// language choice, the language button, and the demo table against the
// windows it translates. Offscreen, against the stand-in service.
#include "mainwindowfixture.h"

#include "chrome.h"
#include "clicklabel.h"
#include "cp1250.h"
#include "datagrid.h"
#include "datasetmodel.h"
#include "devicegrid.h"
#include "flng.h"
#include "formutils.h"
#include "ferr.h"
#include "flatcheckbox.h"
#include "flogin.h"
#include "fnaprava.h"
#include "fupdate.h"
#include "inifile.h"
#include "langhooks.h"
#include "lngtable.h"
#include "lngrows.h"
#include "lngtranslate.h"
#include "picturebutton.h"
#include "radiogroup.h"
#include "settingsfile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSet>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

using namespace flotar;

namespace {

QString field(const TClientDataSet &lng, int row, const char *name)
{
    return lng.TextAt(row, lng.FieldIndex(QString::fromLatin1(name)));
}

// A window with one control of every translatable kind.
struct Sample
{
    QWidget window;
    QLabel *label, *blanked;
    chrome::GlassButton *glass;
    chrome::PictureButton *picture;
    QCheckBox *check;
    chrome::FlatCheckBox *flat;
    QToolButton *tool;
    QGroupBox *group;
    QTabWidget *tabs;
    TClientDataSet data;
    TDataSetModel *model;
    QTableView *grid;
    QMenu *popup;
    chrome::RadioGroup *plainRadio, *namedRadio;

    Sample()
    {
        window.setObjectName(QStringLiteral("Fokno"));
        label = MakeNamed<QLabel>("Label1", QStringLiteral("napis"), &window);
        label->resize(label->sizeHint());
        blanked = MakeNamed<QLabel>("Label2", QStringLiteral("drugi"), &window);
        blanked->resize(60, 20);
        glass = MakeNamed<chrome::GlassButton>("Glass1", QStringLiteral("potrdi"), &window);
        picture = MakeNamed<chrome::PictureButton>("Pic1", &window);
        picture->setText(QStringLiteral("sledenje"));
        check = MakeNamed<QCheckBox>("Check1", QStringLiteral("vklopi"), &window);
        flat = MakeNamed<chrome::FlatCheckBox>("Flat1", QStringLiteral("vhod 1"), &window);
        tool = MakeNamed<QToolButton>("Tool1", &window);
        tool->setText(QStringLiteral("natisni"));
        group = MakeNamed<QGroupBox>("Group1", QStringLiteral("Čas"), &window);
        tabs = MakeNamed<QTabWidget>("Pages", &window);
        tabs->addTab(MakeNamed<QWidget>("TabA"), QStringLiteral("osnovni"));
        tabs->addTab(MakeNamed<QWidget>("TabB"), QStringLiteral("servis"));
        data.AddField(QStringLiteral("idnaprava"), FieldType::String, 30);
        data.AddField(QStringLiteral("opis"), FieldType::String, 30);
        data.CreateDataSet();
        model = new TDataSetModel(&data, &window);
        model->setColumns({{QStringLiteral("idnaprava"), QStringLiteral("id"), {}}, {QStringLiteral("opis"), {}, {}}});
        grid = MakeNamed<QTableView>("Grid1", &window);
        grid->setModel(model);
        popup = MakeNamed<QMenu>("Pop1", &window);
        popup->addAction(QStringLiteral("brez"))->setObjectName(QStringLiteral("itemA"));
        popup->addSeparator();
        popup->addAction(QStringLiteral("čas"))->setObjectName(QStringLiteral("itemB"));
        popup->addAction(QStringLiteral("neimenovan"));
        plainRadio = MakeNamed<chrome::RadioGroup>("Radio1", QStringLiteral("aktivacija"), &window);
        plainRadio->setItems({QStringLiteral("vstop"), QStringLiteral("izstop")});
        namedRadio = MakeNamed<chrome::RadioGroup>("Radio2", QStringLiteral("oblika"), &window);
        namedRadio->setItems({QStringLiteral("krog"), QStringLiteral("kvadrat")});
        namedRadio->setItemIndex(1);
    }
};

} // namespace

struct Language : MainWindowFixture
{
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        LngCode.clear();
        delete Ferr;
        Ferr = nullptr;
    }
    void TearDown() override
    {
        delete Ferr;
        Ferr = nullptr;
        delete Fnaprava;
        Fnaprava = nullptr;
        MainWindowFixture::TearDown();
        LngCode.clear();
    }

    void writeLngPar(const QString &code, const QByteArray &more = {})
    {
        QFile file(home.filePath(QStringLiteral("lngpar.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray text = "; the user's languages\r\n[LANGUAGE]\r\nLNG=" + code.toLatin1() + "\r\n[LANGUAGESEL]\r\n";
        for (int i = 0; i <= 11; ++i)
            text += "LNG" + QByteArray::number(i) + "="
                    + (i == 0 ? toCp1250(QStringLiteral("Slovenščina")) : "Language " + QByteArray::number(i)) + "\r\n";
        file.write(text + more);
    }

    // The demo table, read from its source as the build reads it.
    static void readDemoTable(TClientDataSet &lng)
    {
        DefineLngFields(lng);
        lng.CreateDataSet();
        QFile source(QStringLiteral(FLOTAR_SOURCE_DIR "/resources/language/lng.tsv"));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QString err;
        ASSERT_TRUE(ReadLngSource(source.readAll(), lng, &err)) << err.toStdString();
    }

    // "lng.cds" with the main menu's map entry, a map label and an error key.
    void writeLngCds()
    {
        TClientDataSet lng;
        DefineLngFields(lng);
        lng.CreateDataSet();
        // A later row of a key is never read.
        appendLngRows(lng, {{"Fflotar", "LMenuMap", "Caption", "zemljevid", "map", "Karte"},
                            {"FEarth1", "LmapFix", "Caption", "fiksiraj karto", "fix map"},
                            {"Fzgodovina", "GroupBox2", "Caption", "Hitri izbor", "Quick choice"},
                            {"err", "main_5", "Caption", "Simulacija", "Replay"},
                            {"Fflotar", "LMenuMap", "Caption", "x", "never read", "never read"}});
        ASSERT_TRUE(lng.SaveToFile(home.filePath(QStringLiteral("lng.cds"))));
    }
};

TEST_F(Language, EveryKindOfControlTakesItsTextsAndTheHarvestWritesThemBack)
{
    Sample s;
    appendLngRows(*f->LNG, {
                         {"Fokno", "Label1", "Caption", "napis", "caption"},
                         {"Fokno", "label2", "caption", "drugi", ""}, // any case; an empty text blanks
                         {"Fokno", "Glass1", "Caption", "potrdi", "confirm"},
                         {"Fokno", "Pic1", "Caption", "sledenje", "tracking"},
                         {"Fokno", "Check1", "Caption", "vklopi", "switch on"},
                         {"Fokno", "Flat1", "Caption", "vhod 1", "input 1"},
                         {"Fokno", "Tool1", "Caption", "natisni", "print"},
                         {"Fokno", "Group1", "Caption", "Čas", "Time"},
                         {"Fokno", "TabB", "Caption", "servis", "service"},
                         {"Fokno", "Grid1opis", "ColumnTitle", "opis", "description"},
                         {"Fokno", "Pop1itemB", "Caption", "čas", "time"},
                         {"Fokno", "Radio10", "Items", "vstop", "entry"},
                         {"Fokno", "Radio21", "Items", "kvadrat", "square"},
                         {"Fokno", "Radio2", "Caption", "oblika", "shape"},
                         {"Fokno", "Label1", "ColumnTitle", "x", "not a caption"},
                         {"Fflotar", "Label1", "Caption", "x", "another window's"},
                     });
    LngCode = QStringLiteral("LNG1");
    struct Case
    {
        const QString &cls;
        const char *property;
        std::function<QStringList()> shown;
        QStringList want;
    };
    const Case cases[] = {
        {lngclass::Label, "Caption", [&] { return QStringList{s.label->text(), s.blanked->text()}; },
         {"caption", ""}},
        {lngclass::GlassButton, "Caption", [&] { return QStringList{s.glass->text()}; }, {"confirm"}},
        {lngclass::PictureButton, "Caption", [&] { return QStringList{s.picture->text()}; }, {"tracking"}},
        // flat check boxes alone first, then every check box (flat ones derive)
        {lngclass::FlatCheckBox, "Caption", [&] { return QStringList{s.flat->text(), s.check->text()}; },
         {"input 1", "vklopi"}},
        {lngclass::CheckBox, "Caption", [&] { return QStringList{s.check->text()}; }, {"switch on"}},
        {lngclass::FlatButton, "Caption", [&] { return QStringList{s.tool->text()}; }, {"print"}},
        {lngclass::TabSheet, "Caption", [&] { return QStringList{s.tabs->tabText(0), s.tabs->tabText(1)}; },
         {"osnovni", "service"}},
        {lngclass::DataGrid, "ColumnTitle",
         [&] {
             return QStringList{s.model->headerData(0, Qt::Horizontal).toString(),
                                s.model->headerData(1, Qt::Horizontal).toString()};
         },
         {"id", "description"}},
        {lngclass::PopupMenu, "Caption",
         [&] {
             QStringList t;
             for (QAction *a : s.popup->actions())
                 t << a->text();
             return t;
         },
         {"brez", "", "time", "neimenovan"}},
        {lngclass::RadioGroup, "Items", [&] { return s.plainRadio->items() + s.namedRadio->items(); },
         {"entry", "izstop", "krog", "square"}},
        // a group without a "Caption" row keeps its title; the next is translated
        {lngclass::RadioGroup, "Caption", [&] { return QStringList{s.plainRadio->title(), s.namedRadio->title()}; },
         {"aktivacija", "shape"}},
        {lngclass::GroupBox, "Caption", [&] { return QStringList{s.group->title()}; }, {"Time"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cls.toStdString() + " " + c.property);
        f->TranslateComponents(&s.window, QString::fromLatin1(c.property), c.cls);
        EXPECT_EQ(c.shown(), c.want);
    }
    // Placed by hand, a label grows to a longer text and never shrinks.
    EXPECT_EQ(s.label->width(), s.label->sizeHint().width());
    EXPECT_EQ(s.blanked->width(), 60);
    EXPECT_EQ(s.namedRadio->itemIndex(), 1);
    EXPECT_EQ(s.model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("description"));
    s.data.Append(); // a change of the rows keeps the title
    s.data.FieldByName(QStringLiteral("opis"))->SetAsString(QStringLiteral("Kombi"));
    s.data.Post();
    EXPECT_EQ(s.model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("description"));

    // The harvest, twice: the same rows, with the texts shown now; the rows
    // that differ only in the case of their key ("label2") get their own.
    const int before = f->LNG->RecordCount();
    QList<int> counts;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1)
            s.glass->setText(QStringLiteral("confirm!"));
        for (const Case &c : cases)
            f->HarvestCaptions(&s.window, QString::fromLatin1(c.property), c.cls);
        counts << f->LNG->RecordCount();
    }
    EXPECT_EQ(counts[0], counts[1]);
    ASSERT_TRUE(LngLocate(*f->LNG, "Fokno", "Glass1", "Caption", true));
    EXPECT_EQ(f->LNG->FieldByName("ControlCaption")->AsString(), QStringLiteral("confirm!"));
    EXPECT_EQ(f->LNG->FieldByName("Lng1")->AsString(), QStringLiteral("confirm")); // kept
    EXPECT_EQ(f->LNG->FieldByName("ControlType")->AsString(), QStringLiteral("flotar::chrome::GlassButton"));
    const struct
    {
        const char *name, *property, *type, *text;
    } harvested[] = {
        {"Label2", "Caption", "QLabel", ""},
        {"Grid1idnaprava", "ColumnTitle", "QTableView", "id"},
        {"Pop1itemA", "Caption", "QMenu", "brez"},
        {"Radio11", "Items", "flotar::chrome::RadioGroup", "izstop"},
        {"Radio1", "Caption", "flotar::chrome::RadioGroup", "aktivacija"},
        {"TabA", "Caption", "QTabWidget", "osnovni"},
        {"Flat1", "Caption", "flotar::chrome::FlatCheckBox", "input 1"},
    };
    for (const auto &h : harvested) {
        SCOPED_TRACE(h.name);
        ASSERT_TRUE(LngLocate(*f->LNG, "Fokno", h.name, h.property, true));
        EXPECT_EQ(f->LNG->FieldByName("ControlType")->AsString(), QString::fromLatin1(h.type));
        EXPECT_EQ(f->LNG->FieldByName("ControlCaption")->AsString(), QString::fromUtf8(h.text));
    }
    // Neither the unnamed item nor the separator nor the grid itself got a row.
    EXPECT_FALSE(LngLocate(*f->LNG, "Fokno", "Pop1", "Caption", false));
    EXPECT_FALSE(LngLocate(*f->LNG, "Fokno", "Grid1", "ColumnTitle", false));
    EXPECT_GT(counts[0], before);
}

// A row placed by hand: a longer text moves what stands right of it on its
// row, by what the free room lacks; the row below and the free room of a
// short text leave everything where it was.
TEST(LanguageRow, ALongerTextMovesItsNeighboursOnItsRowOnly)
{
    ensureApplication("test_language");
    QWidget window;
    auto *caption = MakeNamed<QLabel>("Lcap", QStringLiteral("smeri"), &window);
    caption->setGeometry(10, 10, caption->sizeHint().width(), 18);
    auto *next = MakeNamed<QLabel>("Lnext", QStringLiteral("karta"), &window);
    next->setGeometry(caption->geometry().right() + 5, 12, 40, 18);
    auto *far = MakeNamed<QToolButton>("Tfar", &window);
    far->setGeometry(next->geometry().right() + 30, 8, 26, 24);
    auto *below = MakeNamed<QLabel>("Lbelow", QStringLiteral("spodaj"), &window);
    below->setGeometry(next->x(), 40, 40, 18);
    auto *roomy = MakeNamed<QLabel>("Lroomy", QStringLiteral("x"), &window);
    roomy->setGeometry(10, 70, 200, 18);
    auto *after = MakeNamed<QLabel>("Lafter", QStringLiteral("y"), &window);
    after->setGeometry(220, 70, 40, 18);
    const QPoint nextWas = next->pos(), farWas = far->pos(), belowWas = below->pos(), afterWas = after->pos();

    const QHash<QString, QString> english = {{"Lcap", "directions and more"}, {"Lroomy", "enough room"}};
    TranslateControls(&window, QStringLiteral("Caption"), lngclass::Label,
                      [&](const QString &control, const QString &) -> std::optional<QString> {
                          if (english.contains(control))
                              return english.value(control);
                          return std::nullopt;
                      });
    EXPECT_EQ(caption->width(), caption->sizeHint().width());
    const int shift = caption->geometry().right() + 1 + 4 - nextWas.x();
    ASSERT_GT(shift, 0);
    EXPECT_EQ(next->pos(), nextWas + QPoint(shift, 0));
    EXPECT_EQ(far->pos(), farWas + QPoint(shift, 0));
    EXPECT_EQ(below->pos(), belowWas);
    EXPECT_FALSE(caption->geometry().intersects(next->geometry()));
    EXPECT_EQ(roomy->width(), 200);
    EXPECT_EQ(after->pos(), afterWas);
}

TEST_F(Language, TheDockedMapIsTheMapWindowsNotTheMainWindows)
{
    open();
    MapReady = true;
    f->DockMapForm();
    ASSERT_TRUE(f->isAncestorOf(FEarth1));
    appendLngRows(*f->LNG, {{"Fflotar", "LmapFix", "Caption", "x", "main window's row"},
                      {"Fflotar", "LMenuMap", "Caption", "zemljevid", "map"},
                      {"FEarth1", "LmapFix", "Caption", "fiksiraj karto", "fix map"},
                      {"FEarth1", "LMenuMap", "Caption", "x", "map window's row"}});
    LngCode = QStringLiteral("LNG1");
    f->TranslateMainForm();
    EXPECT_EQ(f->LMenuMap->text(), QStringLiteral("map"));
    EXPECT_EQ(FEarth1->LmapFix->text(), QStringLiteral("fiksiraj karto"));
    for (QObject *o : LngControls(f, lngclass::Label))
        EXPECT_FALSE(FEarth1->isAncestorOf(qobject_cast<QWidget *>(o))) << o->objectName().toStdString();
    f->TranslateComponents(FEarth1, QStringLiteral("Caption"), lngclass::Label);
    EXPECT_EQ(FEarth1->LmapFix->text(), QStringLiteral("fix map"));
    EXPECT_EQ(f->LMenuMap->text(), QStringLiteral("map"));
}

TEST_F(Language, StartUpTakesTheCodeOfLngparAndItsWholeNumber)
{
    writeLngCds();
    struct Case
    {
        const char *what;
        const char *code; // nullptr: no "lngpar.ini"
        const char *codeAfter;
        int index;
        const char *placeholder;
        const char *menuMap;
        const char *errorTitle; // of key "main_5"; its field of Lng10 is empty
    };
    const Case cases[] = {
        {"a language", "LNG1", "LNG1", 1, "", "map", "Replay"},
        {"the eleventh language, not the second", "LNG10", "LNG10", 10, "", "Karte", ""},
        {"the built-in texts", "LNG0", "ControlCaption", 0, "", "zemljevid", "Simulacija"},
        {"no code", "", "ControlCaption", 0, "", "zemljevid", "Simulacija"},
        {"no number", "LNGx", "LNGx", -1, "not defined", "zemljevid", "Simulacija"},
        {"a number beyond the list", "LNG12", "LNG12", -1, "not defined", "zemljevid", "Simulacija"},
        {"no lngpar.ini", nullptr, "ControlCaption", -1, "", "zemljevid", "Simulacija"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(home.filePath(QStringLiteral("lngpar.ini")));
        if (c.code)
            writeLngPar(QString::fromLatin1(c.code));
        LngCode.clear();
        TFflotar *w = start();
        ASSERT_FALSE(ApplicationTerminated());
        EXPECT_EQ(LngCode, QString::fromLatin1(c.codeAfter));
        EXPECT_EQ(w->Elanguage->count(), c.code ? 12 : 0);
        EXPECT_EQ(w->Elanguage->currentIndex(), c.index);
        EXPECT_EQ(w->Elanguage->placeholderText(), QString::fromLatin1(c.placeholder));
        if (c.index >= 0) {
            EXPECT_EQ(w->Elanguage->currentText(),
                      c.index == 0 ? QStringLiteral("Slovenščina") : QStringLiteral("Language %1").arg(c.index));
        }
        EXPECT_EQ(w->LMenuMap->text(), QString::fromLatin1(c.menuMap));
        // The error window finds its key with exact case only.
        Tferr::showerror(QStringLiteral("Simulacija"), QStringLiteral("m"), false, false, QStringLiteral("main_5"));
        EXPECT_EQ(Ferr->Lc->text(), QString::fromLatin1(c.errorTitle));
        Tferr::showerror(QStringLiteral("Simulacija"), QStringLiteral("m"), false, false, QStringLiteral("Main_5"));
        EXPECT_EQ(Ferr->Lc->text(), QStringLiteral("Simulacija"));
    }
}

TEST_F(Language, ButtonTranslatesTheWindowsAndTheNextStartKeepsTheLanguage)
{
    writeLngCds();
    writeLngPar(QStringLiteral("LNG0"), "[OTHER]\r\nKEY=value, with comma\r\n");
    const QByteArray before = [&] {
        QFile file(home.filePath(QStringLiteral("lngpar.ini")));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    open();
    TFflotar *w = start();
    MapReady = true;
    w->DockMapForm();
    ASSERT_EQ(w->LMenuMap->text(), QStringLiteral("zemljevid"));
    ASSERT_EQ(Fzgodovina->findChild<QGroupBox *>(QStringLiteral("GroupBox2"))->title(), QStringLiteral("Hitri izbor"));

    // No language chosen: nothing happens.
    w->Elanguage->setCurrentIndex(-1);
    w->BtnSetLanguage->click();
    EXPECT_EQ(LngCode, QStringLiteral("ControlCaption"));
    {
        QFile file(home.filePath(QStringLiteral("lngpar.ini")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
    }

    w->Elanguage->setCurrentIndex(1);
    w->BtnSetLanguage->click();
    EXPECT_EQ(LngCode, QStringLiteral("LNG1"));
    EXPECT_EQ(w->LMenuMap->text(), QStringLiteral("map"));
    EXPECT_EQ(FEarth1->LmapFix->text(), QStringLiteral("fix map"));
    EXPECT_EQ(Fzgodovina->findChild<QGroupBox *>(QStringLiteral("GroupBox2"))->title(), QStringLiteral("Quick choice"));
    {
        const IniFile ini(home.filePath(QStringLiteral("lngpar.ini")));
        EXPECT_EQ(ini.readString("LANGUAGE", "LNG"), QStringLiteral("LNG1"));
        EXPECT_EQ(ini.keys("LANGUAGESEL").size(), 12);
        EXPECT_EQ(ini.readString("LANGUAGESEL", "LNG0"), QStringLiteral("Slovenščina"));
        EXPECT_EQ(ini.readString("OTHER", "KEY"), QStringLiteral("value, with comma"));
        QFile file(home.filePath(QStringLiteral("lngpar.ini")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains(toCp1250(QStringLiteral("Slovenščina"))));
    }

    // Back to the built-in texts, then the eleventh language on the next start.
    w->Elanguage->setCurrentIndex(0);
    w->BtnSetLanguage->click();
    EXPECT_EQ(LngCode, QStringLiteral("ControlCaption"));
    EXPECT_EQ(w->LMenuMap->text(), QStringLiteral("zemljevid"));
    w->Elanguage->setCurrentIndex(10);
    w->BtnSetLanguage->click();
    EXPECT_EQ(w->LMenuMap->text(), QStringLiteral("Karte"));
    delete FEarth1;
    FEarth1 = nullptr;
    LngCode.clear();
    w = start();
    EXPECT_EQ(LngCode, QStringLiteral("LNG10"));
    EXPECT_EQ(w->Elanguage->currentIndex(), 10);
    EXPECT_EQ(w->LMenuMap->text(), QStringLiteral("Karte"));
}

TEST_F(Language, EditButtonShowsTheEditor)
{
    TFflotar *w = start();
    w->BtnEditLanguage->click();
    ASSERT_NE(Flng, nullptr);
    EXPECT_TRUE(Flng->isVisible());
    Flng->hide();
}

namespace {

// The texts a window translates, by key (folded "name\tproperty"); every
// translatable control has a name, and no key fits two controls.
QHash<QString, QString> TranslatedTexts(QWidget *window, const std::vector<LngPass> &passes)
{
    QHash<QString, QString> own;
    QSet<QString> seen;
    for (const LngPass &pass : passes) {
        for (const QString &cls : pass.classes) {
            for (const LngCaption &c : CollectCaptions(window, pass.property, cls)) {
                const QString key = (c.name + QLatin1Char('\t') + pass.property).toCaseFolded();
                const QString id = c.type + QLatin1Char('\t') + key;
                if (seen.contains(id))
                    continue; // the same control under a base and a derived class
                seen.insert(id);
                EXPECT_FALSE(own.contains(key)) << window->objectName().toStdString() << ": two controls "
                                                << c.name.toStdString();
                own.insert(key, c.text);
            }
            for (QObject *o : LngControls(window, cls))
                EXPECT_FALSE(o->objectName().isEmpty())
                    << window->objectName().toStdString() << ": an unnamed " << o->metaObject()->className();
        }
    }
    return own;
}

} // namespace

// The demo table against the windows it translates: every row names a window
// and a control that window translates, with the text that control shows
// built in; no key of a window fits two controls; every English text is there.
TEST_F(Language, DemoTableFitsTheWindows)
{
    TClientDataSet lng;
    ASSERT_NO_FATAL_FAILURE(readDemoTable(lng));

    open();
    TFlogin login(f->Cusr, {});
    TFUpdate update(nullptr);
    TFnaprava device;
    Tferr errorWindow(nullptr);
    const std::vector<std::pair<QWidget *, const std::vector<LngPass> *>> windows = {
        {f, &kMainWindowTexts},   {FEarth1, &kMapWindowTexts}, {Fzgodovina, &kHistoryDialogTexts},
        {&device, &kDeviceSettingsTexts}, {&login, &kLoginTexts}, {&update, &kUpdateTexts},
        {&errorWindow, &kErrorWindowTexts},
    };
    // Per window: key (folded "name\tproperty") -> built-in text.
    QHash<QString, QHash<QString, QString>> keys;
    for (const auto &[window, passes] : windows)
        keys[window->objectName()] = TranslatedTexts(window, *passes);
    const QSet<QString> errorKeys = {"main_1", "main_5", "main_7", "login_x", "login_1", "login_2", "login_3",
                                     "login_4", "login_5", "login_7", "map_1", "map_2", "map_3", "map_4",
                                     "report_1", "confirm"};
    const QSet<QString> constants = {"Fzgodovina\tfrom", "Fzgodovina\tto", "Fzgodovina\tCaption", "Fnaprava\tCaption",
                                     "Fnaprava\tlong", "Fnaprava\tparamslong",
                                     "Flogin\tpw0", "Flogin\tpw1", "Flogin\tpw2", "Flogin\tpwaddr", "Flogin\tpwbody",
                                     "Flogin\tpwerr", "Flogin\tpwexc", "Flogin\tpwmsg", "Flogin\tpwt",
                                     "Fflotar\tlngdamaged", "Fflotar\tconfdamaged", "FUpdate\tupdnourl",
                                     "FUpdate\tupdhttps", "FUpdate\tupdwrite", "FUpdate\tupdconnect",
                                     "FUpdate\tupdreadctl", "FUpdate\tupdwritectl", "FUpdate\tupdbadctl",
                                     "FUpdate\tupdctlread", "FUpdate\tupddownload", "FUpdate\tupddownerr",
                                     "FUpdate\tupdmismatch", "FUpdate\tupdinstall", "FUpdate\tupdinsterr",
                                     "FUpdate\tupdverified", "FUpdate\tupdinstalled", "FUpdate\tupdresumed",
                                     "FUpdate\tupdundone", "FUpdate\tupdfolder", "FUpdate\tupdjournal",
                                     "FUpdate\tupdbusy", "FUpdate\tupdnone", "FUpdate\tupdask", "FUpdate\tupdrestart",
                                     "FUpdate\tupdrecover", "FUpdate\tupdjournalbox", "FUpdate\tupdstuckbox",
                                     "FFilters\tlimit", "Flng\tdelete", "Fflotar\tstanjeob",
                                     "Fflotar\tcasob", "Fflotar\tcasdo", "Fflotar\tprenos", "Fflotar\tfileWritten",
                                     "Fset\tlayerIdTaken", "Fflotar\tunknownDevice", "Fflotar\tnoDevice",
                                     "Fflotar\tbadLatitude", "Fflotar\tbadLongitude", "Fflotar\tdateRange",
                                     "Fset\tlayerIdEmpty", "Fchart\treportsbad", "Fchart\treportFileChars",
                                     "Fchart\treportFileEnding", "Fchart\treportTitleChars", "radvance\tbadPosition",
                                     "Report\tloadfailed", "Report\tmissing",
                                     "ReportDesigner\tnotsaved", "fAlarm\tKeptAside", "FEarth1\tfilterbad",
                                     "Fflotar\turlNotOpened", "Fflotar\tlinkRefused", "Fflotar\tqueryFailed",
                                     "Fset\tfileCut", "Fflotar\texportFailed", "Fflotar\treportFailed",
                                     "Fflotar\thourlyFailed", "ReportDesigner\tunsaved", "ReportDesigner\tunsavedSave",
                                     "ReportDesigner\tunsavedDiscard", "ReportDesigner\tunsavedCancel",
                                     "ReportDesigner\tunreadable", "ReportPreview\tnotsaved", "fCounter\tnotPrinted",
                                     "Fset\tfileCutNotKept", "Fset\tfileNotKept", "Fflotar\tlngnotkept",
                                     "Fchart\treportsnotkept", "fAlarm\tNotKeptAside",
                                     "Fset\tlayerNameChars", "Fset\tlayerIdFile", "Fset\tnewLayerUnsaved", "Fset\tpointsUnsaved",
                                     "Fsearch\tnoPosition",
                                     "Fflotar\tpoiNoPartner", "Fflotar\tpoiNoGroup",
                                     "FSporocilo\tnoDevice", "FSporocilo\tnoText", "FSporocilo\tnoTerminal"};
    QSet<QString> covered;
    for (int r = 0; r < lng.RecordCount(); ++r) {
        const QString form = field(lng, r, "FormName"), name = field(lng, r, "ControlName"),
                      property = field(lng, r, "Controlproperty");
        SCOPED_TRACE((form + QLatin1Char('/') + name + QLatin1Char('/') + property).toStdString());
        EXPECT_FALSE(field(lng, r, "Lng1").isEmpty());
        if (form == QLatin1String("err")) {
            EXPECT_TRUE(errorKeys.contains(name));
            EXPECT_TRUE(property == QLatin1String("Caption") || property == QLatin1String("msg"));
            covered << QStringLiteral("err\t") + name;
        } else if (name == QLatin1String("const")) {
            // Form "pravila": the fields' captions and the words of their rules.
            EXPECT_TRUE(form == QLatin1String("pravila") || constants.contains(form + QLatin1Char('\t') + property));
            covered << form + QLatin1Char('\t') + property;
        } else {
            ASSERT_TRUE(keys.contains(form));
            const QString key = (name + QLatin1Char('\t') + property).toCaseFolded();
            ASSERT_TRUE(keys[form].contains(key)) << "no such translatable control";
            EXPECT_EQ(keys[form].value(key).toStdString(), field(lng, r, "ControlCaption").toStdString())
                << "the built-in text differs";
            covered << form + QLatin1Char('\t') + key;
        }
    }
    // And every text a user reads in these windows has its row, but for the
    // controls that show data: the version, the poll's time, the current label
    // choices, the device under the map, the local layers' names and the
    // device's note and first move.
    const QSet<QString> data = {"flogin\tlinfo",  "fflotar\tlrefresh", "fflotar\tpfilter",  "fflotar\tzp",
                                "fflotar\tpp",    "fflotar\tsp",       "fearth1\tdbz",      "fearth1\tdlocation",
                                "fearth1\tdbopis", "fearth1\tdbdv", "fnaprava\tlsms", "fnaprava\tefirstmovedatetime"};
    for (auto w = keys.cbegin(); w != keys.cend(); ++w)
        for (auto k = w->cbegin(); k != w->cend(); ++k) {
            const QString name = (w.key() + QLatin1Char('\t') + k.key().section(QLatin1Char('\t'), 0, 0)).toCaseFolded();
            if (data.contains(name) || name.startsWith(QLatin1String("fearth1\tpmapplast")))
                continue;
            if (k->contains(QRegularExpression(QStringLiteral("\\p{L}")))) {
                EXPECT_TRUE(covered.contains(w.key() + QLatin1Char('\t') + k.key()))
                    << "no row for " << w.key().toStdString() << "/" << k.key().toStdString() << " \""
                    << k->toStdString() << "\"";
            }
        }
    for (const QString &k : errorKeys)
        EXPECT_TRUE(covered.contains(QStringLiteral("err\t") + k)) << k.toStdString();
    for (const QString &k : constants)
        EXPECT_TRUE(covered.contains(k)) << k.toStdString();
}

namespace {

QString shownText(const QWidget *w)
{
    if (auto *group = qobject_cast<const QGroupBox *>(w))
        return group->title();
    return w->property("text").toString();
}

// A picture without text drawn under the control (a strip's background).
bool backgroundOf(const QWidget *picture, const QWidget *w)
{
    auto *label = qobject_cast<const QLabel *>(picture);
    if (!label || !label->text().isEmpty())
        return false;
    const QObjectList &order = w->parentWidget()->children();
    return order.indexOf(picture) < order.indexOf(w);
}

// The text controls of a window's passes that the user sees with a text
// (labels, buttons, check boxes, group boxes, radio groups).
QList<QWidget *> shownTextControls(QWidget *window, const std::vector<LngPass> &passes)
{
    QList<QWidget *> out;
    for (const LngPass &pass : passes)
        for (const QString &cls : pass.classes)
            for (QObject *o : LngControls(window, cls)) {
                auto *w = qobject_cast<QWidget *>(o);
                if (!w || out.contains(w) || !w->isVisible() || shownText(w).isEmpty())
                    continue;
                if (qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w) || qobject_cast<QGroupBox *>(w))
                    out << w;
            }
    return out;
}

// Where a shown text control of the window overlaps a shown sibling (or,
// placed by hand, touches it), or a control placed by hand runs past its
// parent's left or right edge or is narrower than its text.
QStringList faultsOnScreen(QWidget *window, const std::vector<LngPass> &passes)
{
    QStringList out;
    const QString form = window->objectName();
    for (QWidget *w : shownTextControls(window, passes)) {
        const QWidget *parent = w->parentWidget();
        const bool byHand = PlacedByHand(w);
        // Placed by hand and filled by its text, touching counts too: the
        // texts would run into each other.
        const QRect reach = byHand && w->sizeHint().width() >= w->width() ? w->geometry().adjusted(-1, 0, 1, 0)
                                                                          : w->geometry();
        for (QObject *o : parent->children()) {
            auto *sibling = qobject_cast<QWidget *>(o);
            if (!sibling || sibling == w || sibling->isWindow() || !sibling->isVisible() || backgroundOf(sibling, w))
                continue;
            if (reach.intersects(sibling->geometry()))
                out << form + QLatin1Char('/') + w->objectName() + QStringLiteral(" \"") + shownText(w)
                           + QStringLiteral("\" overlaps ") + sibling->objectName();
        }
        auto *label = qobject_cast<QLabel *>(w);
        if (byHand && (w->x() < 0 || w->geometry().right() >= parent->width()))
            out << form + QLatin1Char('/') + w->objectName() + QStringLiteral(" \"") + shownText(w)
                       + QStringLiteral("\" runs past the edge of ") + parent->objectName();
        if (byHand && (!label || !label->wordWrap()) && !qobject_cast<QGroupBox *>(w)
            && w->width() < w->sizeHint().width())
            out << form + QLatin1Char('/') + w->objectName() + QStringLiteral(" \"") + shownText(w)
                       + QStringLiteral("\" is cut: ") + QString::number(w->width()) + QStringLiteral(" < ")
                       + QString::number(w->sizeHint().width());
    }
    return out;
}

// Every page of every tab widget of the window in turn (the window shown),
// with the faults found on each.
QStringList faultsOnEveryPage(QWidget *window, const std::vector<LngPass> &passes)
{
    QStringList out;
    const auto look = [&] {
        QApplication::processEvents();
        for (const QString &f : faultsOnScreen(window, passes))
            if (!out.contains(f))
                out << f;
    };
    look();
    for (QTabWidget *tabs : window->findChildren<QTabWidget *>()) {
        if (!tabs->isVisible())
            continue;
        const int was = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            look();
        }
        tabs->setCurrentIndex(was);
    }
    return out;
}

} // namespace

// The program in English as the demo table has it, at 1280 x 800: the user
// switches the language with the button, the windows made later take it at
// their creation. On every page of every translated window no text control
// overlaps its neighbours or is cut, and every text the table has a row for
// shows the row's English.
TEST_F(Language, EnglishWindowsAt1280x800KeepTheirControlsApartAndShowTheTable)
{
    {
        TClientDataSet lng;
        ASSERT_NO_FATAL_FAILURE(readDemoTable(lng));
        ASSERT_TRUE(lng.SaveToFile(home.filePath(QStringLiteral("lng.cds"))));
    }
    writeLngPar(QStringLiteral("LNG0"));
    // The demo's settings: the window in 1280 x 800, the device list 420 wide.
    ASSERT_TRUE(QFile::copy(QStringLiteral(FLOTAR_SOURCE_DIR "/resources/demo/Flotar.ini"),
                            home.filePath(QStringLiteral("Flotar.ini"))));
    open();
    TFflotar *w = start();
    MapReady = true;
    w->DockMapForm();
    Fnaprava = new TFnaprava;
    EXPECT_EQ(ConfirmTitle(), QStringLiteral("Potrditev"));
    // Shown in Slovenian first: the language changes under the user's eyes.
    w->resize(1280, 800);
    w->show();
    w->PageControl->setCurrentWidget(w->TabMap);
    QApplication::processEvents();
    w->Elanguage->setCurrentIndex(1);
    w->BtnSetLanguage->click();
    QApplication::processEvents();
    ASSERT_EQ(LngCode, QStringLiteral("LNG1"));
    EXPECT_EQ(ConfirmTitle(), QStringLiteral("Confirm"));
    TFlogin login(f->Cusr, {});
    TFUpdate update(nullptr);

    const TClientDataSet &lng = *w->LNG;
    const auto english = [&lng](const QString &form, const QString &key, const QString &property) {
        for (int r = 0; r < lng.RecordCount(); ++r)
            if (field(lng, r, "FormName") == form && field(lng, r, "ControlName").compare(key, Qt::CaseInsensitive) == 0
                && field(lng, r, "Controlproperty") == property)
                return std::optional<QString>(field(lng, r, "Lng1"));
        return std::optional<QString>();
    };

    // The error window takes the language at its showing; both its buttons shown.
    Tferr::showerror(QStringLiteral("Sistemsko sporočilo"), QStringLiteral("m"), true, false,
                     QStringLiteral("login_x"));
    Ferr->hide();

    const std::vector<std::pair<QWidget *, const std::vector<LngPass> *>> windows = {
        {w, &kMainWindowTexts},       {FEarth1, &kMapWindowTexts}, {Fzgodovina, &kHistoryDialogTexts},
        {Fnaprava, &kDeviceSettingsTexts}, {&login, &kLoginTexts},   {&update, &kUpdateTexts},
        {Ferr, &kErrorWindowTexts},
    };
    QStringList faults;
    for (const auto &[window, passes] : windows) {
        SCOPED_TRACE(window->objectName().toStdString());
        for (const LngPass &pass : *passes)
            for (const QString &cls : pass.classes)
                for (const LngCaption &c : CollectCaptions(window, pass.property, cls))
                    if (const std::optional<QString> text = english(window->objectName(), c.name, pass.property)) {
                        EXPECT_EQ(c.text.toStdString(), text->toStdString()) << c.name.toStdString();
                    }
        if (window != w && window != FEarth1)
            window->show();
        if (window == w)
            w->PageControl->setCurrentWidget(w->TabMap);
        faults << faultsOnEveryPage(window, *passes);
        if (window != w && window != FEarth1)
            window->hide();
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    w->hide();
}

namespace {

// The texts the main window shows outside the program windows placed in it
// (the docked map): labels and buttons that are visible.
QStringList mainWindowTexts(QWidget *w)
{
    QStringList out;
    for (QWidget *c : w->findChildren<QWidget *>()) {
        bool inOther = false;
        for (const QWidget *p = c; p && p != w; p = p->parentWidget())
            inOther = inOther || IsProgramWindow(p);
        if (inOther || !c->isVisible())
            continue;
        if (auto *l = qobject_cast<QLabel *>(c))
            out << l->text();
        else if (auto *b = qobject_cast<QAbstractButton *>(c))
            out << b->text();
    }
    return out;
}

} // namespace

// The map strip, the state line and the error window speak the language of
// the start, also where the last run stored the label buttons' captions in
// the other one, and follow a switch at run time: the label and group
// buttons, the time button and the state line (both made of the table's
// constants), the history fetch's caption and the error window's buttons.
TEST_F(Language, MapStripAndErrorWindowSpeakTheStartsLanguageAndFollowASwitch)
{
    TClientDataSet lng;
    ASSERT_NO_FATAL_FAILURE(readDemoTable(lng));
    ASSERT_TRUE(lng.SaveToFile(home.filePath(QStringLiteral("lng.cds"))));

    struct Texts
    {
        const char *code, *none, *time, *at, *to, *systemMessage, *close, *reload, *loading, *stateAt;
        int column; // of the demo table
    };
    const Texts slovenian{"LNG0",  "brez",         "čas",      " ob ",         " do ",
                          "Sistemsko sporočilo", "zapri", "obnovi karto", "prenos: ", "| stanje ob: ",
                          lng.FieldIndex(QStringLiteral("ControlCaption"))};
    const Texts english{"LNG1",           "none",  "time",       " at ",      " to ",
                        "System message", "close", "reload map", "loading: ", "| state at: ",
                        lng.FieldIndex(QStringLiteral("Lng1"))};
    // The main window's texts of the other language, where the two differ.
    const auto others = [&lng](const Texts &shown, const Texts &other) {
        QSet<QString> out;
        for (int r = 0; r < lng.RecordCount(); ++r) {
            if (field(lng, r, "FormName") != QLatin1String("Fflotar"))
                continue;
            const QString mine = lng.TextAt(r, shown.column).trimmed(), theirs = lng.TextAt(r, other.column).trimmed();
            if (mine != theirs)
                out << theirs;
        }
        return out;
    };
    const auto expectShown = [&](TFflotar *w, const Texts &t, const Texts &other) {
        SCOPED_TRACE(t.code);
        EXPECT_EQ(w->sp->text().toStdString(), std::string(t.none));
        EXPECT_EQ(w->zp->text().toStdString(), std::string(t.time));
        EXPECT_EQ(w->pp->text().toStdString(), std::string(t.none));
        EXPECT_EQ(w->pfilter->text().toStdString(), std::string(t.none));
        const QString lcas = w->lcas->text();
        EXPECT_TRUE(lcas.contains(QString::fromUtf8(t.at)) && lcas.contains(QString::fromUtf8(t.to)))
            << lcas.toStdString();
        EXPECT_TRUE(w->lrefresh->text().startsWith(QString::fromUtf8(t.stateAt))) << w->lrefresh->text().toStdString();
        const QSet<QString> foreign = others(t, other);
        for (const QString &text : mainWindowTexts(w))
            EXPECT_FALSE(foreign.contains(text.trimmed())) << "\"" << text.toStdString() << "\"";

        Tferr::showerror(QStringLiteral("Sistemsko sporočilo"), QStringLiteral("Servis v nedeljo."), true, false,
                         QStringLiteral("login_x"));
        EXPECT_EQ(Ferr->Lc->text().toStdString(), std::string(t.systemMessage));
        EXPECT_EQ(Ferr->BtnHide->text().toStdString(), std::string(t.close));
        EXPECT_EQ(Ferr->BtnReloadMap->text().toStdString(), std::string(t.reload));
        Ferr->close();

        w->SelectedDeviceId = QStringLiteral("1001");
        w->BtnPrikazClick();
        EXPECT_TRUE(w->lhist->text().startsWith(QString::fromUtf8(t.loading) + QStringLiteral("1001, ")))
            << w->lhist->text().toStdString();
        EXPECT_TRUE(pumpUntil([w] { return !w->t2->Running(); }));
    };

    struct Case
    {
        const Texts *start, *before;
    };
    for (const Case &c : {Case{&english, &slovenian}, Case{&slovenian, &english}}) {
        SCOPED_TRACE(std::string("start in ") + c.start->code);
        // The last run, in the other language, stored the label buttons' captions.
        deleteWindow(FEarth1);
        deleteWindow(Fflotar);
        f = nullptr;
        IniFile &ini = SettingsFile();
        ini.writeString(QStringLiteral("Fflotar"), QStringLiteral("sp.Caption"), QString::fromUtf8(c.before->none));
        ini.writeString(QStringLiteral("Fflotar"), QStringLiteral("zp.Caption"), QString::fromUtf8(c.before->time));
        ini.writeString(QStringLiteral("Fflotar"), QStringLiteral("pp.Caption"), QString::fromUtf8(c.before->none));
        ini.writeString(QStringLiteral("Fflotar"), QStringLiteral("popzgodovina.Tag"), QStringLiteral("1"));
        ASSERT_TRUE(SaveSettingsFile()); // the start reads the file
        writeLngPar(QString::fromLatin1(c.start->code));
        LngCode.clear();
        TFflotar *w = start();
        ASSERT_FALSE(ApplicationTerminated());
        // Made after the main window's start, as the program makes it.
        w->PageState.PageLoaded = true; // page builds do not wait here
        FEarth1 = new TFEarth1;
        w->resize(1280, 800);
        w->show();
        w->PageControl->setCurrentWidget(w->TabMap);
        QApplication::processEvents();
        expectShown(w, *c.start, *c.before);

        // To the other language and back.
        w->Elanguage->setCurrentIndex(LngCodeIndex(QString::fromLatin1(c.before->code)));
        w->BtnSetLanguage->click();
        expectShown(w, *c.before, *c.start);
        w->Elanguage->setCurrentIndex(LngCodeIndex(QString::fromLatin1(c.start->code)));
        w->BtnSetLanguage->click();
        expectShown(w, *c.start, *c.before);
        w->hide();
    }
}

// The device lists' titles are whole at their default widths in every
// language of the demo table, at the start and after a switch: the title's
// text with the room of the sort marker beside it fits the column; so are the
// stops grids' of the reports page. A width the user gave a column stays as
// it is.
TEST_F(Language, DeviceListTitlesAreWholeAtTheirDefaultWidthsInEveryLanguage)
{
    TClientDataSet lng;
    ASSERT_NO_FATAL_FAILURE(readDemoTable(lng));
    ASSERT_TRUE(lng.SaveToFile(home.filePath(QStringLiteral("lng.cds"))));
    QStringList codes{QStringLiteral("LNG0")};
    for (int i = 1; i <= 10; ++i) {
        const int column = lng.FieldIndex(QStringLiteral("Lng%1").arg(i));
        for (int r = 0; r < lng.RecordCount(); ++r)
            if (!lng.TextAt(r, column).isEmpty()) {
                codes << LngCodeOf(i);
                break;
            }
    }
    ASSERT_GE(codes.size(), 2);

    // What the device lists' title row paints: the text 3 pixels in, and at
    // the right end a sort marker 7 wide with 6 pixels before it.
    const int padding = 3 + 7 + 6;
    const auto cutTitles = [&](TFflotar *w) {
        QStringList cut;
        for (TDeviceGrid *grid : {w->GridSelect, w->RXGridnaprave})
            for (int c = 0; c < grid->model()->columnCount(); ++c) {
                const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
                const int needs = grid->titleRow()->fontMetrics().horizontalAdvance(title) + padding;
                if (needs > grid->titleRow()->sectionSize(c))
                    cut << grid->objectName() + QLatin1Char('/') + title + QLatin1Char(' ')
                               + QString::number(grid->titleRow()->sectionSize(c)) + QStringLiteral(" < ")
                               + QString::number(needs);
            }
        // The stops grids' plain title row: the text between two header margins.
        for (QTableView *grid : {static_cast<QTableView *>(w->RxGridpostanki),
                                 static_cast<QTableView *>(w->Rxgridpostankip)}) {
            const QHeaderView *header = grid->horizontalHeader();
            const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            for (int c = 0; c < grid->model()->columnCount(); ++c) {
                const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
                const int needs = header->fontMetrics().horizontalAdvance(title) + margins;
                if (needs > header->sectionSize(c))
                    cut << grid->objectName() + QLatin1Char('/') + title + QLatin1Char(' ')
                               + QString::number(header->sectionSize(c)) + QStringLiteral(" < ")
                               + QString::number(needs);
            }
        }
        return cut;
    };
    const auto startIn = [&](const QString &code, const QString &storedLayout) {
        deleteWindow(Fflotar);
        f = nullptr;
        // No widths stored, or the ones the test gives.
        SettingsFile().deleteKey(QStringLiteral("Fflotar"), QStringLiteral("GridSelect.Columns"));
        SettingsFile().deleteKey(QStringLiteral("Fflotar"), QStringLiteral("RXGridnaprave.Columns"));
        if (!storedLayout.isEmpty())
            SettingsFile().writeString(QStringLiteral("Fflotar"), QStringLiteral("GridSelect.Columns"), storedLayout);
        EXPECT_TRUE(SaveSettingsFile()); // the start reads the file
        writeLngPar(code);
        LngCode.clear();
        return start();
    };

    // The default widths hold every language's titles: one layout for all,
    // so widths kept from a run in one language fit the next in another.
    QString layout;
    for (const QString &code : codes) {
        SCOPED_TRACE(code.toStdString());
        TFflotar *w = startIn(code, QString());
        EXPECT_EQ(cutTitles(w).join(QLatin1Char('\n')).toStdString(), "");
        const QString layouts = w->GridSelect->columnLayout() + QLatin1Char(' ') + w->RXGridnaprave->columnLayout();
        for (const QString &other : codes) {
            SCOPED_TRACE("switched to " + other.toStdString());
            w->Elanguage->setCurrentIndex(LngCodeIndex(other));
            w->BtnSetLanguage->click();
            EXPECT_EQ(cutTitles(w).join(QLatin1Char('\n')).toStdString(), "");
            EXPECT_EQ((w->GridSelect->columnLayout() + QLatin1Char(' ') + w->RXGridnaprave->columnLayout())
                          .toStdString(),
                      layouts.toStdString());
        }
        if (!layout.isEmpty()) {
            EXPECT_EQ(w->GridSelect->columnLayout().toStdString(), layout.toStdString());
        }
        layout = w->GridSelect->columnLayout();
    }

    // The user narrowed the speed column: so it stays, in every language.
    static const QRegularExpression speed(QStringLiteral("\\bdv=\\d+"));
    ASSERT_TRUE(layout.contains(speed)) << layout.toStdString();
    layout.replace(speed, QStringLiteral("dv=20"));
    TFflotar *w = startIn(codes.last(), layout);
    const int dv = w->GridSelect->columnOf(QStringLiteral("dv"));
    EXPECT_EQ(w->GridSelect->columnWidth(dv), 20);
    for (const QString &other : codes) {
        w->Elanguage->setCurrentIndex(LngCodeIndex(other));
        w->BtnSetLanguage->click();
        EXPECT_EQ(w->GridSelect->columnWidth(dv), 20) << other.toStdString();
    }
}

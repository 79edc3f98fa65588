// The language editor over the main window's table: the filter, the column
// copy, the clone that stays pending through the program's look-ups, the
// harvest of the device settings window, the save to the table's file and
// the grid's layout in "Flotar.ini". Offscreen, no service.
#include "appdir.h"
#include "chrome.h"
#include "datagrid.h"
#include "dbnavigator.h"
#include "fflotar.h"
#include "flng.h"
#include "fnaprava.h"
#include "formutils.h"
#include "lngedit.h"
#include "lngrows.h"
#include "lngtable.h"
#include "programfolder.h"
#include "report.h"
#include "reportdesigner.h"
#include "testapp.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace flotar;

namespace {

class LngEditor : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ensureApplication("test_lngeditor");
    }
    void SetUp() override
    {
        useProgramFolder(home);
        AppDir = home.path() + QLatin1Char('/');
        LngCode = QStringLiteral("LNG1");
        f = Fflotar = new TFflotar;
        Fnaprava = new TFnaprava;
        Flng = new TFlng(f);
        Flng->ShowMessage = [this](const QString &m) { messages << m; };
        lng = f->LNG;
        appendLngRows(*lng, {{"Fflotar", "LMenuMap", "Caption", "zemljevid", "map"},
                             {"Fflotar", "lver", "Caption", "verzija", "version"},
                             {"Fnaprava", "cgeof0", "Items", "krog", "circle"},
                             {"Fnaprava", "Label7", "Caption", "d'Or barva", "d'Or colour"},
                             {"FEarth1", "LmapFix", "Caption", "fiksiraj karto", "fix map"}});
    }
    void TearDown() override
    {
        delete Fnaprava;
        Fnaprava = nullptr;
        delete Fflotar; // takes the editor with it
        Fflotar = f = nullptr;
        LngCode.clear();
        AppDir.clear();
        resetAppDirForTests();
    }
    QString cell(int row, const char *field) const
    {
        return lng->TextAt(row, lng->FieldIndex(QString::fromLatin1(field)));
    }
    // The field's values in the rows shown.
    QStringList column(const char *field) const
    {
        QStringList out;
        for (int r = 0; r < lng->RecordCount(); ++r)
            out << cell(r, field);
        return out;
    }
    QStringList shownControls() const { return column("ControlName"); }
    void filter(const QString &form, const QString &caption, const QString &property, const QString &control = {})
    {
        Flng->EformName->setText(form);
        Flng->EcontrolCaption->setText(caption);
        Flng->Econtrolproperty->setText(property);
        Flng->EcontrolName->setText(control);
        Flng->btnFilterClick();
    }

    QTemporaryDir home;
    QStringList messages;
    TFflotar *f = nullptr;
    TClientDataSet *lng = nullptr;
};

} // namespace

TEST_F(LngEditor, FilterIgnoresCaseAndTakesAQuoteAsText)
{
    const struct {
        const char *form, *caption, *property, *control;
        QStringList shown;
    } cases[] = {
        {"", "", "capt", "", {"LMenuMap", "lver", "Label7", "LmapFix"}},
        {"", "", "ITEMS", "", {"cgeof0"}},
        {"", "d'", "", "", {"Label7"}},
        {"FFLO", "", "", "map", {"LMenuMap"}},
        {"nobena", "", "", "", {}},
        {"", "", "", "", {"LMenuMap", "lver", "cgeof0", "Label7", "LmapFix"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.form) + "|" + c.caption + "|" + c.property + "|" + c.control);
        filter(QString::fromUtf8(c.form), QString::fromUtf8(c.caption), QString::fromUtf8(c.property),
               QString::fromUtf8(c.control));
        EXPECT_EQ(shownControls(), c.shown);
        EXPECT_TRUE(messages.isEmpty());
    }
    // The program's texts are found past the translator's filter.
    filter(QStringLiteral("nobena"), {}, {});
    EXPECT_EQ(f->LngText(QStringLiteral("FEarth1"), QStringLiteral("LmapFix"), QStringLiteral("Caption")),
              QStringLiteral("fix map"));
    EXPECT_EQ(lng->RecordCount(), 0);
    // Enter in a filter edit filters too.
    filter({}, {}, {});
    Flng->EcontrolName->setText(QStringLiteral("lver"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(Flng->EcontrolName, &enter);
    EXPECT_EQ(shownControls(), QStringList{"lver"});
}

TEST_F(LngEditor, CopyFillsEveryShownRowOrNoneForAnUnknownField)
{
    filter(QStringLiteral("fflotar"), {}, {});
    Flng->Efrom->setEditText(QStringLiteral("ControlCaption"));
    Flng->Eto->setEditText(QStringLiteral("LNG2"));
    Flng->dxButton1Click();
    lng->SetFiltered(false);
    EXPECT_EQ(column("Lng2"), (QStringList{"zemljevid", "verzija", "", "", ""}));

    // Unknown names: the dataset's error, no row changed, none left in edit.
    const int changes = lng->ChangeCount();
    const struct {
        const char *from, *to, *unknown;
    } unknown[] = {{"LNG11", "LNG2", "LNG11"}, {"LNG1", "Lng99", "Lng99"}};
    for (const auto &c : unknown) {
        messages.clear();
        Flng->Efrom->setEditText(QString::fromLatin1(c.from));
        Flng->Eto->setEditText(QString::fromLatin1(c.to));
        Flng->dxButton1Click();
        EXPECT_EQ(messages, QStringList{QStringLiteral("Field '%1' not found").arg(QString::fromLatin1(c.unknown))});
        EXPECT_EQ(lng->ChangeCount(), changes);
        EXPECT_EQ(lng->State(), DataSetState::Browse);
    }

    // Into the column the filter tests: every row shown at the start is
    // copied though each one leaves the filter as it is written.
    filter({}, QStringLiteral("A"), {});
    ASSERT_EQ(shownControls(), (QStringList{"lver", "Label7", "LmapFix"}));
    Flng->Efrom->setEditText(QStringLiteral("LNG1"));
    Flng->Eto->setEditText(QStringLiteral("ControlCaption"));
    Flng->dxButton1Click();
    lng->SetFiltered(false);
    EXPECT_EQ(column("ControlCaption"), (QStringList{"zemljevid", "version", "krog", "d'Or colour", "fix map"}));
}

TEST_F(LngEditor, CloneStaysPendingThroughTheProgramsLookUps)
{
    ASSERT_TRUE(lng->Locate(QStringLiteral("ControlName"), QStringLiteral("Label7")));
    Flng->dxButton4Click();
    ASSERT_EQ(lng->State(), DataSetState::Insert);
    EXPECT_EQ(Flng->lngModel->rowCount(), 6);
    const int pending = Flng->lngModel->insertedRow();
    EXPECT_EQ(pending, 3);

    // The program translates meanwhile: texts found, the clone untouched.
    EXPECT_EQ(f->LngText(QStringLiteral("FEarth1"), QStringLiteral("LmapFix"), QStringLiteral("caption")),
              QStringLiteral("fix map"));
    QWidget window;
    window.setObjectName(QStringLiteral("Fflotar"));
    auto *label = MakeNamed<QLabel>("lver", QStringLiteral("ver."), &window);
    f->TranslateComponents(&window, QStringLiteral("Caption"), QStringLiteral("QLabel"));
    EXPECT_EQ(label->text(), QStringLiteral("version"));
    ASSERT_EQ(lng->State(), DataSetState::Insert);
    EXPECT_EQ(lng->FieldByName(QStringLiteral("ControlCaption"))->AsString(), QStringLiteral("d'Or barva"));
    EXPECT_EQ(lng->RecordCount(), 5);

    // The translator writes the translation into the pending row: posted.
    const QModelIndex lng3 = Flng->lngModel->index(pending, Flng->lngModel->columns().size() - 8);
    ASSERT_EQ(Flng->lngModel->columnField(lng3.column()), QStringLiteral("Lng3"));
    EXPECT_TRUE(Flng->lngModel->setData(lng3, QStringLiteral("couleur")));
    EXPECT_EQ(lng->State(), DataSetState::Browse);
    ASSERT_EQ(lng->RecordCount(), 6);
    EXPECT_EQ(cell(3, "ControlName"), QStringLiteral("Label7"));
    EXPECT_EQ(cell(3, "FormName"), QStringLiteral("Fnaprava"));
    EXPECT_EQ(cell(3, "Lng3"), QStringLiteral("couleur"));
    EXPECT_EQ(cell(3, "Lng1"), QString());

    // Moving on posts a clone (as the grid or the navigator do); Cancel drops one.
    Flng->dxButton4Click();
    Flng->DBNavigator1->click(TDBNavigator::First);
    EXPECT_EQ(lng->RecordCount(), 7);
    EXPECT_EQ(Flng->lngModel->rowCount(), 7);
    Flng->dxButton4Click();
    EXPECT_TRUE(Flng->DBNavigator1->button(TDBNavigator::Cancel)->isEnabled());
    Flng->DBNavigator1->click(TDBNavigator::Cancel);
    EXPECT_EQ(lng->RecordCount(), 7);
    EXPECT_EQ(Flng->lngModel->rowCount(), 7);
    EXPECT_EQ(Flng->lngModel->insertedRow(), -1);
}

TEST_F(LngEditor, UpdateHarvestsTheSettingsWindowAndKeepsTranslations)
{
    filter(QStringLiteral("nobena"), {}, {}); // the harvest sees past the filter
    Flng->BtnUpdateClick();
    EXPECT_EQ(lng->RecordCount(), 0);
    lng->SetFiltered(false);
    const int rows = lng->RecordCount();
    ASSERT_GT(rows, 20);
    // The old row of cgeof0 was found and kept; a translation written now stays.
    ASSERT_TRUE(lng->Locate(QStringLiteral("FormName;ControlName;Controlproperty"),
                            QVariantList{QStringLiteral("Fnaprava"), QStringLiteral("cgeof0"), QStringLiteral("Items")}));
    EXPECT_EQ(lng->FieldByName(QStringLiteral("Lng1"))->AsString(), QStringLiteral("circle"));
    ASSERT_TRUE(lng->Locate(QStringLiteral("FormName;Controlproperty"),
                            QVariantList{QStringLiteral("Fnaprava"), QStringLiteral("Caption")}));
    const QString control = lng->FieldByName(QStringLiteral("ControlName"))->AsString();
    lng->Edit();
    lng->FieldByName(QStringLiteral("Lng2"))->SetAsString(QStringLiteral("prevod"));
    lng->Post();
    filter(QStringLiteral("nobena"), {}, {});
    Flng->BtnUpdateClick();
    lng->SetFiltered(false);
    EXPECT_EQ(lng->RecordCount(), rows);
    ASSERT_TRUE(lng->Locate(QStringLiteral("FormName;ControlName;Controlproperty"),
                            QVariantList{QStringLiteral("Fnaprava"), control, QStringLiteral("Caption")}));
    EXPECT_EQ(lng->FieldByName(QStringLiteral("Lng2"))->AsString(), QStringLiteral("prevod"));
}

TEST_F(LngEditor, SaveWritesTheTableFileAndClearEmptiesIt)
{
    const QString path = AppDir + QStringLiteral("lng.cds");
    auto stored = [&] {
        TClientDataSet back;
        return back.LoadFromFile(path) ? back.RecordCount() : -1;
    };
    // No table file at the start: the program folder's "lng.cds".
    ASSERT_TRUE(f->LngFileName.isEmpty());
    Flng->dxButton4Click(); // a pending clone is saved with the rest
    lng->FieldByName(QStringLiteral("Lng1"))->SetAsString(QStringLiteral("novo"));
    Flng->BtnSaveClick();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(f->LngFileName, path);
    EXPECT_EQ(stored(), 6);
    EXPECT_EQ(lng->ChangeCount(), 0);

    Flng->BtnClearClick();
    EXPECT_EQ(lng->RecordCount(), 0);
    EXPECT_EQ(stored(), 6); // the file changes only with the save
    Flng->BtnSaveClick();
    EXPECT_EQ(stored(), 0);

    // A file that cannot be written: said, and the table keeps its name.
    f->LngFileName = AppDir + QStringLiteral("nema/lng.cds");
    Flng->BtnSaveClick();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("The language file ") + f->LngFileName + QStringLiteral(" was not saved: ")))
        << messages[0].toStdString();
    EXPECT_EQ(stored(), 0);
}

TEST_F(LngEditor, GridLayoutIsKeptInTheSettingsFileAndTheDesignerOpens)
{
    Flng->lnggrid->setColumnLayout(QStringLiteral("Lng1=50,FormName=90"));
    const QString layout = Flng->lnggrid->columnLayout();
    ASSERT_TRUE(layout.startsWith(QStringLiteral("Lng1=50,FormName=90,ControlType=110,")));
    ASSERT_TRUE(f->fs.save());
    Flng->lnggrid->setColumnLayout(QStringLiteral("Status=30"));
    f->fs.restore();
    EXPECT_EQ(Flng->lnggrid->columnLayout(), layout);

    Flng->dxButton3->click();
    const auto designers = Flng->findChildren<report::ReportDesigner *>();
    ASSERT_EQ(designers.size(), 1);
    EXPECT_TRUE(designers[0]->isVisible());
}

// The designer opens the general report's template as it is on disk: the
// report may hold a text read before the file was replaced, and a save
// would write that back over the file.
TEST_F(LngEditor, TheDesignerOpensTheTemplateAsItIsOnDisk)
{
    const QString path = AppDir + QStringLiteral("weekrep.fr3");
    auto write = [&](const char *title) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray("<report version=\"1\">\n<title height=\"5\"><text>") + title + "</text></title>\n</report>\n");
    };
    write("prej");
    ASSERT_TRUE(f->rep->load(path));
    write("zamenjana");
    const QByteArray onDisk = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    Flng->dxButton3->click();
    const auto designers = Flng->findChildren<report::ReportDesigner *>();
    ASSERT_EQ(designers.size(), 1);
    report::ReportDesigner *designer = designers[0];
    EXPECT_EQ(designer->fileName(), path);
    EXPECT_EQ(designer->editor->toPlainText().toUtf8(), onDisk);
    EXPECT_EQ(f->rep->prepare().texts(0), QStringList{"zamenjana"});
    ASSERT_TRUE(designer->save());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), onDisk);
    designer->close();
}

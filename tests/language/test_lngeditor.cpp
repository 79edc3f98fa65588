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
#include "pumpuntil.h"
#include "report.h"
#include "reportdesigner.h"
#include "ruleedit.h"
#include "testapp.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>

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

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The line edit a grid's cell is being edited with, if any.
QLineEdit *cellEditor(QAbstractItemView *grid)
{
    for (QLineEdit *e : grid->viewport()->findChildren<QLineEdit *>())
        if (e->isVisible())
            return e;
    return nullptr;
}

} // namespace

// Every field of the editor with what "lng.cds" cannot hold (a character
// outside Windows-1250 would be saved as "?", a longer text cut to the
// field's width): refused with its message where it is typed or when the
// cell is committed; the editor keeps what was typed, the table and the
// file's bytes stay as they were.
TEST_F(LngEditor, EveryFieldRefusesWhatTheTableFileCannotHold)
{
    QStringList told;
    RefusalToldHook = [&told](QWidget *, const QString &message) { told << message; };
    Flng->show();
    const QString path = AppDir + QStringLiteral("lng.cds");
    Flng->BtnSaveClick();
    const QByteArray saved = fileBytes(path);
    ASSERT_FALSE(saved.isEmpty());
    const QByteArray table = lng->SaveToPacket();

    // The filter's edits and the copy's column names: pasted after what they hold.
    const struct
    {
        QWidget *field;
        QString value;
        const char *says;
    } edits[] = {
        {Flng->EformName, QString(51, QLatin1Char('f')), "Polje »FormName« sprejme največ 50 znakov, vpisanih je 51."},
        {Flng->EcontrolType, QStringLiteral("😀"), "Polje »ControlType« ne sprejme znakov 😀"},
        {Flng->Econtrolproperty, QString(21, QLatin1Char('p')), "Polje »Controlproperty« sprejme največ 20 znakov"},
        {Flng->EcontrolCaption, QStringLiteral("Ω"), "Polje »ControlCaption« ne sprejme znakov Ω"},
        {Flng->EcontrolName, QStringLiteral("中"), "Polje »ControlName« ne sprejme znakov 中"},
        {Flng->Efrom, QStringLiteral("ñ"), "Polje »kopiraj iz« ne sprejme znakov ñ"},
        {Flng->Eto, QStringLiteral("a\u0303"), "Polje »kopiraj v« ne sprejme znakov ◌\u0303"},
    };
    for (const auto &c : edits) {
        SCOPED_TRACE(c.field->objectName().toStdString());
        told.clear();
        const QString before = EditorText(c.field);
        auto *line = qobject_cast<QLineEdit *>(c.field);
        if (auto *box = qobject_cast<QComboBox *>(c.field))
            line = box->lineEdit();
        ASSERT_NE(line, nullptr);
        line->end(false);
        QApplication::clipboard()->setText(c.value);
        line->paste();
        EXPECT_TRUE(told.join('|').contains(QString::fromUtf8(c.says))) << told.join('|').toStdString();
        EXPECT_EQ(EditorText(c.field), before);
    }

    // The grid's cells: refused as pasted into the cell's editor, or when
    // the cell is committed; the editor then opens again with the text.
    const struct
    {
        const char *column;
        QString value;
        bool asTyped;
        const char *says;
    } cells[] = {
        {"FormName", QString(51, QLatin1Char('f')), true, "Polje »FormName« sprejme največ 50 znakov"},
        {"ControlType", QStringLiteral("😀"), true, "Polje »ControlType« ne sprejme znakov 😀"},
        {"ControlName", QStringLiteral("ñ"), false, "Polje »ControlName« ne sprejme znakov ñ"},
        {"ControlCaption", QString(256, QLatin1Char('c')), false, "Polje »ControlCaption« sprejme največ 255 znakov, vpisanih je 256."},
        {"Controlproperty", QString(21, QLatin1Char('p')), true, "Polje »Controlproperty« sprejme največ 20 znakov"},
        {"Status", QStringLiteral("70000"), false, "Vrednost 70000 v polju »Status« ni dovoljena"},
        {"Lng1", QStringLiteral("😀"), true, "Polje »Lng1« ne sprejme znakov 😀"},
        {"Lng2", QStringLiteral("Ω"), false, "Polje »Lng2« ne sprejme znakov Ω"},
        {"Lng3", QString(256, QLatin1Char('x')), true, "Polje »Lng3« sprejme največ 255 znakov"},
        {"Lng4", QStringLiteral("中"), true, "Polje »Lng4« ne sprejme znakov 中"},
        {"Lng5", QStringLiteral("e\u0301"), false, "Polje »Lng5« ne sprejme znakov ◌\u0301"},
        {"Lng6", QString(300, QLatin1Char('y')), false, "Polje »Lng6« sprejme največ 255 znakov"},
        {"Lng7", QStringLiteral("ñ"), true, "Polje »Lng7« ne sprejme znakov ñ"},
        {"Lng8", QStringLiteral("😀"), false, "Polje »Lng8« ne sprejme znakov 😀"},
        {"Lng9", QStringLiteral("Ω"), true, "Polje »Lng9« ne sprejme znakov Ω"},
        {"Lng10", QString(256, QLatin1Char('z')), false, "Polje »Lng10« sprejme največ 255 znakov"},
    };
    TDataSetModel *model = Flng->lngModel;
    for (const auto &c : cells) {
        SCOPED_TRACE(c.column);
        told.clear();
        messages.clear();
        int column = -1;
        for (int i = 0; i < model->columnCount(); ++i)
            if (model->columnField(i) == QLatin1String(c.column))
                column = i;
        ASSERT_GE(column, 0);
        const QModelIndex cell = model->index(1, column);
        const QString before = model->data(cell, Qt::EditRole).toString();
        Flng->lnggrid->setCurrentIndex(cell);
        Flng->lnggrid->edit(cell);
        QLineEdit *editor = cellEditor(Flng->lnggrid);
        ASSERT_NE(editor, nullptr);
        if (c.asTyped) {
            editor->end(false);
            QApplication::clipboard()->setText(c.value);
            editor->paste();
            EXPECT_TRUE(told.join('|').contains(QString::fromUtf8(c.says))) << told.join('|').toStdString();
            EXPECT_EQ(editor->text(), before);
            QTest::keyClick(editor, Qt::Key_Escape);
        } else {
            editor->setText(c.value); // as an input method might leave it
            QTest::keyClick(editor, Qt::Key_Return);
            ASSERT_TRUE(pumpUntil([&] { return !messages.isEmpty() && cellEditor(Flng->lnggrid); }));
            EXPECT_TRUE(messages.join('|').contains(QString::fromUtf8(c.says))) << messages.join('|').toStdString();
            EXPECT_EQ(cellEditor(Flng->lnggrid)->text(), c.value);
            QTest::keyClick(cellEditor(Flng->lnggrid), Qt::Key_Escape);
        }
        EXPECT_EQ(model->data(cell, Qt::EditRole).toString(), before);
    }
    EXPECT_EQ(lng->State(), DataSetState::Browse);
    EXPECT_EQ(lng->SaveToPacket(), table);
    Flng->BtnSaveClick();
    EXPECT_EQ(fileBytes(path), saved);
    RefusalToldHook = nullptr;
}

// The copy and the harvest write the table themselves: a text longer than
// the field it goes into is refused whole, not cut.
TEST_F(LngEditor, CopyAndHarvestRefuseATextTheFieldWouldCut)
{
    appendLngRows(*lng, {{"Fflotar", "Llong", "Caption", "", "", ""}});
    ASSERT_TRUE(lng->Locate(QStringLiteral("ControlName"), QStringLiteral("Llong")));
    lng->Edit();
    lng->FieldByName(QStringLiteral("ControlCaption"))->SetAsString(QString(60, QLatin1Char('d')));
    lng->Post();
    filter({}, {}, {}, QStringLiteral("Llong"));
    Flng->Efrom->setEditText(QStringLiteral("ControlCaption"));
    Flng->Eto->setEditText(QStringLiteral("FormName"));
    Flng->dxButton1Click();
    EXPECT_EQ(messages, QStringList{"Polje »FormName« sprejme največ 50 znakov, vpisanih je 60."});
    EXPECT_EQ(column("FormName"), QStringList{"Fflotar"});
    EXPECT_EQ(lng->State(), DataSetState::Browse);

    // A caption of the settings window longer than the table's texts: said,
    // no row for it; the other captions are harvested.
    messages.clear();
    filter({}, {}, {});
    auto *label = MakeNamed<QLabel>("LlongCaption", QString(300, QLatin1Char('n')), Fnaprava);
    Flng->BtnUpdateClick();
    delete label;
    EXPECT_EQ(messages, QStringList{"LlongCaption: Polje »ControlCaption« sprejme največ 255 znakov, vpisanih je 300."});
    EXPECT_FALSE(lng->Locate(QStringLiteral("ControlName"), QStringLiteral("LlongCaption")));
    EXPECT_TRUE(lng->Locate(QStringLiteral("FormName"), QStringLiteral("Fnaprava")));
    EXPECT_GT(lng->RecordCount(), 20);
}

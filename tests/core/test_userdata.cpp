// The user's own data against the stand-in service, read back from its
// database: the profile on the settings page, the password change through
// the password window (and the login afterwards), and the driver list window.
#include "mainwindowservice.h"

#include "chrome.h"
#include "datagrid.h"
#include "dbedit.h"
#include "fdriverlist.h"
#include "fgeslo.h"
#include "formtag.h"

#include <QKeyEvent>

using namespace flotar;
using namespace flotar::testing;

namespace {

class UserData : public MainWindowService
{
protected:
    // Deletes both windows and clears PasswordDialogRunner, so a later test never runs a runner
    // left over from this one.
    void TearDown() override
    {
        delete fdriverList;
        fdriverList = nullptr;
        delete Fgeslo;
        Fgeslo = nullptr;
        TFflotar::PasswordDialogRunner = nullptr;
        MainWindowService::TearDown();
    }
    // Typed as a user types: the edit's text replaced key by key.
    static void type(QLineEdit *e, const QString &text)
    {
        // Select-all plus Delete empties the edit, then each character goes in as its own key
        // press with text. The edit then changes as it does under a keyboard, which setText would
        // not do.
        e->selectAll();
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(e, &del);
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(e, &press);
        }
    }
    // Reads a field of Cusr's current row as text.
    QString usr(const char *name) const { return f->Cusr->FieldByName(QString::fromLatin1(name))->AsString(); }
    // The password window answered with these texts and "potrdi" (or "izhod").
    void answer(const QString &old, const QString &pw, const QString &again, bool confirm = true)
    {
        // BtnGesloClick calls this runner with the password window in place of the user. It fills
        // the old password and the new one twice, then clicks BtnPwChange or AdvGlassButton1. The
        // texts are copied into the lambda, so they outlive this call.
        TFflotar::PasswordDialogRunner = [=](TFgeslo *g) {
            g->g1->setText(old);
            g->g2->setText(pw);
            g->g3->setText(again);
            (confirm ? g->BtnPwChange : g->AdvGlassButton1)->click();
        };
    }
    // A login counts as accepted only when no error text comes back and the packet loads with
    // exactly one row.
    bool loginAccepts(const QString &pw)
    {
        QByteArray data;
        QString err;
        service_->svc->LoginFlotar(QStringLiteral("demo"), pw, QString(), data, err);
        TClientDataSet rows;
        return err.isEmpty() && rows.LoadFromPacket(data) && rows.RecordCount() == 1;
    }
};

} // namespace

TEST_F(UserData, ProfileEditsAreSavedOrTheRefusalIsShown)
{
    EXPECT_TRUE(f->EusrUn->isReadOnly());
    EXPECT_TRUE(f->EusrKodanar->isReadOnly());
    EXPECT_FALSE(f->EusrNaslov->isReadOnly());
    EXPECT_EQ(f->EusrUn->text(), QStringLiteral("demo"));

    // Typed values include an apostrophe, which must come back unchanged from the database.
    type(f->EusrNaslov, QStringLiteral("Cesta d'Or 5"));
    type(f->EusrEmail, QStringLiteral("novi@example.com"));
    f->BtnCommitChng->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("OK")});
    const auto stored = rows(QStringLiteral("SELECT naslov, email, opis FROM web WHERE un='demo'"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][0].toString(), QStringLiteral("Cesta d'Or 5"));
    EXPECT_EQ(stored[0][1].toString(), QStringLiteral("novi@example.com"));
    // The record's other values go as they are (the demo user's opis is empty here).
    EXPECT_EQ(stored[0][2].toString(), usr("opis"));
    EXPECT_EQ(f->Cusr->State(), DataSetState::Browse);

    messages.clear();
    // The fault makes the next matching ExecSQL fail; the shown message carries its code 7.
    fault(QStringLiteral("ExecSQL~update web:code=7@1"));
    type(f->EusrPosta, QStringLiteral("2000 Maribor"));
    f->BtnCommitChng->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Can not access 127.0.0.1 server: 7")});
    // A refused save leaves the typed value in Cusr.
    EXPECT_EQ(usr("posta"), QStringLiteral("2000 Maribor"));
}

TEST_F(UserData, PasswordChangeIsCheckedThenWrittenAndTheLoginTakesTheNewOne)
{
    // Cusr's pw is set to "demo" first, so the first refused case shows that the check tells
    // "Demo" from "demo".
    f->Cusr->Edit();
    f->Cusr->FieldByName(QStringLiteral("pw"))->SetAsString(QStringLiteral("demo"));
    f->Cusr->Post();
    const struct {
        const char *name;
        QString old, pw, again;
        bool confirm;
        QString message; // empty: nothing shown
    } refused[] = {
        {"izhod", "demo", "novo", "novo", false, QString()},
        {"wrong old password (case counts)", "Demo", "novo", "novo", true, QStringLiteral("Your password is incorrect")},
        {"the two new ones differ", "demo", "novo", "nova", true, QStringLiteral("New password is not OK")},
        {"an empty new one", "demo", "", "", true, QStringLiteral("New password is not OK")},
    };
    // None of the refused answers may send an ExecSQL; the count must stay at this value.
    const int execs = callCount(QStringLiteral("ExecSQL"));
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        messages.clear();
        answer(c.old, c.pw, c.again, c.confirm);
        f->BtnGesloClick();
        EXPECT_EQ(messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(callCount(QStringLiteral("ExecSQL")), execs);
    }
    EXPECT_TRUE(loginAccepts(QStringLiteral("demo")));

    // Accepted, then a second change in the same run checks the new one.
    const struct {
        QString old, pw;
    } changes[] = {{"demo", "Nov'o1"}, {"Nov'o1", "drugo"}};
    for (const auto &c : changes) {
        messages.clear();
        answer(c.old, c.pw, c.pw);
        f->BtnGesloClick();
        EXPECT_EQ(messages, QStringList{QStringLiteral("Password commited.")});
        EXPECT_EQ(value(QStringLiteral("SELECT pw FROM web WHERE un='demo'")).toString(), c.pw);
        EXPECT_TRUE(loginAccepts(c.pw));
        EXPECT_FALSE(loginAccepts(c.old));
        EXPECT_EQ(usr("pw"), c.pw);
    }
    EXPECT_EQ(Tag(Fgeslo), 1);
    // The new-password edit hides what is typed.
    EXPECT_EQ(Fgeslo->g2->echoMode(), QLineEdit::Password);

    messages.clear();
    fault(QStringLiteral("ExecSQL:code=3@1"));
    answer(QStringLiteral("drugo"), QStringLiteral("tretje"), QStringLiteral("tretje"));
    f->BtnGesloClick();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Cannot access 127.0.0.1 server: 3")});
    // After the refused change Cusr still holds the last accepted password.
    EXPECT_EQ(usr("pw"), QStringLiteral("drugo"));
}

TEST_F(UserData, DriverListSavesTheTypedDriverAndReloadsTheServersValues)
{
    ASSERT_TRUE(poll()); // the user's devices, which the default device must be one of
    fdriverList = new TfdriverList;
    TClientDataSet *drivers = f->CdriverList;

    // No driver yet: typing and "potrdi" send nothing and leave no row.
    const int execs = callCount(QStringLiteral("ExecSQL"));
    type(fdriverList->EdriverDescr, QStringLiteral("nihče"));
    fdriverList->btnAdd->click();
    ASSERT_TRUE(requestsDone());
    EXPECT_EQ(callCount(QStringLiteral("ExecSQL")), execs);
    EXPECT_TRUE(drivers->IsEmpty());
    EXPECT_EQ(drivers->State(), DataSetState::Browse);

    // Loads the driver list from the service; 6 drivers are expected.
    fdriverList->AdvGlassButton1->click();
    ASSERT_TRUE(requestsDone());
    ASSERT_EQ(fdriverList->Grid->model()->rowCount(), 6);
    ASSERT_TRUE(drivers->Locate(QStringLiteral("driverID"), QStringLiteral("D002")));
    // The row's id selects the stored row in the query below.
    const qint64 id = drivers->FieldByName(QStringLiteral("id"))->AsLargeInt();
    EXPECT_TRUE(fdriverList->EdriverID->isReadOnly());
    EXPECT_EQ(fdriverList->EdriverID->text(), QStringLiteral("D002"));

    type(fdriverList->EdriverDescr, QStringLiteral("Marko's kombi"));
    type(fdriverList->Euporabnik, QStringLiteral("1004"));
    fdriverList->btnAdd->click();
    ASSERT_TRUE(requestsDone());
    const auto stored = rows(QStringLiteral("SELECT driverDescr, emso, uporabnik, timeinput, driverID FROM driverList "
                                            "WHERE id=?1"),
                             {id});
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][0].toString(), QStringLiteral("Marko's kombi"));
    // The emso is not typed here; it is the value the service already held for this driver.
    EXPECT_EQ(stored[0][1].toString(), QStringLiteral("1503980500456"));
    EXPECT_EQ(stored[0][2].toString(), QStringLiteral("1004"));
    EXPECT_DOUBLE_EQ(stored[0][3].toDouble(), kNow);
    EXPECT_EQ(stored[0][4].toString(), QStringLiteral("D002"));
    EXPECT_EQ(fdriverList->EdriverDescr->text(), QStringLiteral("Marko's kombi"));
    EXPECT_TRUE(messages.isEmpty());

    // Refused: the message, then the reload shows what the service keeps.
    fault(QStringLiteral("ExecSQL:code=5@1"));
    type(fdriverList->EdriverDescr, QStringLiteral("zavrnjeno"));
    fdriverList->btnAdd->click();
    ASSERT_TRUE(requestsDone());
    EXPECT_EQ(messages, QStringList{QStringLiteral("Exception: 5")});
    // After the refusal the list is reloaded, so the edit shows the stored "Marko's kombi" rather
    // than the refused text.
    EXPECT_EQ(fdriverList->EdriverDescr->text(), QStringLiteral("Marko's kombi"));

    // Typing not saved goes with "osveži".
    type(fdriverList->Eemso, QStringLiteral("123"));
    fdriverList->AdvGlassButton1->click();
    ASSERT_TRUE(requestsDone());
    // The reload replaces the unsaved emso with the stored value.
    EXPECT_EQ(fdriverList->Eemso->text(), QStringLiteral("1503980500456"));
}

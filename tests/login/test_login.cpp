// The login window against the stand-in service on loopback, and the password
// reminder through an SMTP sink.
#include "appconfig.h"
#include "chrome.h"
#include "clientdataset.h"
#include "database.h"
#include "ferr.h"
#include "flogin.h"
#include "inifile.h"
#include "langhooks.h"
#include "peers.h"
#include "smtpmail.h"
#include "trackingservice.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
// Input through the window system, where a modal window blocks the others.
#define QTEST_QPA_MOUSE_HANDLING
#include <QTest>

#include <sys/stat.h>

using namespace flotar;
using testpeers::TempHome;

namespace {

// Runs the login window against a tracking service hosted on loopback over a fresh database, and
// the password reminder against a mail sink that writes each message to a folder. Each
// LoginFixture fills the database with four users, starts the service on a free port, points the
// app configuration at it and rebuilds the global error window; TearDown deletes that window and
// stops the host. ReminderFixture adds the sink, points SMTP at its port and replaces the window's
// ShowMessage and AskText. Replies are thus collected, and the address question is answered
// without a dialog.
const QString kAccess = QStringLiteral("abcdefghij");

// The database and service live in the fixture so tests can add faults to the service.
// statusApplied counts the window's callback, which runs once per accepted login.
struct LoginFixture : ::testing::Test
{
    TempHome home;
    service::Database db;
    std::unique_ptr<service::TrackingService> svc;
    std::unique_ptr<service::ServiceHost> host;
    quint16 port = 0;
    TClientDataSet cusr;
    int statusApplied = 0;

    void SetUp() override
    {
        QString err;
        ASSERT_TRUE(db.open(home.path("svc.db"), &err)) << err.toStdString();
        // The second user has markup characters in its login and password to test escaping. The
        // last two users share one address to test which user a reminder picks.
        addUser("Prevoz d.o.o.", "ana", "skrivno", "ana@example.com", "KOD1", 7, "Sistemsko obvestilo");
        addUser("Druga <firma>", "a<b", "p&w\"x", "o'neil@example.com", "KOD2", 8, "");
        addUser("Tretja", "tretja", "t3", "dva@example.com", "KOD3", 9, "");
        addUser("Četrta", "cetrta", "c4", "dva@example.com", "KOD4", 10, "");
        svc = std::make_unique<service::TrackingService>(db, service::ServiceConfig{kAccess, {}, false});
        host = std::make_unique<service::ServiceHost>(*svc);
        // Port 0 lets the system choose a free port, and listen returns the port it took.
        port = host->listen(QStringLiteral("127.0.0.1"), 0);
        // Both hosts are the same, so the fallback only matters where a test calls configure
        // again.
        configure("127.0.0.1", "127.0.0.1");
        delete Ferr;
        Ferr = new Tferr(nullptr);
    }
    void TearDown() override
    {
        delete Ferr;
        host->stop();
    }
    // Inserts one user with status 1, a fixed Ip and a fixed cas. Placeholders ?1 to ?7 take the
    // listed values in order, and the client later reads Ip back as localhost.
    void addUser(const char *opis, const char *un, const char *pw, const char *email, const char *kodanar, int prt,
                 const char *msg)
    {
        QString err;
        ASSERT_TRUE(db.run(QStringLiteral("INSERT INTO web (opis,un,pw,email,kodanar,prtID,status,msg,Ip,cas) "
                                          "VALUES (?1,?2,?3,?4,?5,?6,1,?7,'localhost','x')"),
                           {QString::fromUtf8(opis), QString::fromUtf8(un), QString::fromUtf8(pw),
                            QString::fromUtf8(email), kodanar, prt, QString::fromUtf8(msg)},
                           &err))
            << err.toStdString();
    }
    // Writes the whole client configuration: service host and fallback, the service port found in
    // SetUp, and the SMTP settings. The reminder fixture passes the sink's port; other tests leave
    // it 0 and send no mail.
    void configure(const QString &first, const QString &fallback, quint16 smtpPort = 0)
    {
        AppConfig c;
        c.serviceHost = first;
        c.fallbackHost = fallback;
        c.servicePort = port;
        c.accessCode = kAccess;
        c.smtpHost = QStringLiteral("127.0.0.1");
        c.smtpPort = smtpPort;
        c.smtpUser = QStringLiteral("flotarmail");
        c.smtpPassword = QStringLiteral("abcdefg1");
        c.smtpSender = QStringLiteral("Flotar <flotar@example.com>");
        c.smtpOperatorCopy = QStringLiteral("operater@example.com");
        setAppConfig(c);
    }
    // A non-modal window whose accept callback is counted in statusApplied.
    std::unique_ptr<TFlogin> window()
    {
        auto w = std::make_unique<TFlogin>(&cusr, [this] { ++statusApplied; });
        w->show();
        return w;
    }
    // Types the login, starts it and waits for its end.
    void login(TFlogin &w, const QString &un, const QString &pw)
    {
        w.Eusr->setText(un);
        w.Epw->setText(pw);
        w.btnok1Click();
        // Right after btnok1Click the login is either still running, already accepted, or refused
        // with the error window open. pumpUntil then waits for the run to end.
        ASSERT_TRUE(w.LoginRunning() || w.result() == QDialog::Accepted || Ferr->isVisible());
        ASSERT_TRUE(pumpUntil([&] { return !w.LoginRunning(); }));
    }
    // Shown as the start-up shows it: modal.
    std::unique_ptr<TFlogin> modalWindow()
    {
        auto w = std::make_unique<TFlogin>(&cusr, [this] { ++statusApplied; });
        w->setWindowModality(Qt::ApplicationModal);
        w->show();
        // Waits until the modal window is active, so keys sent to the focus window reach it.
        EXPECT_TRUE(pumpUntil([&] { return w->isActiveWindow(); }));
        return w;
    }
    // Enter pressed in the login's password field; the login fails and its
    // error window opens before the key goes up, so the release lands there.
    void enterFailingLogin(TFlogin &w, const QString &pw)
    {
        w.Eusr->setText("ana");
        w.Epw->setText(pw);
        w.Epw->setFocus();
        QTest::keyPress(QGuiApplication::focusWindow(), Qt::Key_Return);
        ASSERT_TRUE(pumpUntil([&] { return !w.LoginRunning() && Ferr->isVisible(); }));
        ASSERT_TRUE(pumpUntil([&] { return Ferr->isActiveWindow(); }));
        // The release is sent only once the error window is active, so it lands there. The error
        // window must ignore a release whose press it did not see, and so stay open.
        QTest::keyRelease(QGuiApplication::focusWindow(), Qt::Key_Return);
        testpeers::pumpFor(50);
        EXPECT_TRUE(Ferr->isVisible());
    }
    // Gives an empty title while the window is hidden, so a test can tell no message from a hidden
    // one.
    QString errTitle() const { return Ferr->isVisible() ? Ferr->Lc->text() : QString(); }
    QString errText() const { return Ferr->Memo1->toPlainText(); }
};

} // namespace

// An accepted login fills cusr with one row of 19 fields from the service, carrying an index named
// 1.
TEST_F(LoginFixture, RightPasswordFillsTheUserRecord)
{
    auto w = window();
    login(*w, "ana", "skrivno");
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(Ferr->isVisible());
    EXPECT_EQ(statusApplied, 1);
    ASSERT_EQ(cusr.RecordCount(), 1);
    EXPECT_EQ(cusr.FieldByName("un")->AsString(), "ana");
    EXPECT_EQ(cusr.FieldByName("kodanar")->AsString(), "KOD1");
    EXPECT_EQ(cusr.FieldByName("prtID")->AsInteger(), 7);
    EXPECT_EQ(cusr.FieldByName("msg")->AsString(), "Sistemsko obvestilo");
    EXPECT_EQ(cusr.FieldByName("Ip")->AsString(), "localhost");
    EXPECT_EQ(cusr.FieldNames().size(), 19);
    EXPECT_TRUE(cusr.HasIndex("1"));

    // a second login replaces the row instead of adding one
    auto again = window();
    // The name is typed in upper case and still accepted, and the new row replaces the old one, so
    // cusr keeps one record.
    login(*again, "ANA", "skrivno");
    EXPECT_EQ(again->result(), QDialog::Accepted);
    EXPECT_EQ(cusr.RecordCount(), 1);
}

TEST_F(LoginFixture, RefusalsKeepTheWindowOpenWithTheirMessage)
{
    struct Case { const char *un, *pw, *title, *text; };
    // An empty name and an empty password each have their own message, while a wrong password and
    // an unknown user share one.
    const Case cases[] = {
        {"", "skrivno", "Napačno uporabniško ime", "Vnesite pravilno uporabniško ime"},
        {"ana", "", "Napačno geslo", "Vnesite pravilno geslo"},
        {"ana", "narobe", "Napačen dostop", "Uporabniško ime in/ali geslo ni pravilno"},
        {"nihce", "x", "Napačen dostop", "Uporabniško ime in/ali geslo ni pravilno"},
    };
    auto w = window();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.un + std::string("/") + c.pw);
        // Hidden before each case so that errTitle reads only the new message.
        Ferr->hide();
        login(*w, QString::fromUtf8(c.un), QString::fromUtf8(c.pw));
        EXPECT_EQ(errTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(errText(), QString::fromUtf8(c.text));
        EXPECT_TRUE(w->isVisible());
        EXPECT_NE(w->result(), QDialog::Accepted);
        EXPECT_EQ(statusApplied, 0);
    }
    EXPECT_TRUE(cusr.IsEmpty());
}

TEST_F(LoginFixture, ServiceErrorTextIsShownModallyAndEndsTheProgram)
{
    // The fault makes the next LoginFlotar call fail with the given text. The client shows its
    // fixed access text followed by the service's text, modally, and then asks the program to end.
    ASSERT_TRUE(svc->faults().add("LoginFlotar:error=Baza ni dosegljiva@1"));
    auto w = window();
    QString shown;
    bool modal = false;
    // A polling timer is needed because the modal error blocks inside login. The timer records
    // texts and modality, then closes the window so login can return.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (Ferr && Ferr->isVisible()) {
            shown = Ferr->Lc->text() + "|" + Ferr->Memo1->toPlainText();
            modal = Ferr->isModal();
            Ferr->BtnHide->click();
        }
    });
    poll.start(20);
    login(*w, "ana", "skrivno");
    EXPECT_EQ(shown, "Dostop|Težava pri dostopu do strežnika - preverite internetno povezavo in ponovite"
                     "Baza ni dosegljiva");
    EXPECT_TRUE(modal);
    EXPECT_TRUE(w->EndRequested());
    EXPECT_EQ(w->result(), QDialog::Rejected);
    EXPECT_FALSE(w->isVisible());
}

TEST_F(LoginFixture, ClosedFirstHostFallsBackSilentlyBothClosedSaysSo)
{
    // nothing listens on 127.0.0.2/127.0.0.3 at the service's port
    configure("127.0.0.2", "127.0.0.1");
    {
        auto w = window();
        login(*w, "ana", "skrivno");
        EXPECT_EQ(w->result(), QDialog::Accepted);
        EXPECT_FALSE(Ferr->isVisible());
    }
    configure("127.0.0.2", "127.0.0.3");
    auto w = window();
    login(*w, "ana", "skrivno");
    // With both hosts down, the message is a fixed prefix followed by some error text. The window
    // stays open and the program is not asked to end.
    EXPECT_EQ(errTitle(), "Napačen dostop");
    EXPECT_TRUE(errText().startsWith("Izjemna napaka: ")) << errText().toStdString();
    EXPECT_GT(errText().size(), int(strlen("Izjemna napaka: ")));
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->EndRequested());
}

// While the login window is modal, the error window must still take the
// user's clicks, keys and drags; once closed, the password is ready for
// retyping.
TEST_F(LoginFixture, ErrorOverTheModalLoginClosesMovesAndGivesThePasswordBack)
{
    configure("127.0.0.2", "127.0.0.3"); // the service down
    auto w = modalWindow();
    // Three ways to close the error: the hide button after a drag, the close image, and the Enter
    // key.
    enum How { Zapri, CloseImage, Enter };
    for (How how : {Zapri, CloseImage, Enter}) {
        SCOPED_TRACE(int(how));
        enterFailingLogin(*w, "skrivno");
        EXPECT_EQ(errTitle(), "Napačen dostop");
        EXPECT_TRUE(errText().startsWith("Izjemna napaka: "));
        if (how == Zapri) {
            // dragged aside by a free spot of its strip
            const QPoint before = Ferr->pos();
            QTest::mousePress(Ferr, Qt::LeftButton, {}, QPoint(100, 20));
            QTest::mouseMove(Ferr, QPoint(140, 50));
            QTest::mouseRelease(Ferr, Qt::LeftButton, {}, QPoint(100, 20)); // the same spot, moved along
            // Pressing at (100,20), moving to (140,50) and releasing moves the window by the same
            // (40,30).
            EXPECT_EQ(Ferr->pos(), before + QPoint(40, 30));
            QTest::mouseClick(Ferr->BtnHide, Qt::LeftButton);
        } else if (how == CloseImage) {
            QTest::mouseClick(Ferr->btnclose, Qt::LeftButton);
        } else {
            QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
        }
        EXPECT_FALSE(Ferr->isVisible());
        EXPECT_TRUE(w->isVisible());
        // After the error closes, the login window is again the active modal widget, and its
        // password field takes focus with all its text selected so typing replaces it.
        EXPECT_EQ(QApplication::activeModalWidget(), w.get());
        EXPECT_TRUE(pumpUntil([&] { return QApplication::focusWidget() == w->Epw; }));
        EXPECT_EQ(w->Epw->selectedText(), "skrivno");
    }
}

// Enter closes the error. The password is then typed key by key, and a second Enter starts a login
// that succeeds and closes the window.
TEST_F(LoginFixture, WrongPasswordThenTheCorrectionTypedWithEnterLogsIn)
{
    auto w = modalWindow();
    enterFailingLogin(*w, "narobe");
    EXPECT_EQ(errText(), "Uporabniško ime in/ali geslo ni pravilno");
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
    ASSERT_FALSE(Ferr->isVisible());
    ASSERT_TRUE(pumpUntil([&] { return QApplication::focusWidget() == w->Epw; }));
    for (const char c : std::string("skrivno"))
        QTest::keyClick(QGuiApplication::focusWindow(), c);
    EXPECT_EQ(w->Epw->text(), "skrivno");
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return !w->LoginRunning() && !w->isVisible(); }));
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_FALSE(Ferr->isVisible());
    EXPECT_EQ(statusApplied, 1);
}

TEST_F(LoginFixture, RememberedLoginKeepsThePasswordOnlyWhenSwitchedOn)
{
    {
        auto w = window();
        EXPECT_FALSE(w->cprijava->isChecked());
        // Clicking cp toggles the remember box and sets cp's tag to 1 or 0. While it is on, an
        // accepted login stores the name, password and check state.
        w->cpClick();
        EXPECT_TRUE(w->cprijava->isChecked());
        EXPECT_EQ(w->cp->Tag(), 1);
        login(*w, "ana", "skrivno");
        ASSERT_EQ(w->result(), QDialog::Accepted);
    }
    {
        // Stored in Flotar.ini in the program folder, section Flogin, with keys named after the
        // control and its property.
        const IniFile ini(home.path("Flotar.ini"));
        EXPECT_EQ(ini.readString("Flogin", "Eusr.Text"), "ana");
        EXPECT_EQ(ini.readString("Flogin", "Epw.Text"), "skrivno");
        EXPECT_TRUE(ini.readBool("Flogin", "cprijava.Checked"));
    }
    {
        auto w = window();
        EXPECT_EQ(w->Eusr->text(), "ana");
        EXPECT_EQ(w->Epw->text(), "skrivno");
        EXPECT_EQ(w->cp->Tag(), 1);
        // Switched off again, the next accepted login stores an empty password and clears the
        // field, while the name is still kept.
        w->cpClick();
        EXPECT_EQ(w->cp->Tag(), 0);
        login(*w, "ana", "skrivno");
        ASSERT_EQ(w->result(), QDialog::Accepted);
        EXPECT_TRUE(w->Epw->text().isEmpty());
    }
    const IniFile ini(home.path("Flotar.ini"));
    EXPECT_EQ(ini.readString("Flogin", "Eusr.Text"), "ana");
    EXPECT_EQ(ini.readString("Flogin", "Epw.Text"), "");
    EXPECT_FALSE(ini.readBool("Flogin", "cprijava.Checked", true));
}

TEST_F(LoginFixture, TheRememberedPasswordIsReadableByItsOwnerOnly)
{
    // The ini file ends with mode 0600 whether it is created fresh or already existed with 0644.
    // In both cases it still holds the password.
    for (bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "over a file others could read" : "in a fresh folder");
        const QString ini = home.path("Flotar.ini");
        QFile::remove(ini);
        if (existed) {
            QFile f(ini);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("[Flogin]\r\n");
            f.close();
            ASSERT_EQ(::chmod(QFile::encodeName(ini).constData(), 0644), 0);
        }
        auto w = window();
        if (!w->cprijava->isChecked())
            w->cpClick();
        login(*w, "ana", "skrivno");
        ASSERT_EQ(w->result(), QDialog::Accepted);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(ini).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(IniFile(ini).readString("Flogin", "Epw.Text"), "skrivno");
    }
}

TEST_F(LoginFixture, FailedLoginWithRememberOffLeavesNoPasswordOnDisk)
{
    {
        auto w = window();
        // A refused login still saves the name, but not the password when remember is off.
        login(*w, "ana", "narobe");
        EXPECT_EQ(errText(), "Uporabniško ime in/ali geslo ni pravilno");
        w->btnclose->click();
    }
    const IniFile ini(home.path("Flotar.ini"));
    EXPECT_EQ(ini.readString("Flogin", "Eusr.Text"), "ana");
    EXPECT_EQ(ini.readString("Flogin", "Epw.Text"), "");
}

// Closing without a login rejects the dialog and shows a message, but, unlike the service error,
// does not ask the program to end.
TEST_F(LoginFixture, ClosingWithoutLoginSaysSo)
{
    auto w = window();
    w->btnclose->click();
    EXPECT_EQ(w->result(), QDialog::Rejected);
    EXPECT_FALSE(w->EndRequested());
    EXPECT_EQ(errTitle(), "Napačen dostop");
    EXPECT_EQ(errText(), "Brez prijave ni mogoče nadaljevati");
}

TEST(LoginInfo, ClientInformationHasSixLines)
{
    const QString info = TFlogin::ClientInfoText();
    ASSERT_TRUE(info.endsWith("\r\n"));
    // The text is six key=value lines, each ending in CRLF. The final CRLF is cut before splitting
    // so that no empty seventh item appears.
    const QStringList lines = info.left(info.size() - 2).split("\r\n");
    ASSERT_EQ(lines.size(), 6);
    const char *keys[] = {"FlotarVer=3.00", "ComputerName=", "UserName=", "OS=Linux ", "OSpn=", "NamePath=sis"};
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(lines[i].startsWith(keys[i])) << lines[i].toStdString();
    EXPECT_EQ(lines[5], "NamePath=sis");
}

// ---- the password reminder --------------------------------------------------

namespace {

// One message as the sink stores it: the envelope from its JSON file, and the headers and body
// from the .eml file.
struct Mail
{
    QJsonObject envelope;
    QMap<QString, QString> headers;   // lower-case names
    QString body;
};

// Decodes a header written as one base64 UTF-8 encoded word and returns anything else unchanged.
// mid(10, size-12) drops the 10-character prefix and the 2-character ?= suffix.
QString decodeWord(const QString &v)
{
    if (v.startsWith("=?UTF-8?B?") && v.endsWith("?="))
        return QString::fromUtf8(QByteArray::fromBase64(v.mid(10, v.size() - 12).toLatin1()));
    return v;
}

// Reads the nth stored message. It returns false while either file is still missing, so pumpUntil
// can poll it.
bool readMail(const QString &dir, int n, Mail &m)
{
    QFile meta(QDir(dir).filePath(QStringLiteral("mail%1.json").arg(n)));
    if (!meta.open(QIODevice::ReadOnly))
        return false;
    m.envelope = QJsonDocument::fromJson(meta.readAll()).object();
    QFile eml(QDir(dir).filePath(QStringLiteral("mail%1.eml").arg(n)));
    if (!eml.open(QIODevice::ReadOnly))
        return false;
    const QByteArray raw = eml.readAll();
    const int split = raw.indexOf("\r\n\r\n");
    // Headers end at the first blank line. Each line is split at its first colon, the name is
    // lower-cased, and trimming removes the CR left by splitting on LF.
    for (const QByteArray &line : raw.left(split).split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0)
            m.headers[QString::fromLatin1(line.left(colon)).toLower()] = QString::fromUtf8(line.mid(colon + 1).trimmed());
    }
    // The body after the blank line is taken as base64 and decoded as UTF-8.
    m.body = QString::fromUtf8(QByteArray::fromBase64(raw.mid(split + 4)));
    return true;
}

struct ReminderFixture : LoginFixture
{
    QTemporaryDir mailDir;
    testpeers::PythonPeer sink;
    QStringList messages;
    std::unique_ptr<TFlogin> w;

    void SetUp() override
    {
        LoginFixture::SetUp();
        // The sink script gets the mail folder and the login it accepts. Its output line PORT
        // followed by a number gives its port.
        ASSERT_TRUE(sink.start({QStringLiteral(FLOTAR_SMTP_SINK), mailDir.path(), "flotarmail", "abcdefg1"},
                               QStringLiteral("PORT (\\d+)")))
            << sink.output.toStdString();
        configure("127.0.0.1", "127.0.0.1", sink.port);
        w = window();
        w->ShowMessage = [this](const QString &t) { messages << t; };
    }
    void TearDown() override
    {
        w.reset();
        LngLookup = nullptr;
        LoginFixture::TearDown();
    }
    void remind(const QString &address)
    {
        // AskText answers with the given address as if the user typed it. LpwrequestClick then
        // looks up the user and sends the mail.
        w->AskText = [address](const QString &, const QString &) { return address; };
        w->LpwrequestClick();
    }
};

} // namespace

TEST_F(ReminderFixture, MailGoesToOperatorAndUserWithEscapedLogin)
{
    remind("o'neil@example.com");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "Podatki za prijavo so poslani na o'neil@example.com.");
    Mail m;
    ASSERT_TRUE(pumpUntil([&] { return readMail(mailDir.path(), 1, m); }));
    EXPECT_EQ(m.envelope["from"].toString(), "flotar@example.com");
    // The operator copy comes first among the recipients and the user's address second. The sink
    // also records that the account logged in before sending.
    EXPECT_EQ(m.envelope["rcpt"].toArray(), QJsonArray({"operater@example.com", "o'neil@example.com"}));
    EXPECT_EQ(m.envelope["auth"].toArray(), QJsonArray({"LOGIN", "flotarmail"}));
    EXPECT_EQ(m.headers["from"], "Flotar <flotar@example.com>");
    EXPECT_EQ(m.headers["to"], "operater@example.com, o'neil@example.com");
    EXPECT_EQ(decodeWord(m.headers["subject"]), "Flotar - pozabljeno geslo");
    EXPECT_EQ(m.headers["content-type"], "text/html; charset=UTF-8");
    EXPECT_EQ(m.headers["x-priority"], "1 (Highest)");
    EXPECT_EQ(m.headers["importance"], "High");
    // Login and password are HTML-escaped in the body, so the raw a<b never appears.
    EXPECT_TRUE(m.body.contains("<b>a&lt;b/p&amp;w&quot;x</b>")) << m.body.toStdString();
    EXPECT_FALSE(m.body.contains("a<b"));
    EXPECT_TRUE(w->isVisible());
}

TEST_F(ReminderFixture, TwoUsersOnOneAddressMailTheFirstAndLanguageTextsApply)
{
    LngLookup = [](const QString &form, const QString &control, const QString &prop,
                   bool) -> std::optional<QString> {
        if (form.compare("flogin", Qt::CaseInsensitive) || control.compare("const", Qt::CaseInsensitive))
            return std::nullopt;
        // The look-up supplies the body template and the subject, and <par> takes login/password.
        // With two users on one address, the mail carries only the first one, tretja/t3.
        if (prop == "pwbody") return QString("<p>Login: <par></p>");
        if (prop == "pwt") return QString("Geslo čćž");
        return std::nullopt;
    };
    remind("dva@example.com");
    Mail m;
    ASSERT_TRUE(pumpUntil([&] { return readMail(mailDir.path(), 1, m); }));
    EXPECT_EQ(m.body, "<p>Login: tretja/t3</p>");
    EXPECT_EQ(decodeWord(m.headers["subject"]), "Geslo čćž");
}

TEST_F(ReminderFixture, UnknownOrBadAddressesAndMailFailuresAreReported)
{
    remind("");
    // An empty answer reports nothing. Each of the other addresses gets one message.
    EXPECT_TRUE(messages.isEmpty());
    remind("nihce@example.com");
    remind("x' or '1'='1");
    // An address holding a line break and a second header fails the address check and is never
    // sent.
    remind("a@b.si\r\nBcc: evil@example.com");
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[0], "Uporabnik z e-naslovom nihce@example.com ne obstaja.");
    EXPECT_EQ(messages[1], "x' or '1'='1 ni veljaven e-naslov.");
    EXPECT_TRUE(messages[2].endsWith("ni veljaven e-naslov."));

    // the mail server refusing the account
    AppConfig c = appConfig();
    // With a wrong SMTP password the sink refuses the login. No mail file appears, the user gets a
    // failure message, and the program keeps running.
    c.smtpPassword = "napacno1";
    setAppConfig(c);
    remind("ana@example.com");
    ASSERT_EQ(messages.size(), 4);
    EXPECT_EQ(messages[3], "Sporočila z geslom ni bilo mogoče poslati.");
    EXPECT_FALSE(QFile::exists(QDir(mailDir.path()).filePath("mail1.json")));
    EXPECT_FALSE(w->EndRequested());
}

TEST_F(ReminderFixture, LookUpErrorEndsTheProgramAfterTheMessage)
{
    // A failing service look-up of the address shows its error, asks the program to end and
    // rejects the dialog.
    ASSERT_TRUE(svc->faults().add("GetSqlDataClt:error=Timeout expired@1"));
    remind("ana@example.com");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "Napaka pri dostopu do strežnika: Timeout expired");
    EXPECT_TRUE(w->EndRequested());
    EXPECT_EQ(w->result(), QDialog::Rejected);
}

TEST(MailText, OnlyAServerOnThisMachineIsSpokenToWithoutTls)
{
    // a remote server gets the login and the mail only over TLS (curl then
    // refuses a server that offers no STARTTLS); tests never reach one
    for (const char *remote : {"smtp.example.com", "10.0.0.5", "192.168.1.1", "mail.localhost.example.com", ""})
        EXPECT_TRUE(mailNeedsTls(remote)) << remote;
    // Only loopback addresses and localhost skip TLS, in any case and with surrounding spaces
    // trimmed. An empty host, private-network addresses and names that merely contain localhost
    // need it.
    for (const char *local : {"127.0.0.1", " 127.0.0.1 ", "127.1.2.3", "localhost", "LOCALHOST", "::1"})
        EXPECT_FALSE(mailNeedsTls(local)) << local;
    // and the sink on loopback takes the mail in clear
    QTemporaryDir mailDir;
    testpeers::PythonPeer local;
    ASSERT_TRUE(local.start({QStringLiteral(FLOTAR_SMTP_SINK), mailDir.path(), "flotarmail", "abcdefg1"},
                            QStringLiteral("PORT (\\d+)")));
    const MailMessage message{"flotar@example.com", {"ana@example.com"}, "Geslo", "<p>ana/skrivno</p>"};
    QString error;
    // The sink on loopback takes the login and the mail without TLS.
    EXPECT_TRUE(sendMail({"127.0.0.1", local.port, "flotarmail", "abcdefg1"}, message, &error))
        << error.toStdString();
}

TEST(MailText, AddressCheck)
{
    for (const char *good : {"ana@example.com", "o'neil@example.co.uk", "a.b+c@x-y.si"})
        EXPECT_TRUE(looksLikeEmailAddress(good)) << good;
    // The cases fix the rule: one @ with text on both sides, a dot in the domain, and no spaces,
    // commas, angle brackets or line breaks.
    for (const char *bad : {"", "ana", "ana@", "@x.si", "a b@x.si", "a@x", "a@x.si,b@y.si", "<a@x.si>",
                            "a@x.si\nBcc: b@y.si", "a@@x.si"})
        EXPECT_FALSE(looksLikeEmailAddress(bad)) << bad;
}

/*
 * Runs the login dialog. The user name and password edits are restored from the settings file and
 * saved back to it, and they are sent to the service by a TBMDThread worker; the user rows in the
 * reply are copied into the caller's user dataset. OnStart copies the worker's inputs on the main
 * thread, OnExecute makes the service call, and every widget or dataset touch goes back through
 * Synchronize. The channel and the last service interface live in a shared Link, so a running
 * worker can outlive the dialog. A failing call is retried once on the configured fallback host;
 * the dialog also mails a password reminder and forwards double clicks to the language hooks.
 */
#include "flogin.h"

#include "appconfig.h"
#include "appdir.h"
#include "appflags.h"
#include "bmdthread.h"
#include "chrome.h"
#include "clientdataset.h"
#include "copyrecordfields.h"
#include "debuglog.h"
#include "ferr.h"
#include "formutils.h"
#include "settingsfile.h"
#include "langhooks.h"
#include "ruleedit.h"
#include "service0.h"
#include "smtpmail.h"
#include "sqltext.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QSysInfo>

#include <mutex>
#include <pwd.h>
#include <stdexcept>
#include <sys/utsname.h>
#include <unistd.h>

namespace flotar {

namespace {

// The form name the dialog's texts are looked up under in the language table.
const QString kForm = QStringLiteral("Flogin");
// The settings file section that holds the remembered check box, user name and password.
const QString kStorageSection = QStringLiteral("Flogin");

// Wording of the reminder's texts while the language table has none.
QString builtinText(const QString &name)
{
    // Built on first use; a name missing here yields "not defined", which shows only when the
    // language table lacks the text too.
    static const QHash<QString, QString> texts = {
        {QStringLiteral("pw0"), QStringLiteral("Uporabnik z e-naslovom <par> ne obstaja.")},
        {QStringLiteral("pw1"), QStringLiteral("Pozabljeno geslo")},
        {QStringLiteral("pw2"), QStringLiteral("Vnesite svoj e-naslov:")},
        {QStringLiteral("pwaddr"), QStringLiteral("<par> ni veljaven e-naslov.")},
        {QStringLiteral("pwbody"),
         QStringLiteral("<html><body><p>Pozdravljeni,</p><p>vaši podatki za prijavo v Flotar "
                        "(uporabniško ime/geslo): <b><par></b></p></body></html>")},
        {QStringLiteral("pwerr"), QStringLiteral("Napaka pri dostopu do strežnika: <par>")},
        {QStringLiteral("pwexc"), QStringLiteral("Sporočila z geslom ni bilo mogoče poslati.")},
        {QStringLiteral("pwmsg"), QStringLiteral("Podatki za prijavo so poslani na <par>.")},
        {QStringLiteral("pwt"), QStringLiteral("Flotar - pozabljeno geslo")},
    };
    return texts.value(name, QStringLiteral("not defined"));
}

QString text(const QString &name, const QString &param = QString())
{
    // The language table's text comes first and builtinText is the fallback; param is passed on
    // for the text's <par>.
    return lngConst(kForm, name, param, builtinText(name));
}

QString osUserName()
{
    // USER comes first; when it is unset or empty, the passwd entry of the real user id is used;
    // the result is empty if both fail.
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty()) {
        if (const passwd *pw = getpwuid(getuid()))
            name = QString::fromLocal8Bit(pw->pw_name);
    }
    return name;
}

// "Linux 6.1.0-18-amd64 #1 SMP ... x86_64", as uname tells it.
QString osDescription()
{
    utsname u;
    // If uname fails, Qt's kernel type and version stand in.
    if (uname(&u) != 0)
        return QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion();
    return QStringLiteral("%1 %2 %3 %4")
        .arg(QString::fromLocal8Bit(u.sysname), QString::fromLocal8Bit(u.release), QString::fromLocal8Bit(u.version),
             QString::fromLocal8Bit(u.machine));
}

} // namespace

// The login's channel and its kept interface; shared with a running worker so
// that it outlives the window when the window goes first.
struct TFlogin::Link
{
    remoting::BinMessage message;
    remoting::TcpChannel channel;
    std::mutex mutex;
    // The last interface made, stored under the mutex so it stays referenced beside the channel.
    remoting::IService0Ptr kept;
    // The attempt's inputs, taken in the main thread when the worker starts.
    QString un, pw;
    // Copied from the config in OnStart and read by the worker as its second host.
    QString fallback;
    // Set after the first failure, so a second failure ends the loop; OnStart resets it, giving
    // each attempt one fallback.
    bool retry = false;

    // Makes a fresh interface on the shared message and channel for each call and stores it in
    // kept under the lock; the caller gets its own reference as well.
    remoting::IService0Ptr newInterface()
    {
        auto s = remoting::CoService0::Create(message, channel);
        std::lock_guard<std::mutex> lock(mutex);
        kept = s;
        return s;
    }
};

TFlogin::TFlogin(TClientDataSet *cusr, std::function<void()> applyUserStatus, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_cusr(cusr),
      m_applyUserStatus(std::move(applyUserStatus)), m_link(std::make_shared<Link>())
{
    setObjectName(QStringLiteral("Flogin"));
    setWindowTitle(QStringLiteral("Prijava"));
    setFixedSize(360, 272);

    const AppConfig &cfg = appConfig();
    // The channel starts on the primary host; the worker switches it to the fallback after an
    // exception, and nothing here sets it back for later attempts.
    m_link->channel.setHost(cfg.serviceHost);
    m_link->channel.setPort(servicePort(cfg));

    AdvShaper1 = new chrome::Shaper(this);
    AdvShaper1->setObjectName(QStringLiteral("AdvShaper1"));
    AdvShaper1->loadLogo(appPath(QStringLiteral("logo2.bmp")));

    LLogin = new QLabel(QStringLiteral("Prijava"), this);
    LLogin->setObjectName(QStringLiteral("LLogin"));
    LLogin->setGeometry(180, 8, 140, 20);
    LLogin->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LLogin->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));

    btnclose = new chrome::CloseButton(this);
    btnclose->setObjectName(QStringLiteral("btnclose"));
    // Placed from width(), so setFixedSize must come first.
    btnclose->setGeometry(width() - 30, 8, 20, 20);

    LuserName = new QLabel(QStringLiteral("uporabniško ime"), this);
    LuserName->setObjectName(QStringLiteral("LuserName"));
    LuserName->setGeometry(30, 52, 300, 20);
    Eusr = new QLineEdit(this);
    Eusr->setObjectName(QStringLiteral("Eusr"));
    Eusr->setGeometry(30, 72, 300, 26);
    BindRule(Eusr, UserNameRule());

    lpw = new QLabel(QStringLiteral("geslo"), this);
    lpw->setObjectName(QStringLiteral("lpw"));
    lpw->setGeometry(30, 106, 300, 20);
    Epw = new QLineEdit(this);
    Epw->setObjectName(QStringLiteral("Epw"));
    Epw->setGeometry(30, 126, 300, 26);
    Epw->setEchoMode(QLineEdit::Password);
    BindRule(Epw, PasswordRule());

    cprijava = new QCheckBox(this);
    cprijava->setObjectName(QStringLiteral("cprijava"));
    // The hidden check box holds the "remember" state that storage reads and writes; cp is the
    // visible toggle that cpClick keeps equal to it.
    cprijava->hide();
    cp = new chrome::ToggleImage(this);
    cp->setObjectName(QStringLiteral("cp"));
    cp->setGeometry(30, 164, 18, 18);
    Lremember = new QLabel(QStringLiteral("zapomni si prijavo"), this);
    Lremember->setObjectName(QStringLiteral("Lremember"));
    Lremember->setGeometry(54, 163, 144, 20);

    Lpwrequest = new QLabel(QStringLiteral("pozabljeno geslo"), this);
    Lpwrequest->setObjectName(QStringLiteral("Lpwrequest"));
    Lpwrequest->setGeometry(200, 163, 130, 20);
    Lpwrequest->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Lpwrequest->setStyleSheet(QStringLiteral("color: #1f5fa8; text-decoration: underline;"));
    Lpwrequest->setCursor(Qt::PointingHandCursor);

    pin3 = new chrome::BusySpinner(this);
    pin3->setObjectName(QStringLiteral("pin3"));
    pin3->setGeometry(30, 200, 32, 32);
    pin3->hide();

    btnok1 = new chrome::GlassButton(QStringLiteral(" vstopi"), this);
    btnok1->setObjectName(QStringLiteral("btnok1"));
    btnok1->setGeometry(222, 202, 108, 30);
    btnok1->setHoverShine(chrome::fromWinColor(chrome::kShineGrey));

    linfo = new QLabel(QStringLiteral("ver. ") + AppVersion, this);
    linfo->setObjectName(QStringLiteral("linfo"));
    linfo->setGeometry(30, 244, 300, 16);
    linfo->setStyleSheet(QStringLiteral("color: #5a6a7a; font-size: 8pt;"));

    setTabOrder(Eusr, Epw);
    setTabOrder(Epw, btnok1);

    new EditKeyNavigator(Eusr, Epw, nullptr);
    // Enter in the password edit starts the login, double clicks on the two labels reach the
    // language hooks, and a left click on the reminder label sends the reminder; eventFilter
    // handles all of these.
    Epw->installEventFilter(this);
    LuserName->installEventFilter(this);
    lpw->installEventFilter(this);
    Lpwrequest->installEventFilter(this);

    connect(btnok1, &QAbstractButton::clicked, this, &TFlogin::btnok1Click);
    connect(btnclose, &QAbstractButton::clicked, this, &TFlogin::reject);
    connect(cp, &chrome::ToggleImage::clicked, this, &TFlogin::cpClick);

    // Both are members so a test can replace the input dialog and the message box.
    AskText = [this](const QString &caption, const QString &prompt) {
        return QInputDialog::getText(this, caption, prompt);
    };
    ShowMessage = [this](const QString &t) { QMessageBox::information(this, QStringLiteral("Flotar"), t); };

    // Translation runs before the stored values are restored, so the restore happens on the
    // finished widgets.
    TranslateWindow(this, kLoginTexts);
    restoreStorage();

    // ---- the login worker ----
    t1 = new TBMDThread(this);
    t1->setObjectName(QStringLiteral("t1"));
    // Copies the edits and the fallback host into the link before the worker reads them, so
    // OnExecute never reads widgets from its thread; retry is reset so each attempt gets one
    // fallback.
    t1->OnStart = [this](TBMDThread *, TBMDExecuteThread *, TBMDRequest &) {
        m_link->retry = false;
        m_link->un = Eusr->text();
        m_link->pw = Epw->text();
        m_link->fallback = appConfig().fallbackHost;
        pin3->show();
    };
    t1->OnTerminate = [this](TBMDThread *, TBMDExecuteThread *, TBMDRequest &) { pin3->hide(); };
    // The worker's lambda takes its own share of the link, keeping the channel and interface alive
    // if the dialog is destroyed first.
    std::shared_ptr<Link> link = m_link;
    t1->OnExecute = [this, link](TBMDThread *, TBMDExecuteThread *worker, TBMDRequest &) {
        const QString fallback = link->fallback;
        // Runs at most twice: the first exception switches the channel to the fallback and loops
        // again, and the second is reported and ends the attempt.
        for (;;) {
            try {
                remoting::IService0Ptr svc = link->newInterface();
                QByteArray reply;
                const QString info = ClientInfoText();
                // Empty inputs are caught only after an interface is made, and no service call is
                // sent; the dialog stays open for another try.
                if (link->un.isEmpty()) {
                    worker->Synchronize([this](TBMDThread *) {
                        Tferr::showerror(QStringLiteral("Napačno uporabniško ime"),
                                         QStringLiteral("Vnesite pravilno uporabniško ime"), false, false,
                                         QStringLiteral("login_1"));
                        Eusr->setFocus();
                    });
                    return;
                }
                if (link->pw.isEmpty()) {
                    worker->Synchronize([this](TBMDThread *) {
                        Tferr::showerror(QStringLiteral("Napačno geslo"), QStringLiteral("Vnesite pravilno geslo"),
                                         false, false, QStringLiteral("login_2"));
                        Epw->setFocus();
                    });
                    return;
                }
                QString err;
                svc->LoginFlotar(link->un, link->pw, info, reply, err);
                if (!err.isEmpty()) {
                    // The program ends after this one; it must be read first.
                    worker->Synchronize([this, err](TBMDThread *) {
                        Tferr::showerrorModal(
                            QStringLiteral("Dostop"),
                            QStringLiteral("Težava pri dostopu do strežnika - preverite internetno povezavo in ponovite")
                                + err,
                            QStringLiteral("login_3"));
                        endProgram();
                    });
                    return;
                }
                // The rows are applied through Synchronize, like every other touch of the widgets
                // or the user dataset in this worker.
                worker->Synchronize([this, &reply](TBMDThread *) { applyReply(reply); });
                return;
            } catch (const std::exception &e) {
                if (!link->retry) {
                    WriteDebugLog(QStringLiteral("flogin .. retry on the fallback address..."));
                    link->channel.setHost(fallback);
                    link->retry = true;
                    continue;
                }
                // The text is copied out of the exception before the catch ends, because the
                // synchronized lambda takes it by value.
                const QString what = QString::fromUtf8(e.what());
                worker->Synchronize([this, what](TBMDThread *) {
                    retypePassword();
                    Tferr::showerror(QStringLiteral("Napačen dostop"), QStringLiteral("Izjemna napaka: ") + what, false,
                                     false, QStringLiteral("login_5"));
                });
                return;
            }
        }
    };
}

TFlogin::~TFlogin()
{
    // Storage is saved again on destruction, so the edits' last state reaches the settings file
    // however the dialog ends.
    SaveStorage();
}

bool TFlogin::LoginRunning() const
{
    return t1->Running();
}

const FieldRule &TFlogin::UserNameRule()
{
    // The limit of 20 matches the length of the un field that DefineUserFields gives the user
    // dataset.
    static const FieldRule rule = FieldRule::text("ruleLoginUser", QStringLiteral("uporabniško ime"), 20);
    return rule;
}

const FieldRule &TFlogin::PasswordRule()
{
    // The limit of 20 matches the length of the pw field that DefineUserFields gives the user
    // dataset.
    static const FieldRule rule = FieldRule::text("ruleLoginPassword", QStringLiteral("geslo"), 20);
    return rule;
}

QString TFlogin::ClientInfoText()
{
    const QString crlf = QStringLiteral("\r\n");
    // Six Key=value lines, each ended by CRLF; NamePath is always "sis".
    return QStringLiteral("FlotarVer=") + AppVersion + crlf                                        //
           + QStringLiteral("ComputerName=") + QSysInfo::machineHostName() + crlf                  //
           + QStringLiteral("UserName=") + osUserName() + crlf                                     //
           + QStringLiteral("OS=") + osDescription() + crlf
           + QStringLiteral("OSpn=") + QSysInfo::prettyProductName() + crlf                        //
           + QStringLiteral("NamePath=sis") + crlf;
}

void TFlogin::DefineUserFields(TClientDataSet &cusr)
{
    // Fields are defined only on a dataset that has none, so a second call keeps the first layout.
    if (cusr.FieldCount() > 0)
        return;
    cusr.AddField(QStringLiteral("id"), FieldType::AutoInc);
    cusr.AddField(QStringLiteral("opis"), FieldType::String, 100);
    cusr.AddField(QStringLiteral("naslov"), FieldType::String, 100);
    cusr.AddField(QStringLiteral("posta"), FieldType::String, 100);
    cusr.AddField(QStringLiteral("un"), FieldType::String, 20);
    cusr.AddField(QStringLiteral("pw"), FieldType::String, 20);
    cusr.AddField(QStringLiteral("kodanar"), FieldType::String, 20);
    cusr.AddField(QStringLiteral("naprave"), FieldType::String, 200);
    cusr.AddField(QStringLiteral("datumsp"), FieldType::DateTime);
    cusr.AddField(QStringLiteral("datumvp"), FieldType::DateTime);
    cusr.AddField(QStringLiteral("Ip"), FieldType::String, 100);
    cusr.AddField(QStringLiteral("t"), FieldType::FixedChar, 1);
    cusr.AddField(QStringLiteral("email"), FieldType::String, 100);
    cusr.AddField(QStringLiteral("filters"), FieldType::String, 2000);
    cusr.AddField(QStringLiteral("cas"), FieldType::String, 20);
    cusr.AddField(QStringLiteral("status"), FieldType::Integer);
    cusr.AddField(QStringLiteral("msg"), FieldType::String, 200);
    cusr.AddField(QStringLiteral("goupDrivers"), FieldType::String, 50);
    cusr.AddField(QStringLiteral("prtID"), FieldType::Integer);
    // The index named "1" orders the rows by cas.
    cusr.AddIndex(QStringLiteral("1"), QStringLiteral("cas"));
}

void TFlogin::restoreStorage()
{
    const IniFile &ini = SettingsFile();
    cprijava->setChecked(ini.readBool(kStorageSection, QStringLiteral("cprijava.Checked"), false));
    Eusr->setText(ini.readString(kStorageSection, QStringLiteral("Eusr.Text")));
    Epw->setText(ini.readString(kStorageSection, QStringLiteral("Epw.Text")));
    // The toggle image mirrors the restored check box; both are off when the key is missing.
    cp->setOn(cprijava->isChecked());
}

void TFlogin::SaveStorage()
{
    IniFile &ini = SettingsFile();
    ini.writeBool(kStorageSection, QStringLiteral("cprijava.Checked"), cprijava->isChecked());
    // A value the file cannot carry whole is not written in part.
    auto write = [&ini](const QString &key, const FieldRule &rule, const QString &value) {
        // A value its rule refuses is not written, so the key keeps what it held before; for
        // example, a 25-character name against the limit of 20 is skipped.
        if (Refusal(rule, value).isEmpty())
            ini.writeString(kStorageSection, key, value);
    };
    write(QStringLiteral("Eusr.Text"), UserNameRule(), Eusr->text());
    // no password on disk unless the user asked to be remembered, also when
    // the window closes after a failed login
    write(QStringLiteral("Epw.Text"), PasswordRule(), cprijava->isChecked() ? Epw->text() : QString());
    SaveSettingsFile();
}

void TFlogin::cpClick()
{
    // The new state is flipped from the image and set on both controls, so they never differ.
    const bool on = !cp->isOn();
    cprijava->setChecked(on);
    cp->setOn(on);
}

void TFlogin::btnok1Click()
{
    // A click while the worker runs is ignored, so Enter in the password edit cannot start a
    // second login.
    if (LoginRunning())
        return;
    // Checks the bound rules of the dialog's edits; the first refusal is shown and no worker
    // starts.
    const EditorCheck refused = CheckEditors(this);
    if (refused.editor) {
        ShowMessage(refused.message);
        return;
    }
    t1->Start();
}

void TFlogin::applyReply(const QByteArray &reply)
{
    TClientDataSet cus;
    // a reply of 3 bytes or less carries no rows
    if (reply.size() > 3) {
        QString error;
        if (!cus.LoadFromPacket(reply, &error))
            throw std::runtime_error(error.toStdString());
    }
    // The user dataset is defined and created on the first login and emptied on later ones, so it
    // only ever holds this reply's rows.
    if (!m_cusr->Active()) {
        DefineUserFields(*m_cusr);
        m_cusr->CreateDataSet();
    } else {
        m_cusr->EmptyDataSet();
    }
    if (cus.Active()) {
        for (cus.First(); !cus.Eof(); cus.Next()) {
            m_cusr->Append();
            const CopyResult r = CopyRecordFields(cus, *m_cusr, true);
            // A row that cannot be copied is cancelled before the throw, so no half-filled row
            // stays appended.
            if (!r.ok()) {
                m_cusr->Cancel();
                throw std::runtime_error(r.message.toStdString());
            }
            m_cusr->Post();
        }
    }
    // No rows, from a short or empty reply, means a wrong name or password: the password is
    // selected for retyping and the dialog stays open.
    if (m_cusr->IsEmpty()) {
        retypePassword();
        Tferr::showerror(QStringLiteral("Napačen dostop"), QStringLiteral("Uporabniško ime in/ali geslo ni pravilno"),
                         false, false, QStringLiteral("login_4"));
        return;
    }
    // The cursor is placed on the first user row before the status callback runs.
    m_cusr->First();
    if (m_applyUserStatus)
        m_applyUserStatus();
    // The password stays in the edit only when remembering is on; SaveStorage writes an empty one
    // otherwise.
    if (!cprijava->isChecked())
        Epw->clear();
    SaveStorage();
    WriteDebugLog(QStringLiteral("flogin .. login ok..."));
    QDialog::done(QDialog::Accepted);
}

void TFlogin::retypePassword()
{
    // The error window gives the focus back here once closed: typing then
    // replaces the password and Enter sends it.
    Epw->setFocus();
    Epw->selectAll();
}

void TFlogin::endProgram()
{
    // A flag the dialog's owner can read to tell this end from an ordinary rejection.
    m_endRequested = true;
    // The worker is stopped before storage is saved and the dialog closes Rejected.
    t1->Stop();
    SaveStorage();
    QDialog::done(QDialog::Rejected);
}

void TFlogin::reject()
{
    // Reached from the close button and, as QDialog's reject, from Escape; the user is told that
    // login is required before the dialog closes.
    t1->Stop();
    Tferr::showerror(QStringLiteral("Napačen dostop"), QStringLiteral("Brez prijave ni mogoče nadaljevati"), false,
                     false, QStringLiteral("login_7"));
    SaveStorage();
    QDialog::reject();
}

void TFlogin::LpwrequestClick()
{
    try {
        // This runs on the main thread; the service call and the mail send both block it.
        remoting::IService0Ptr svc = m_link->newInterface();
        QByteArray reply;
        const QString address = AskText(text(QStringLiteral("pw1")), text(QStringLiteral("pw2"))).trimmed();
        // A cancelled or blank input returns without a message.
        if (address.isEmpty())
            return;
        if (!looksLikeEmailAddress(address)) {
            ShowMessage(text(QStringLiteral("pwaddr"), address));
            return;
        }
        QString err;
        svc->GetSqlDataClt(appConfig().accessCode,
                           QStringLiteral("select * from web where cast(email as varchar(50)) = ") + sqlQuote(address)
                               + QStringLiteral(" "),
                           reply, err);
        // A service error is shown and then ends the program, as a failed login does.
        if (!err.isEmpty()) {
            ShowMessage(text(QStringLiteral("pwerr"), err));
            endProgram();
            return;
        }
        TClientDataSet cun;
        // The same rule as the login reply: three bytes or fewer carry no rows.
        if (reply.size() > 3) {
            QString error;
            if (!cun.LoadFromPacket(reply, &error))
                throw std::runtime_error(error.toStdString());
        }
        if (!cun.Active() || cun.IsEmpty()) {
            ShowMessage(text(QStringLiteral("pw0"), address));
            return;
        }
        cun.First();
        const TField *un = cun.FieldByName(QStringLiteral("un"));
        const TField *pw = cun.FieldByName(QStringLiteral("pw"));
        // Lets the window repaint before the mail is sent.
        QCoreApplication::processEvents();

        const AppConfig &cfg = appConfig();
        MailMessage mail;
        mail.from = cfg.smtpSender;
        // The operator copy, when configured, is the first recipient; the user's address follows.
        if (!cfg.smtpOperatorCopy.trimmed().isEmpty())
            mail.to << cfg.smtpOperatorCopy.trimmed();
        mail.to << address;
        mail.subject = text(QStringLiteral("pwt"));
        mail.htmlBody =
            text(QStringLiteral("pwbody"), un->AsString().toHtmlEscaped() + QLatin1Char('/') + pw->AsString().toHtmlEscaped());
        QString error;
        // A send failure is thrown to the catch below, which logs it.
        if (!sendMail(MailAccount{cfg.smtpHost, cfg.smtpPort, cfg.smtpUser, cfg.smtpPassword}, mail, &error))
            throw std::runtime_error(error.toStdString());
        WriteDebugLog(QStringLiteral("flogin .. reminder sent..."));
        ShowMessage(text(QStringLiteral("pwmsg"), address));
    } catch (const std::exception &e) {
        // Every failure, including a bad packet or mail error, ends with the same general text;
        // the detail goes only to the debug log.
        WriteDebugLog(QStringLiteral("flogin .. reminder failed: ") + QString::fromUtf8(e.what()));
        ShowMessage(text(QStringLiteral("pwexc")));
    }
}

bool TFlogin::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Epw && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Focus moves to the button before the click, and the key is consumed so the edit never
        // sees it.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnok1->setFocus();
            btnok1Click();
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        // When a hook is not set, the double click falls through to the base class.
        if (watched == LuserName && ShowLanguageEditorHook) {
            ShowLanguageEditorHook();
            return true;
        }
        if (watched == lpw && HarvestCaptionsHook) {
            // Each pass of the login texts is harvested with its own property and classes.
            for (const LngPass &pass : kLoginTexts)
                HarvestCaptionsHook(this, pass.property, pass.classes);
            return true;
        }
    } else if (watched == Lpwrequest && event->type() == QEvent::MouseButtonRelease) {
        // Only a left-button release sends the reminder; other buttons fall through.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            LpwrequestClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFlogin::showEvent(QShowEvent *e)
{
    // Centered on the dialog's own screen, or on the primary screen when it has none yet.
    if (const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    QDialog::showEvent(e);
    // Focus goes to the name when it is empty, otherwise to the password, so a remembered user
    // only types the password.
    if (Eusr->text().isEmpty())
        Eusr->setFocus();
    else
        Epw->setFocus();
}

} // namespace flotar

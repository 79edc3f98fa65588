#pragma once
// The login window ("Prijava"): user name, password and the remembered login;
// the login runs on a worker against the service's LoginFlotar (once more on
// the fallback address when the first try fails) and fills the user record.
// It also offers the password reminder: the user is looked up by e-mail
// address and the user name and password are mailed to that address with a
// copy to the operator. exec() answers Accepted after a successful login.
#include "fieldrule.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace flotar {

class TClientDataSet;
class TBMDThread;

namespace chrome {
class BusySpinner;
class CloseButton;
class GlassButton;
class Shaper;
class ToggleImage;
} // namespace chrome

class TFlogin : public QDialog
{
    Q_OBJECT
public:
    // cusr: the user record (owned by the main window) that a successful login
    // fills; fields are declared here when it has none. applyUserStatus runs
    // in the main thread after the record is filled.
    TFlogin(TClientDataSet *cusr, std::function<void()> applyUserStatus, QWidget *parent = nullptr);
    // Writes the remembered values; a running login is detached.
    ~TFlogin() override;

    // The user name and the password: sent to the service and remembered in
    // "Flotar.ini", both Windows-1250 texts of the user record's width (20).
    static const FieldRule &UserNameRule();
    static const FieldRule &PasswordRule();

    // The client information text sent with the login (six lines, CR LF each).
    static QString ClientInfoText();
    // Declares the persistent fields of the user record and its index "1".
    static void DefineUserFields(TClientDataSet &cusr);

    // True once a failure asked for the end of the program (the service
    // refused the login, or the reminder's look-up failed); the window has then
    // closed with Rejected.
    bool EndRequested() const { return m_endRequested; }
    bool LoginRunning() const;

    // Writes cprijava, Eusr and Epw to "Flotar.ini" (also done when the
    // window closes and when it is destroyed); a value its rule refuses is not
    // written (the file keeps the one it had).
    void SaveStorage();

    // Starts the login (btnok1); nothing while a login runs. A user name or
    // password its rule refuses is named (ShowMessage) and nothing is sent.
    void btnok1Click();
    // The password reminder (Lpwrequest).
    void LpwrequestClick();
    // Toggles the remember switch (cp).
    void cpClick();

    // The reminder's questions and messages (a message box by default).
    std::function<QString(const QString &caption, const QString &prompt)> AskText;
    std::function<void(const QString &text)> ShowMessage;

    // Controls, by their layout names.
    QLineEdit *Eusr = nullptr;
    QLineEdit *Epw = nullptr;
    QCheckBox *cprijava = nullptr;
    chrome::ToggleImage *cp = nullptr;
    QLabel *Lremember = nullptr;
    chrome::GlassButton *btnok1 = nullptr;
    chrome::CloseButton *btnclose = nullptr;
    QLabel *LuserName = nullptr;
    QLabel *lpw = nullptr;
    QLabel *Lpwrequest = nullptr;
    QLabel *linfo = nullptr;
    QLabel *LLogin = nullptr;
    chrome::BusySpinner *pin3 = nullptr;
    chrome::Shaper *AdvShaper1 = nullptr;
    TBMDThread *t1 = nullptr;

public slots:
    // Closing without a login says so (login_7) and answers Rejected.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *e) override;

private:
    struct Link;
    void restoreStorage();
    void applyReply(const QByteArray &reply);   // main thread; may throw
    // After a refused attempt: the password field focused, its text selected.
    void retypePassword();
    void endProgram();

    TClientDataSet *m_cusr;
    std::function<void()> m_applyUserStatus;
    std::shared_ptr<Link> m_link;
    bool m_endRequested = false;
};

} // namespace flotar

using flotar::TFlogin;

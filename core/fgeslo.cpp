/*
 * A modal dialog for changing the password. It shows the logged-in user's name read-only from the
 * main window's user table, with three masked fields bound to rules: the old password, the new one
 * and the new one again. Confirm checks those rules; a refusal is reported and the dialog stays
 * open, otherwise the tag is set to 1 and the dialog accepts. Exit sets the tag to 0 and rejects.
 * BtnGesloClick reads this tag and the three fields after the dialog closes.
 */
#include "fgeslo.h"

#include "appdir.h"
#include "chrome.h"
#include "dbedit.h"
#include "fflotar.h"
#include "formtag.h"
#include "formutils.h"
#include "ruleedit.h"
#include "toolstrip.h"
#include "userprofile.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

namespace flotar {

TFgeslo *Fgeslo = nullptr;

TFgeslo::TFgeslo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Fgeslo"));
    setWindowTitle(QStringLiteral("Zamenjava gesla"));
    setModal(true);
    resize(330, 215);

    TopStrip = new TToolStrip(QStringLiteral("change password"), this);
    // The strip's hide button acts as exit, so closing there also leaves tag 0.
    connect(TopStrip, &TToolStrip::hideClicked, this, &TFgeslo::AdvGlassButton1Click);
    auto *root = new QVBoxLayout(this);
    // The top margin is the strip's height plus 10, so the form starts below the strip.
    root->setContentsMargins(12, TToolStrip::kHeight + 10, 12, 10);
    auto *form = new QFormLayout;
    Eun = MakeNamed<TDBEdit>("Eun", this);
    Eun->setReadOnly(true);
    // With no main window, the user name edit stays unbound.
    if (Fflotar)
        Eun->setField(Fflotar->Cusr, QStringLiteral("un"));
    // A password longer than the user table keeps is refused whole, never cut.
    auto password = [this](const char *name, const FieldRule &rule) {
        auto *e = MakeNamed<QLineEdit>(name, this);
        e->setEchoMode(QLineEdit::Password);
        e->setStyleSheet(QStringLiteral("lineedit-password-character: 88")); // "X"
        BindRule(e, rule);
        return e;
    };
    g1 = password("g1", rules::OldPassword());
    g2 = password("g2", rules::NewPassword());
    g3 = password("g3", rules::NewPasswordAgain());
    auto row = [&](const char *name, const QString &caption, QWidget *field) {
        auto *l = MakeNamed<QLabel>(name, caption, this);
        form->addRow(l, field);
        return l;
    };
    Lun = row("Lun", QStringLiteral("Uporabniško ime "), Eun);
    Lg1 = row("Lg1", QStringLiteral("Staro geslo"), g1);
    Lg2 = row("Lg2", QStringLiteral("Novo geslo"), g2);
    Lg3 = row("Lg3", QStringLiteral("Ponovi novo geslo"), g3);
    root->addLayout(form);
    root->addStretch();
    auto *buttons = new QHBoxLayout;
    BtnPwChange = MakeNamed<chrome::GlassButton>("BtnPwChange", QStringLiteral("potrdi"), this);
    AdvGlassButton1 = MakeNamed<chrome::GlassButton>("AdvGlassButton1", QStringLiteral("izhod"), this);
    buttons->addStretch();
    buttons->addWidget(BtnPwChange);
    buttons->addWidget(AdvGlassButton1);
    root->addLayout(buttons);
    connect(BtnPwChange, &QAbstractButton::clicked, this, &TFgeslo::BtnPwChangeClick);
    connect(AdvGlassButton1, &QAbstractButton::clicked, this, &TFgeslo::AdvGlassButton1Click);

    TopStrip->loadLogo(appPath(QStringLiteral("logo2.bmp")));
    HideCaptionBar(this);
}

void TFgeslo::BtnPwChangeClick()
{
    // A password the user table cannot hold: said, and the window stays with what was typed.
    if (const EditorCheck check = CheckEditors(this); check.editor) {
        // A refusal goes to the main window's message when it exists; otherwise TellRefusal gets
        // the editor that refused.
        if (Fflotar)
            Fflotar->showMessage(check.message);
        else
            TellRefusal(check.editor, check.message);
        return;
    }
    // The tag is set before accept(), so it is in place when exec() returns to BtnGesloClick.
    SetTag(this, 1);
    accept();
}

void TFgeslo::AdvGlassButton1Click()
{
    SetTag(this, 0);
    reject();
}

void TFgeslo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // This runs after the base show, so rect() has the dialog's final size; with no primary screen
    // the position is left as it was.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

} // namespace flotar

// The logged-in user's own record: the group "Podatki o uporabniku" on the
// settings page with its edits on Cusr, the profile save, the password
// change ("zamenjaj geslo") through the password window, and the statements on ctrack that
// both (and the group save) send to the default service host.
#include "fflotar.h"

#include "appconfig.h"
#include "chrome.h"
#include "dbedit.h"
#include "fgeslo.h"
#include "formtag.h"
#include "formutils.h"
#include "ruleedit.h"
#include "userprofile.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>

#include <exception>

namespace flotar {

std::function<void(TFgeslo *)> TFflotar::PasswordDialogRunner;

namespace {

const QString kUserDataException = QStringLiteral("Exception on user data: ");
// A statement on ctrack waits this long for its answer, not for ever.
constexpr int kTrackTimeoutMs = 30000;

} // namespace

void TFflotar::buildUserGroup(QWidget *page)
{
    GroupUser = MakeNamed<QGroupBox>("GroupUser", QStringLiteral("Podatki o uporabniku"), page);
    auto *form = new QFormLayout(GroupUser);
    auto edit = [this, form](const char *labelName, const QString &caption, const char *name, const char *field,
                             bool readOnly) {
        auto *e = MakeNamed<TDBEdit>(name, GroupUser);
        e->setField(Cusr, QString::fromLatin1(field));
        e->setReadOnly(readOnly);
        e->setMinimumWidth(200);
        form->addRow(MakeNamed<QLabel>(labelName, caption, GroupUser), e);
        return e;
    };
    EusrUn = edit("LusrUn", QStringLiteral("Uporabniško ime"), "EusrUn", "un", true);
    EusrOpis = edit("LusrOpis", QStringLiteral("Opis"), "EusrOpis", "opis", false);
    EusrNaslov = edit("LusrNaslov", QStringLiteral("Naslov"), "EusrNaslov", "naslov", false);
    EusrPosta = edit("LusrPosta", QStringLiteral("Pošta"), "EusrPosta", "posta", false);
    EusrEmail = edit("LusrEmail", QStringLiteral("email"), "EusrEmail", "email", false);
    EusrKodanar = edit("LusrKodanar", QStringLiteral("Kodanar"), "EusrKodanar", "kodanar", true);
    EusrPrtID = edit("LusrPrtID", QStringLiteral("prtID"), "EusrPrtID", "prtID", true);
    EusrNaprave = edit("LusrNaprave", QStringLiteral("naprave"), "EusrNaprave", "naprave", true);
    // The profile statement holds them to these; the edits say so as the user types.
    BindRule(EusrOpis, rules::UserDescription());
    BindRule(EusrNaslov, rules::UserAddress());
    BindRule(EusrPosta, rules::UserPost());
    BindRule(EusrEmail, rules::UserEmail());
    // "zamenjaj geslo" (BtnPwChange) stays among the page's buttons.
    BtnCommitChng = MakeNamed<chrome::GlassButton>("BtnCommitChng", QStringLiteral("potrdi spremembe"), GroupUser);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnCommitChng);
    form->addRow(buttons);
    GroupUser->setMaximumWidth(480);
    connect(BtnCommitChng, &QAbstractButton::clicked, this, &TFflotar::dxButton2Click);
}

bool TFflotar::TrackStatement(const QString &sql, const QString &refusal)
{
    const AppConfig &cfg = appConfig();
    ctrack->setHost(cfg.serviceHost);
    if (ctrack->readTimeout() == 0)
        ctrack->setReadTimeout(kTrackTimeoutMs);
    TrackService = remoting::CoService0::Create(btrack, *ctrack);
    const int result = TrackService->ExecSQL(cfg.accessCode, sql);
    if (result != 0)
        showMessage(refusal + cfg.serviceHost + QStringLiteral(" server: ") + QString::number(result));
    return result == 0;
}

void TFflotar::SetUserField(const QString &field, const QString &value)
{
    Cusr->Edit();
    Cusr->FieldByName(field)->SetAsString(value);
    Cusr->Post();
}

void TFflotar::dxButton2Click()
{
    // What the user table cannot hold is said at its edit; nothing is posted or sent.
    if (const EditorCheck check = CheckEditors(GroupUser); check.editor) {
        showMessage(check.message);
        return;
    }
    try {
        if (Cusr->State() == DataSetState::Edit || Cusr->State() == DataSetState::Insert)
            Cusr->Post();
        auto field = [this](const char *name) { return Cusr->FieldByName(QString::fromLatin1(name))->AsString(); };
        if (TrackStatement(ProfileStatement(field("opis"), field("naslov"), field("posta"), field("email"),
                                            field("un")),
                           QStringLiteral("Can not access ")))
            showMessage(QStringLiteral("OK"));
    } catch (const EFieldRefused &e) {
        showMessage(e.message());
    } catch (const std::exception &e) {
        showMessage(kUserDataException + QString::fromUtf8(e.what()));
    }
}

void TFflotar::BtnGesloClick()
{
    if (!Fgeslo)
        Fgeslo = new TFgeslo;
    SetTag(Fgeslo, 0);
    if (PasswordDialogRunner)
        PasswordDialogRunner(Fgeslo);
    else
        Fgeslo->exec();
    if (Tag(Fgeslo) != 1)
        return;
    const QString newPw = Fgeslo->g2->text();
    switch (CheckPasswordChange(Cusr->FieldByName(QStringLiteral("pw"))->AsString(), Fgeslo->g1->text(), newPw,
                                Fgeslo->g3->text())) {
    case PasswordCheck::WrongOld: showMessage(QStringLiteral("Your password is incorrect")); return;
    case PasswordCheck::NotOk: showMessage(QStringLiteral("New password is not OK")); return;
    case PasswordCheck::Ok: break;
    }
    try {
        if (!TrackStatement(PasswordStatement(newPw, Cusr->FieldByName(QStringLiteral("un"))->AsString()),
                            QStringLiteral("Cannot access ")))
            return;
        // The next change in this run checks against the new password.
        SetUserField(QStringLiteral("pw"), newPw);
        showMessage(QStringLiteral("Password commited."));
    } catch (const EFieldRefused &e) {
        showMessage(e.message());
    } catch (const std::exception &e) {
        showMessage(kUserDataException + QString::fromUtf8(e.what()));
    }
}

} // namespace flotar

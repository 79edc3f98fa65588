/*
 * Builds the update statements that write a user's profile columns and password into the table
 * web, each value first checked against its column's rule, and decides from the old password and
 * the two new ones whether a password change may go ahead.
 */
#include "userprofile.h"

#include "sqltext.h"

namespace flotar {

namespace rules {

const FieldRule &UserDescription()
{
    // The rule is made once, on the first call, and the same object is answered every time after;
    // each rule below is built the same way.
    static const FieldRule rule = FieldRule::text("ruleUserDescription", QStringLiteral("Opis"), 100);
    return rule;
}

const FieldRule &UserAddress()
{
    static const FieldRule rule = FieldRule::text("ruleUserAddress", QStringLiteral("Naslov"), 100);
    return rule;
}

const FieldRule &UserPost()
{
    static const FieldRule rule = FieldRule::text("ruleUserPost", QStringLiteral("Pošta"), 100);
    return rule;
}

const FieldRule &UserEmail()
{
    static const FieldRule rule = FieldRule::text("ruleUserEmail", QStringLiteral("email"), 100);
    return rule;
}

// The table keeps 20 characters of a password; a longer one is refused
// whole, never cut to one the user does not know.
const FieldRule &OldPassword()
{
    static const FieldRule rule = FieldRule::text("ruleOldPassword", QStringLiteral("Staro geslo"), 20);
    return rule;
}

const FieldRule &NewPassword()
{
    static const FieldRule rule = FieldRule::text("ruleNewPassword", QStringLiteral("Novo geslo"), 20);
    return rule;
}

const FieldRule &NewPasswordAgain()
{
    static const FieldRule rule = FieldRule::text("ruleNewPasswordAgain", QStringLiteral("Ponovi novo geslo"), 20);
    return rule;
}

} // namespace rules

QString ProfileStatement(const QString &opis, const QString &naslov, const QString &posta, const QString &email,
                         const QString &un)
{
    // All four values are checked before any text is built, in the order opis, naslov, posta,
    // email, so the first one that does not fit throws and no statement comes back.
    RequireFits(rules::UserDescription(), opis);
    RequireFits(rules::UserAddress(), naslov);
    RequireFits(rules::UserPost(), posta);
    RequireFits(rules::UserEmail(), email);
    return QStringLiteral("update web set opis=") + sqlQuote(opis) + QStringLiteral(",naslov=") + sqlQuote(naslov)
           + QStringLiteral(",posta=") + sqlQuote(posta) + QStringLiteral(",email=") + sqlQuote(email)
           + QStringLiteral(" where un=") + sqlQuote(un);
}

QString PasswordStatement(const QString &pw, const QString &un)
{
    RequireFits(rules::NewPassword(), pw);
    return QStringLiteral("update web set pw=") + sqlQuote(pw) + QStringLiteral(" where un=") + sqlQuote(un);
}

PasswordCheck CheckPasswordChange(const QString &current, const QString &oldPw, const QString &newPw,
                                  const QString &repeated)
{
    // The old password is checked first, so a wrong old one is reported as such even when the two
    // new ones also differ.
    if (oldPw != current)
        return PasswordCheck::WrongOld;
    if (newPw != repeated || newPw.isEmpty())
        return PasswordCheck::NotOk;
    return PasswordCheck::Ok;
}

} // namespace flotar

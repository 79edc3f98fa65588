#include "userprofile.h"

#include "sqltext.h"

namespace flotar {

QString ProfileStatement(const QString &opis, const QString &naslov, const QString &posta, const QString &email,
                         const QString &un)
{
    return QStringLiteral("update web set opis=") + sqlQuote(opis) + QStringLiteral(",naslov=") + sqlQuote(naslov)
           + QStringLiteral(",posta=") + sqlQuote(posta) + QStringLiteral(",email=") + sqlQuote(email)
           + QStringLiteral(" where un=") + sqlQuote(un);
}

QString PasswordStatement(const QString &pw, const QString &un)
{
    return QStringLiteral("update web set pw=") + sqlQuote(pw) + QStringLiteral(" where un=") + sqlQuote(un);
}

PasswordCheck CheckPasswordChange(const QString &current, const QString &oldPw, const QString &newPw,
                                  const QString &repeated)
{
    if (oldPw != current)
        return PasswordCheck::WrongOld;
    if (newPw != repeated || newPw.isEmpty())
        return PasswordCheck::NotOk;
    return PasswordCheck::Ok;
}

} // namespace flotar

#pragma once
// The logged-in user's own record on the service: the statements that write
// the profile fields and the password into the user table "web", and the
// checks of a password change. Plain functions; the windows are the main
// window's settings page (fflotar_user.cpp) and the password window (fgeslo.h).
#include "fieldrule.h"

#include <QString>

namespace flotar {

// What the user table "web" holds of the profile and the password: texts of
// its columns' widths, Windows-1250, one line.
namespace rules {

const FieldRule &UserDescription(); // opis
const FieldRule &UserAddress();     // naslov
const FieldRule &UserPost();        // posta
const FieldRule &UserEmail();       // email
const FieldRule &OldPassword();     // "Staro geslo" (compared, not written)
const FieldRule &NewPassword();     // "Novo geslo"
const FieldRule &NewPasswordAgain(); // "Ponovi novo geslo"

} // namespace rules

// A value its column cannot hold throws EFieldRefused (the rules above).
QString ProfileStatement(const QString &opis, const QString &naslov, const QString &posta, const QString &email,
                         const QString &un);
QString PasswordStatement(const QString &pw, const QString &un);

enum class PasswordCheck
{
    Ok,
    WrongOld, // the old password is not the record's (letter case counts)
    NotOk,    // the two new ones differ, or are empty (the login refuses an empty one)
};
PasswordCheck CheckPasswordChange(const QString &current, const QString &oldPw, const QString &newPw,
                                  const QString &repeated);

} // namespace flotar

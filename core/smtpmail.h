#pragma once
// Mail through an SMTP account (libcurl): one HTML message of high priority
// to several recipients. Used by the password reminder. Blocks the caller.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace flotar {

struct MailAccount
{
    QString host;
    int port = 25;
    QString user;      // empty: no authentication
    QString password;  // sent with AUTH LOGIN
};

struct MailMessage
{
    QString from;        // "address" or "Name <address>"
    QStringList to;      // every recipient, in order
    QString subject;
    QString htmlBody;    // UTF-8 text/html
};

// Whether text looks like one plain e-mail address (local part, "@", a
// domain with a dot), without blanks, line breaks, commas or angle brackets,
// at most 100 characters.
bool looksLikeEmailAddress(const QString &text);

// The address inside "Name <address>", or the trimmed text itself.
QString bareAddress(const QString &mailbox);

// The whole message as sent (headers and base64 body, CR LF line ends).
QByteArray buildMimeMessage(const MailMessage &message, const QDateTime &when);

// The login and the mail go over TLS, or not at all; only a server on this
// machine (the tests' sink) is spoken to in clear.
bool mailNeedsTls(const QString &host);

// Sends message; false and the reason in error on failure. The server must
// speak TLS (STARTTLS), unless it is on loopback. Waits up to 30 s
// for the connection and 120 s for the whole exchange.
bool sendMail(const MailAccount &account, const MailMessage &message, QString *error);

} // namespace flotar

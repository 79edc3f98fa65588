/*
 * Composes an HTML mail as MIME text and sends it over SMTP with libcurl. sendMail checks the
 * account and recipients, reduces the sender and each recipient to bare addresses for the
 * envelope, and builds the text with buildMimeMessage. It then streams that text to libcurl
 * through readChunk from an Upload buffer, demanding TLS unless mailNeedsTls finds a loopback
 * host.
 */
#include "smtpmail.h"

#include "weblink.h"

#include <QLocale>
#include <QRegularExpression>
#include <QUuid>

#include <curl/curl.h>

#include <cstring>
#include <mutex>

namespace flotar {

bool looksLikeEmailAddress(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(
        R"(^[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)+$)"));
    return text.size() <= 100 && re.match(text).hasMatch();
}

QString bareAddress(const QString &mailbox)
{
    const int lt = mailbox.lastIndexOf(QLatin1Char('<'));
    const int gt = mailbox.lastIndexOf(QLatin1Char('>'));
    if (lt >= 0 && gt > lt)
        return mailbox.mid(lt + 1, gt - lt - 1).trimmed();
    return mailbox.trimmed();
}

namespace {

QByteArray encodedWord(const QString &text)
{
    // A single character outside printable ASCII makes the whole subject one base64 UTF-8 encoded
    // word; otherwise it goes out as is.
    bool plain = true;
    for (QChar c : text)
        if (c.unicode() < 32 || c.unicode() > 126)
            plain = false;
    if (plain)
        return text.toLatin1();
    return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
}

QByteArray headerLine(const char *name, const QByteArray &value)
{
    QByteArray v = value;
    // Line breaks become blanks so a value stays on its one header line.
    v.replace('\r', ' ').replace('\n', ' ');
    return QByteArray(name) + ": " + v + "\r\n";
}

} // namespace

QByteArray buildMimeMessage(const MailMessage &message, const QDateTime &when)
{
    QByteArray out;
    // The offset is in seconds: 7200 gives "+0200", and -16200 gives "-0430" (16200 / 3600 = 4,
    // 16200 % 3600 / 60 = 30).
    const int off = when.offsetFromUtc();
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(off < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(qAbs(off) / 3600, 2, 10, QLatin1Char('0'))
                             .arg(qAbs(off) % 3600 / 60, 2, 10, QLatin1Char('0'));
    // The C locale keeps day and month names in English whatever the user's locale is.
    out += headerLine("Date", (QLocale::c().toString(when, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")) + zone).toLatin1());
    out += headerLine("From", message.from.toUtf8());
    out += headerLine("To", message.to.join(QStringLiteral(", ")).toUtf8());
    out += headerLine("Subject", encodedWord(message.subject));
    out += headerLine("Message-ID", "<" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@flotar>");
    out += headerLine("MIME-Version", "1.0");
    out += headerLine("Content-Type", "text/html; charset=UTF-8");
    out += headerLine("Content-Transfer-Encoding", "base64");
    out += headerLine("X-Priority", "1 (Highest)");
    out += headerLine("X-MSMail-Priority", "High");
    out += headerLine("Importance", "High");
    // The empty line ends the headers.
    out += "\r\n";
    const QByteArray body = message.htmlBody.toUtf8().toBase64();
    // Base64 lines are cut at 76 characters, so a 200-character body gives lines of 76, 76 and 48.
    for (int i = 0; i < body.size(); i += 76)
        out += body.mid(i, 76) + "\r\n";
    return out;
}

namespace {

struct Upload
{
    QByteArray data;
    size_t pos = 0;
};

// libcurl's read callback copies at most size * n bytes from pos onward; once pos reaches the end
// it answers 0, which ends the upload.
size_t readChunk(char *buffer, size_t size, size_t n, void *user)
{
    auto *u = static_cast<Upload *>(user);
    const size_t room = size * n;
    const size_t left = size_t(u->data.size()) - u->pos;
    const size_t take = left < room ? left : room;
    std::memcpy(buffer, u->data.constData() + u->pos, take);
    u->pos += take;
    return take;
}

} // namespace

bool mailNeedsTls(const QString &host)
{
    // Only a loopback host may be spoken to without TLS.
    return !IsLoopbackHost(host.trimmed());
}

bool sendMail(const MailAccount &account, const MailMessage &message, QString *error)
{
    static std::once_flag once;
    // curl_global_init runs once per process, and call_once also covers two threads that send
    // their first mail at the same time.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    // Writes the reason only when the caller passed an error pointer, and always answers false.
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (account.host.trimmed().isEmpty())
        return fail(QStringLiteral("no mail server configured"));
    if (message.to.isEmpty())
        return fail(QStringLiteral("no recipient"));

    CURL *curl = curl_easy_init();
    if (!curl)
        return fail(QStringLiteral("mail client could not be started"));
    const QByteArray url = QStringLiteral("smtp://%1:%2").arg(account.host.trimmed()).arg(account.port).toUtf8();
    const QByteArray from = "<" + bareAddress(message.from).toUtf8() + ">";
    const QByteArray user = account.user.toUtf8(), password = account.password.toUtf8();
    // libcurl reads this recipient list during the transfer, so it is freed only after
    // curl_easy_perform.
    curl_slist *rcpt = nullptr;
    for (const QString &to : message.to)
        rcpt = curl_slist_append(rcpt, ("<" + bareAddress(to).toUtf8() + ">").constData());
    // READDATA points at upload, so it must live until curl_easy_perform returns.
    Upload upload{buildMimeMessage(message, QDateTime::currentDateTime()), 0};
    // Zeroed so that an empty first byte means libcurl left no message.
    char errbuf[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    // Credentials are set only when there is a user name; otherwise no login is attempted.
    if (!account.user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        curl_easy_setopt(curl, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }
    // CURLUSESSL_ALL makes the transfer fail when STARTTLS cannot be set up; CURLUSESSL_TRY lets a
    // loopback server go on in clear.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(mailNeedsTls(account.host) ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readChunk);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(upload.data.size()));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
    // Keeps libcurl from using signals for its timeouts.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);

    const CURLcode rc = curl_easy_perform(curl);
    // The list and the handle are released whatever the outcome, before the result is looked at.
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK)
        return fail(QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(rc)));
    return true;
}

} // namespace flotar

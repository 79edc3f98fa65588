/*
 * Reads flotar.conf into AppConfig and keeps this run's single configuration behind a mutex. load
 * first looks for the first damaged line, then reads every key with the struct's own value as
 * fallback, so a missing key or file keeps its default. appConfig loads the file on its first
 * call, setAppConfig creates or overwrites the same object, and servicePort keeps the port in
 * range.
 */
#include "appconfig.h"

#include <mutex>

#include "appdir.h"
#include "channel.h"
#include "inifile.h"

#include <QFile>

namespace flotar {

namespace {

// Where the file stops being an INI file: "path:line" of the first line that is
// neither blank, a comment, a [section] nor a key=value; empty when whole.
QString damageOf(const QString &path)
{
    QFile f(path);
    // A missing file is no damage: the defaults simply stand.
    if (!f.exists())
        return QString();
    if (!f.open(QIODevice::ReadOnly))
        return path + QStringLiteral(": ") + f.errorString();
    const QByteArray bytes = f.readAll();
    // Lines split on '\n' keep a trailing '\r', which trimmed removes; a final newline leaves an
    // empty last entry that counts as blank.
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const bool setting = line.isEmpty() || line.startsWith(';') || line.startsWith('#')
                             || (line.startsWith('[') && line.contains(']')) || line.contains('=');
        // A NUL byte marks damage even on a line that otherwise looks like a setting; the number
        // is 1-based, so a bad third line gives "path:3".
        if (!setting || line.contains('\0'))
            return path + QStringLiteral(":%1").arg(i + 1);
    }
    return QString();
}

} // namespace

AppConfig AppConfig::load(const QString &path)
{
    AppConfig c;
    // Damage is only recorded: the readable keys are still read below.
    c.fileDamage = damageOf(path);
    const IniFile ini(path);
    c.serviceHost = ini.readString("Service", "Host", c.serviceHost);
    c.fallbackHost = ini.readString("Service", "FallbackHost", c.fallbackHost);
    c.servicePort = ini.readInteger("Service", "Port", c.servicePort);
    c.accessCode = ini.readString("Service", "AccessCode", c.accessCode);
    c.updateUrl = ini.readString("Update", "Url", c.updateUrl);
    c.smtpHost = ini.readString("Smtp", "Host", c.smtpHost);
    c.smtpPort = ini.readInteger("Smtp", "Port", c.smtpPort);
    c.smtpUser = ini.readString("Smtp", "User", c.smtpUser);
    c.smtpPassword = ini.readString("Smtp", "Password", c.smtpPassword);
    c.smtpSender = ini.readString("Smtp", "Sender", c.smtpSender);
    c.smtpOperatorCopy = ini.readString("Smtp", "OperatorCopy", c.smtpOperatorCopy);
    c.outsideMapUrl = ini.readString("Links", "OutsideMap", c.outsideMapUrl);
    c.newsUrl = ini.readString("Links", "News", c.newsUrl);
    c.map = MapSources::read(ini);
    c.infoWeb1 = ini.readString("Links", "InfoWeb1", c.infoWeb1);
    c.infoWeb2 = ini.readString("Links", "InfoWeb2", c.infoWeb2);
    c.exportServiceName = ini.readString("Export", "ServiceName", c.exportServiceName);
    c.exportWebAddress = ini.readString("Export", "WebAddress", c.exportWebAddress);
    c.exportCreator = ini.readString("Export", "Creator", c.exportCreator);
    c.exportRightsHolder = ini.readString("Export", "RightsHolder", c.exportRightsHolder);
    return c;
}

namespace {
std::mutex g_mutex;
AppConfig *g_config = nullptr;
} // namespace

const AppConfig &appConfig()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_config)
        g_config = new AppConfig(AppConfig::load(appPath("flotar.conf")));
    return *g_config;
}

void setAppConfig(const AppConfig &config)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Assigning in place keeps every reference already returned by appConfig pointing at the
    // object that now holds the new values.
    if (!g_config)
        g_config = new AppConfig(config);
    else
        *g_config = config;
}

std::uint16_t servicePort(const AppConfig &config)
{
    const int port = config.servicePort;
    // A port of 0 or 70000 gives remoting::kDefaultPort, instead of 70000 truncated to 4464.
    return port >= 1 && port <= 65535 ? std::uint16_t(port) : remoting::kDefaultPort;
}

} // namespace flotar

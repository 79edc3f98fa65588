/*
 * Keeps one IniFile for Flotar.ini in the program folder, made on the first call and made again
 * whenever appPath answers a different path. SaveSettingsFile writes it and logs any failure.
 */
#include "settingsfile.h"

#include "appdir.h"
#include "debuglog.h"

#include <memory>

namespace flotar {

namespace {

std::unique_ptr<IniFile> g_settings;

} // namespace

IniFile &SettingsFile()
{
    const QString path = appPath(QStringLiteral("Flotar.ini"));
    if (!g_settings || g_settings->fileName() != path) {
        g_settings = std::make_unique<IniFile>(path);
        g_settings->setOwnerOnly(true);   // the remembered password
    }
    return *g_settings;
}

bool SaveSettingsFile()
{
    QString error;
    if (SettingsFile().save(&error))
        return true;
    WriteDebugLog(QStringLiteral("Flotar.ini not saved: ") + error);
    return false;
}

} // namespace flotar

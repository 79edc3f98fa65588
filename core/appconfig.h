#pragma once
// Configuration values the program does not keep in "Flotar.ini": where the
// tracking service and the update server are, the access code of the service
// and the account of the password reminder. One file beside the program,
// "flotar.conf" (INI format, Windows-1250):
//
//   [Service]
//   Host=          default service host (also the login's first address)
//   FallbackHost=  the login's second address
//   Port=8889
//   AccessCode=    the fixed access code (ten lower-case letters)
//   [Update]
//   Url=           base address of the update server ("" = no update),
//                  https:// (http:// only to loopback)
//   [Smtp]
//   Host=  Port=25  User=  Password=  Sender=  OperatorCopy=
//                  the server must offer STARTTLS, unless on loopback
//   [Links]
//   OutsideMap=    search page of the outside web map (a web address)
//   News=          the change-log page
//   InfoWeb1=      the two web pages on the information page
//   InfoWeb2=
//   [Map]          the map's tile sources and geocoders (map/mapsources.h)
//   [Export]       the header of exported GPX tracks
//   ServiceName=   the service's name ("Flotar")
//   WebAddress=    the service's web address ("http://localhost/")
//   Creator=       the file's creator ("Flotar")
//   RightsHolder=  the author of the track data ("Flotar")
//
// The built-in defaults point at nothing, except the map's (the public
// OpenStreetMap road map and geocoder) and the export header's neutral texts.
#include "mapsources.h"

#include <QString>

#include <cstdint>

namespace flotar {

struct AppConfig
{
    QString serviceHost;
    QString fallbackHost;
    int servicePort = 8889;
    QString accessCode;

    QString updateUrl;

    QString smtpHost;
    int smtpPort = 25;
    QString smtpUser;
    QString smtpPassword;
    QString smtpSender;
    QString smtpOperatorCopy;

    QString outsideMapUrl;
    QString newsUrl;
    QString infoWeb1;
    QString infoWeb2;

    MapSources map = MapSources::defaults();

    QString exportServiceName = QStringLiteral("Flotar");
    QString exportWebAddress = QStringLiteral("http://localhost/");
    QString exportCreator = QStringLiteral("Flotar");
    QString exportRightsHolder = QStringLiteral("Flotar");

    // Set by load when the file exists but cannot be read, or holds a line
    // that is no setting: the file's path and where or why. What could be
    // read is used, the defaults stand in for the rest.
    QString fileDamage;

    // Reads path; a missing file gives the defaults.
    static AppConfig load(const QString &path);
};

// The configuration of this run: loaded from appPath("flotar.conf") on first use.
const AppConfig &appConfig();
// Replaces it (start-up and tests).
void setAppConfig(const AppConfig &config);

// The service port every channel connects to: the configured one when it is
// a port (1..65535), else the default 8889 rather than a wrapped number.
std::uint16_t servicePort(const AppConfig &config = appConfig());

} // namespace flotar

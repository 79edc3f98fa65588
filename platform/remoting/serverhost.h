#pragma once
// The host of the next request on a channel that follows the user's server.
#include <QString>

namespace flotar::remoting {

// userIp: the user record's field Ip; defaultHost: the default service host;
// ewanIp / elocalIp: the outside and inside addresses of the user's server
// (settings "Zunaji IP naslov" / "Lokalni IP naslov").
// "localhost" in any letter case becomes defaultHost; then a host equal to
// ewanIp (letter case counts) becomes elocalIp: an empty host with an empty
// ewanIp is replaced too (by elocalIp, which may itself be empty).
QString serverHost(const QString &userIp, const QString &defaultHost, const QString &ewanIp, const QString &elocalIp);

} // namespace flotar::remoting

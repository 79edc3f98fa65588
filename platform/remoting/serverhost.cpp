/*
 * Resolves the request host from the user's address in two steps.
 */
#include "serverhost.h"

namespace flotar::remoting {

QString serverHost(const QString &userIp, const QString &defaultHost, const QString &ewanIp, const QString &elocalIp)
{
    QString host = userIp;
    if (host.toUpper() == QLatin1String("LOCALHOST"))
        host = defaultHost;
    // Runs after the localhost step, so if defaultHost equals ewanIp, a "LocalHost" input ends as
    // elocalIp.
    if (host == ewanIp)
        host = elocalIp;
    return host;
}

} // namespace flotar::remoting

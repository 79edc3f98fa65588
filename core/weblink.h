#pragma once
// The address a link label opens: its caption, taken as a web address. Only
// web addresses (http, https) are opened; a caption without a scheme is an
// http address ("www.example.com" opens "http://www.example.com"). Anything
// else (a file, a program, a script) gives an invalid address and opens
// nothing, whatever the branding or configuration file holds.
#include <QString>
#include <QUrl>

namespace flotar {

QUrl WebAddress(const QString &caption);

// Whether host names this machine's loopback ("localhost", 127.0.0.0/8, ::1):
// the update and the mail go without TLS only to such a host (the tests' servers).
bool IsLoopbackHost(const QString &host);

} // namespace flotar

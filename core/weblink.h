#pragma once
// The address a link label opens: its caption, taken as a web address. Only
// web addresses (http, https) are opened; a caption without a scheme is an
// http address ("www.example.com" opens "http://www.example.com"). Anything
// else (a file, a program, a script) gives an invalid address and opens
// nothing, whatever the branding or configuration file holds.
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace flotar {

QUrl WebAddress(const QString &caption);

// Whether host names this machine's loopback ("localhost", 127.0.0.0/8, ::1):
// the update and the mail go without TLS only to such a host (the tests' servers).
bool IsLoopbackHost(const QString &host);

// The desktop's opener of an address: starts the program that opens it
// (OpenerCommand, run by StartOpener; the desktop services when there is
// none); false when no program could be started. When that program ends
// with an error, failed is called later, from this thread's event loop.
// Every address the program opens goes through it; tests replace it.
extern std::function<bool(const QUrl &, const std::function<void()> &failed)> DesktopOpen;

// The command that opens url, the address as its last argument or in place
// of "%s": for a web address $DEFAULT_BROWSER, else $BROWSER, else
// xdg-open; for a file xdg-open. Empty when no such program is found.
QStringList OpenerCommand(const QUrl &url);
// Starts command apart from this program (its own session: it goes on when
// the program ends). ended(true) when it exits with 0, ended(false) when it
// fails (it could not run, ended with another code or by a signal), later,
// from this thread's event loop. False when it could not be started at all.
bool StartOpener(const QStringList &command, std::function<void(bool ok)> ended);
// Openers started by StartOpener whose end has not been taken up yet.
int OpenersRunning();

// Opens a web address with the desktop's opener; when nothing opens it, or
// the opener ends with an error (then later), tell gets UrlNotOpenedText. An
// invalid address opens nothing and tells nothing.
void OpenWebAddress(const QUrl &url, const std::function<void(const QString &)> &tell);
// "The address cannot be opened: ...": the constant "urlNotOpened" of the
// main window, the address in place of "<par>".
QString UrlNotOpenedText(const QUrl &url);
// "The link is refused ...": the constant "linkRefused" of the main window,
// the link as written in place of "<par>" (a link that is no web address).
QString LinkRefusedText(const QString &link);

// Opens a file the program has written (a picture, a report copy) with the
// desktop's opener. When that cannot, or its opener ends with an error
// (then later), tell gets WrittenFileText: the file is there, the user is
// told where. An empty path opens nothing.
void OpenWrittenFile(const QString &path, const std::function<void(const QString &)> &tell);
// "The file is in ...": the language table's constant "fileWritten" of the
// main window (form "Fflotar"), the path in place of "<par>".
QString WrittenFileText(const QString &path);

} // namespace flotar

// Shows the error, login and update windows side by side and saves a picture
// of the screen and of each window into the folder given (run under Xvfb by
// screenshots.sh), so that a person can look at their shape, logo, texts and
// buttons.
#include "appdir.h"
#include "chrome.h"
#include "ferr.h"
#include "flogin.h"
#include "fupdate.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include "clientdataset.h"

#include <cstdio>

using namespace flotar;

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("FLOTAR_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    initAppDir();

    if (argc <= 2 || QString::fromLatin1(argv[2]) != QLatin1String("nologo")) {
        // a stand-in logo: the branding picture is not part of the program
        QImage logo(120, 30, QImage::Format_RGB32);
        logo.fill(QColor(0x1d, 0x3f, 0x6b));
        QPainter p(&logo);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0xf0, 0xb0, 0x30));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRect(4, 5, 20, 20));
        p.setPen(Qt::white);
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(17);
        p.setFont(f);
        p.drawText(QRect(30, 0, 90, 30), Qt::AlignVCenter, QStringLiteral("FLOTAR"));
        p.end();
        logo.save(appPath(QStringLiteral("logo2.bmp")), "BMP");
    }

    TClientDataSet cusr;
    TFlogin login(&cusr, [] {});
    login.show();
    login.move(40, 60);
    login.Eusr->setText(QStringLiteral("demo"));
    login.Epw->setText(QStringLiteral("demo"));
    login.cpClick();

    Ferr = new Tferr(nullptr);
    Tferr::showerror(QStringLiteral("Napačen dostop"), QStringLiteral("Uporabniško ime in/ali geslo ni pravilno"), true,
                     true, QStringLiteral("login_4"));
    Ferr->move(440, 60);

    TFUpdate update;
    update.show();
    update.move(40, 400);
    update.Memo1->setText(QStringLiteral("Prenos datoteke layers/Postanki.ini,Code:4,errcode:0"));
    update.P->setMaximum(100);
    update.P->setValue(40);
    update.pr->show();

    QTimer::singleShot(1200, [&] {
        QScreen *screen = QGuiApplication::primaryScreen();
        const QPixmap all = screen->grabWindow(0);
        all.save(QDir(out).filePath(QStringLiteral("all.png")));
        const struct { const char *name; QWidget *w; } shots[] = {
            {"login.png", &login}, {"error.png", Ferr}, {"update.png", &update}};
        for (const auto &s : shots)
            all.copy(s.w->frameGeometry().adjusted(-8, -8, 8, 8)).save(QDir(out).filePath(QString::fromLatin1(s.name)));
        std::printf("saved into %s\n", qPrintable(out));
        app.quit();
    });
    return app.exec();
}

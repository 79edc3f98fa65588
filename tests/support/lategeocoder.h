#pragma once
// A reverse geocoder on loopback that answers 1.5 s after each question (the
// map tests' stub servers), or, held, only once releaseGeocoder was called;
// the gazetteer in the program folder, and the program's configuration asking
// that geocoder.
#include "appconfig.h"
#include "pythonpeer.h"

#include <QFile>

#include <gtest/gtest.h>

enum class GeocoderAnswers { Late, Held };

inline ::testing::AssertionResult useLateGeocoder(testpeers::PythonPeer &stub, const QString &programDir,
                                                  GeocoderAnswers answers = GeocoderAnswers::Late)
{
    const QString delay = answers == GeocoderAnswers::Held ? QStringLiteral("hold") : QStringLiteral("1.5");
    if (!stub.start({QStringLiteral(FLOTAR_MAP_SERVERS), QStringLiteral("geocoder"), delay}, "PORT (\\d+)"))
        return ::testing::AssertionFailure() << "no geocoder stub: " << stub.output.toStdString();
    QFile::remove(programDir + QStringLiteral("/places.js"));
    if (!QFile::copy(FLOTAR_BINARY_DIR "/app/places.js", programDir + QStringLiteral("/places.js")))
        return ::testing::AssertionFailure() << "no places.js";
    flotar::AppConfig config = flotar::appConfig();
    config.map.offline = false;
    config.map.reverseGeocoderUrl = QStringLiteral("http://127.0.0.1:%1/reverse").arg(stub.port);
    flotar::setAppConfig(config);
    return ::testing::AssertionSuccess();
}

// A held geocoder answers the questions it holds, and every later one at once.
inline void releaseGeocoder(testpeers::PythonPeer &stub)
{
    stub.proc.write("release\n");
    stub.proc.waitForBytesWritten(5000);
}

// Writes the demo's local layer into a folder (the build's demo program
// folder): "layers.cds" with the layer "Stranke" (ID 1, shown),
// "layers/1.lay" with three customers near Ljubljana, radius 300 m, and
// "layers/Stranke.ini", its style. The reserve vehicle 1010 of the demo
// fleet stands at the first one every day, so its stops report names it.
//
//   flotar-demo-layers <folder>
#include "gislayervector.h"
#include "layerfiles.h"
#include "utils.h"

#include <QDateTime>
#include <QDir>
#include <QTimeZone>

#include <cstdio>

using namespace flotar;

// A wrong argument count exits with 2, while each failed folder or file write below exits with 1.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: flotar-demo-layers <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // mkpath makes the folder and its "layers" subfolder in one call, and it also succeeds when
    // both already exist.
    if (!QDir().mkpath(folder + QStringLiteral("/layers"))) {
        std::fprintf(stderr, "flotar-demo-layers: cannot make %s/layers\n", argv[1]);
        return 1;
    }
    // The lambda prints which file failed and why, and returns 1 so that main can end with `return
    // fail(...)`.
    auto fail = [](const QString &what, const QString &error) {
        std::fprintf(stderr, "flotar-demo-layers: %s: %s\n", qPrintable(what), qPrintable(error));
        return 1;
    };

    // The layer list has one row; its ID 1 is the number in the points file name "layers/1.lay"
    // written below.
    TClientDataSet layers;
    DeclareLayerFields(layers);
    layers.CreateDataSet();
    layers.Append();
    layers.FieldByName(QStringLiteral("ID"))->SetAsInteger(1);
    // A fixed time in UTC makes every run write the same list, whatever the machine's clock or
    // zone.
    layers.FieldByName(QStringLiteral("cas"))->SetAsDateTime(QDateTime(QDate(2026, 1, 5), QTime(8, 0), QTimeZone::utc()));
    layers.FieldByName(QStringLiteral("ime"))->SetAsString(QStringLiteral("Stranke"));
    layers.FieldByName(QStringLiteral("prikaz"))->SetAsInteger(1);
    layers.FieldByName(QStringLiteral("tip"))->SetAsInteger(1);
    layers.Post();
    QString error;
    // The same error string serves every save below, and each failing save fills it anew.
    if (!layers.SaveToFile(folder + QStringLiteral("/layers.cds"), &error))
        return fail(QStringLiteral("layers.cds"), error);

    const struct
    {
        double lat, lon;
        const char *descr1, *descr2, *descr3, *address, *post, *city;
    } customers[] = {
        {46.0580, 14.4700, "Stranka Vič", "parkirišče rezervnega vozila", "dostava 7:00-15:00", "Tržaška cesta 85",
         "1000", "Ljubljana"},
        {46.0514, 14.5060, "Stranka Center", "Slovenska cesta 9", "", "Slovenska cesta 9", "1000", "Ljubljana"},
        {46.0700, 14.5120, "Stranka Bežigrad", "Dunajska cesta 50", "klicati pred prihodom", "Dunajska cesta 50",
         "1000", "Ljubljana"},
    };
    TClientDataSet points;
    DeclarePointFields(points);
    points.CreateDataSet();
    for (const auto &c : customers) {
        points.Append();
        // wx takes the latitude and wy the longitude, so each row pairs them as (46.0580, 14.4700)
        // for the first customer.
        points.FieldByName(QStringLiteral("wx"))->SetAsFloat(c.lat);
        points.FieldByName(QStringLiteral("wy"))->SetAsFloat(c.lon);
        points.FieldByName(QStringLiteral("dist"))->SetAsFloat(300);
        // Each text field is written, even an empty one such as descr3 of "Stranka Center", so no
        // field of a row is left unset.
        const std::pair<const char *, const char *> texts[] = {{"descr1", c.descr1}, {"descr2", c.descr2},
                                                              {"descr3", c.descr3}, {"address", c.address},
                                                              {"post", c.post},     {"city", c.city}};
        for (auto [field, value] : texts)
            points.FieldByName(QString::fromLatin1(field))->SetAsString(QString::fromUtf8(value));
        // This runs on the row being appended, after its wx and wy are set and before Post keeps
        // the row.
        SetGridFromLatLon(points);
        points.Post();
    }
    if (!points.SaveToFile(folder + QStringLiteral("/layers/1.lay"), &error))
        return fail(QStringLiteral("layers/1.lay"), error);

    GisLayerVector layer(QStringLiteral("Stranke"));
    // The style starts from the built-in one, and only the marker and label colours, the marker
    // size and the label field change.
    GisLayerStyle style = GisLayerStyle::builtIn();
    style.marker.color = QColor(230, 120, 20);
    style.marker.outlineColor = QColor(90, 40, 0);
    style.marker.size = 220;
    // Each marker is labelled with descr1, for example "Stranka Bežigrad".
    style.label.field = QStringLiteral("descr1");
    style.label.fontColor = QColor(90, 40, 0);
    style.label.color = QColor(255, 244, 214);
    layer.setStyle(style);
    layer.setOpacity(70); // as the map draws a local layer
    // The style file's name repeats the layer's name "Stranke" given above.
    if (!layer.saveStyleFile(folder + QStringLiteral("/layers/Stranke.ini"), &error))
        return fail(QStringLiteral("layers/Stranke.ini"), error);
    return 0;
}

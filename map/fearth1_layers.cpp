// The local point layers on the map window: their drawing from the layer
// window's list and positions files, and the entries of the map-type menu
// that show and hide them.
#include "fearth1.h"

#include "debuglog.h"
#include "formtag.h"
#include "fset.h"
#include "gisviewer.h"
#include "layerfiles.h"
#include "numbers.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

#include <cmath>

namespace flotar {

namespace {

const QString kPosition = QStringLiteral("position");

// A coordinate of a positions file row; false for an empty or unreadable one.
bool coordinate(const Cell &c, double &value)
{
    switch (c.index()) {
    case 1:
        value = double(std::get<qint64>(c));
        return true;
    case 2:
        value = std::get<double>(c);
        return std::isfinite(value);
    case 3: {
        bool ok = false;
        value = parseFloat(std::get<QString>(c), &ok);
        return ok;
    }
    default:
        return false;
    }
}

} // namespace

// A file that cannot be read is no cached content: its error is told every time.
const TFEarth1::DecodedLayerPoints &TFEarth1::layerPoints(const QString &file,
                                                          QHash<QString, DecodedLayerPoints> &drawn)
{
    DecodedLayerPoints &out = drawn[file];
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        out = DecodedLayerPoints();
        out.error = QStringLiteral("%1: %2").arg(file, f.errorString());
        return out;
    }
    const QByteArray bytes = f.readAll();
    auto before = m_layerPoints.find(file);
    if (before != m_layerPoints.end() && before->bytes == bytes) {
        out = std::move(*before);
        m_layerPoints.erase(before);
        return out;
    }
    out = DecodedLayerPoints();
    out.bytes = bytes;
    TClientDataSet points;
    QString error;
    if (!points.LoadFromFileBytes(bytes, &error)) {
        out.error = QStringLiteral("%1: %2").arg(file, error); // as LoadFromFile words it
        return out;
    }
    const int wx = points.FieldIndex(QStringLiteral("wx"));
    const int wy = points.FieldIndex(QStringLiteral("wy"));
    const int d[3] = {points.FieldIndex(QStringLiteral("descr1")), points.FieldIndex(QStringLiteral("descr2")),
                      points.FieldIndex(QStringLiteral("descr3"))};
    for (int k = 0; k < 3; ++k)
        out.hasDescr[k] = d[k] >= 0;
    for (int p = 0; wx >= 0 && wy >= 0 && p < points.RecordCount(); ++p) {
        LayerPoint point{0, 0, {}};
        // A position not yet geocoded has no place on the map.
        if (!coordinate(points.CellAt(p, wx), point.lat) || !coordinate(points.CellAt(p, wy), point.lon))
            continue;
        for (int k = 0; k < 3; ++k)
            if (d[k] >= 0)
                point.descr[k] = points.TextAt(p, d[k]);
        out.points.push_back(std::move(point));
    }
    return out;
}

void TFEarth1::buildLayerMenu()
{
    N1 = pmap->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    QAction **items[] = {&plast1, &plast2, &plast3, &plast4, &plast51, &plast6, &plast71, &plast81, &plast91, &plast101};
    static const char *const names[] = {"plast1",  "plast2",  "plast3",  "plast4",  "plast51",
                                        "plast6",  "plast71", "plast81", "plast91", "plast101"};
    for (int i = 0; i < 10; ++i) {
        QAction *a = pmap->addAction(QStringLiteral("plast%1").arg(i + 1));
        a->setObjectName(QString::fromLatin1(names[i]));
        SetTag(a, i + 1);
        a->setCheckable(true);
        a->setVisible(false); // until the layer window names a layer of its list here
        connect(a, &QAction::triggered, this, [this, a] { plast1Click(a); });
        *items[i] = a;
    }
}

void TFEarth1::plast1Click(QAction *item)
{
    if (Fset && item) {
        const int id = Tag(item);
        if (QAction *found = Fset->FindLayerMenuItem(id))
            Fset->SetLayerShown(id, found->isChecked());
    }
    DrawLocalLayers();
    gis->update();
}

void TFEarth1::DrawLocalLayers()
{
    if (!Fset)
        return;
    const TClientDataSet *list = Fset->clayers;
    const int fId = list->FieldIndex(QStringLiteral("ID"));
    const int fIme = list->FieldIndex(QStringLiteral("ime"));
    const int fPrikaz = list->FieldIndex(QStringLiteral("prikaz"));
    const QStringList before = LayerNames;
    LayerNames.clear();
    QHash<QString, DecodedLayerPoints> drawn; // the files of this drawing only
    for (int row = 0; row < list->RecordCount(); ++row) {
        const QString name = list->TextAt(row, fIme);
        LayerNames << name + QLatin1Char(';');
        gis->removeLayer(name);
        if (list->TextAt(row, fPrikaz) != QLatin1String("1"))
            continue;
        auto owned = std::make_unique<GisLayerVector>(name);
        GisLayerVector *layer = owned.get();
        for (const char *field : {"descr1", "descr2", "descr3"})
            layer->addField(QString::fromLatin1(field), GisFieldType::String, 400);
        layer->addField(QStringLiteral("dist"), GisFieldType::String, 10);
        layer->setOpacity(70);
        QString why;
        const QString style = LayerStyleFile(name, &why);
        if (style.isEmpty())
            WriteDebugLog(QStringLiteral(" fearth1.. no style file: ") + why);
        else if (QFileInfo::exists(style))
            layer->loadStyleFile(style);

        const QString file = LayerPointsFile(list->TextAt(row, fId));
        if (!file.isEmpty() && QFileInfo::exists(file)) {
            const DecodedLayerPoints &decoded = layerPoints(file, drawn);
            if (decoded.error.isEmpty()) {
                for (const LayerPoint &p : decoded.points) {
                    GisShape *shape = layer->addPoint(ToViewer(p.lat, p.lon));
                    for (int k = 0; k < 3; ++k)
                        if (decoded.hasDescr[k])
                            shape->setField(layer->field(k).name, p.descr[k]);
                }
            } else {
                WriteDebugLog(QStringLiteral(" fearth1.. ") + file + QStringLiteral(": ") + decoded.error);
            }
        }
        gis->addLayer(std::move(owned));
    }
    m_layerPoints = std::move(drawn);
    // A layer deleted or renamed since the last drawing leaves the map too.
    for (QString gone : before) {
        gone.chop(1);
        if (!LayerNames.contains(gone + QLatin1Char(';'), Qt::CaseInsensitive))
            gis->removeLayer(gone);
    }
    // The searched position is placed anew for the new raster, once there is one.
    if (gis->findLayer(kPosition))
        DrawPosition(SearchText, SearchDescr);
}

} // namespace flotar

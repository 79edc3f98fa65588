// The GIS viewer: rendering of small scenes checked pixel by pixel, hit
// testing at the tolerance boundary, view conversions, world-file placement,
// style files, the layer list, flashing and panning.
#include "giscolor.h"
#include "gislayerdialog.h"
#include "gislayerpixel.h"
#include "gislegend.h"
#include "gislayervector.h"
#include "gisviewer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTextStream>
#include <QElapsedTimer>
#include <QtMath>

#include <functional>
#include <gtest/gtest.h>

using namespace flotar;

namespace {

// Creates one QApplication before the first test and deletes it after the last, so every test can
// build widgets such as GisViewer.
class QtEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Unless the caller chose a platform, the offscreen one is used so the tests run without a
        // display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // These are static because QApplication keeps argc and argv for its whole lifetime.
        static int argc = 1;
        static char arg0[] = "test_gis";
        static char *argv[] = {arg0, nullptr};
        app = new QApplication(argc, argv);
    }
    void TearDown() override { delete app; }
    QApplication *app = nullptr;
};
// Registration runs during static initialisation; gtest takes ownership of the environment and
// calls SetUp before any test.
const auto *kEnv = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

void writeText(const QString &path, const QString &text)
{
    // ASSERT_TRUE in this void helper ends only the helper, not the calling test, when the file
    // cannot be opened.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toLatin1());
}

// Colours compared with room for antialiasing and JPEG noise.
::testing::AssertionResult near(QRgb got, const QColor &want, int tol = 6)
{
    // Each of red, green and blue must lie within tol of the wanted value; alpha is not compared.
    const QColor g(got);
    if (std::abs(g.red() - want.red()) <= tol && std::abs(g.green() - want.green()) <= tol
        && std::abs(g.blue() - want.blue()) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << g.name().toStdString() << " want " << want.name().toStdString();
}

QRgb pixelAt(const QImage &img, const QPointF &screen)
{
    // Flooring picks the pixel that contains the point; for example, screen (99.5, 0.2) reads
    // pixel (99, 0).
    return img.pixel(int(std::floor(screen.x())), int(std::floor(screen.y())));
}

} // namespace

TEST(GisColor, WindowsIntegersKeepBlueInTheHighByte)
{
    // The low byte is red, the next is green and the high byte is blue, so 0x804020 is red 0x20,
    // green 0x40, blue 0x80.
    struct Case { int win; QColor color; } cases[] = {
        {0, QColor(0, 0, 0)}, {255, QColor(255, 0, 0)}, {65535, QColor(255, 255, 0)},
        {0xFF0000, QColor(0, 0, 255)}, {0x804020, QColor(0x20, 0x40, 0x80)}, {0xFFFFFF, QColor(255, 255, 255)}};
    for (const Case &c : cases) {
        EXPECT_EQ(colorFromWin(c.win), c.color) << c.win;
        EXPECT_EQ(colorToWin(c.color), c.win) << c.win;
    }
    // Values below 0 or above 0xFFFFFF give an invalid colour, and an invalid colour gives -1.
    EXPECT_FALSE(colorFromWin(-1).isValid());
    EXPECT_FALSE(colorFromWin(0x1000000).isValid());
    EXPECT_EQ(colorToWin(QColor()), -1);
    // Fifteen twips make one pixel; the sizes in the scenes below use this rate, so 300 twips are
    // 20 px.
    EXPECT_DOUBLE_EQ(twipsToPixels(150), 10.0);
}

// A 200 x 200 viewer on a 100 x 100 raster placed at (1000, 2000)-(1100, 2100).
class GisScene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QImage raster(100, 100, QImage::Format_RGB32);
        raster.fill(rasterColor);
        // The world file gives a pixel size of 2 and -2 with no rotation, and (1001, 2199) as the
        // centre of the upper-left pixel. The outer edge is therefore at x 1000 and y 2200, and
        // 100 px times 2 gives an extent of (1000, 2000)-(1200, 2200).
        rasterPath = dir.filePath("image1.bmp");
        ASSERT_TRUE(raster.save(rasterPath, "BMP"));
        // Two map units a pixel; the upper-left pixel's centre at (1001, 2199).
        writeText(dir.filePath("image1.bpw"), "2\n0\n0\n-2\n1001\n2199\n");
        viewer.resize(200, 200);
        viewer.setBackgroundColor(QColor(0xE9, 0xE9, 0xE9));
        auto pixel = std::make_unique<GisLayerPixel>(rasterPath);
        QString err;
        // The layer must open before it is added; a failed ASSERT in SetUp stops the test.
        ASSERT_TRUE(pixel->open(&err)) << err.toStdString();
        viewer.add(std::move(pixel));
    }

    // Owns the raster and its world file and deletes them when the fixture ends.
    QTemporaryDir dir;
    QString rasterPath;
    const QColor rasterColor = QColor(10, 200, 30);
    GisViewer viewer;
};

TEST_F(GisScene, RasterMarkersLinesLabelsAndOpacityLandWhereTheMapSays)
{
    // The raster layer is found by its file name, in another letter case.
    const GisExtent e = viewer.findLayer("IMAGE1.BMP")->extent();
    EXPECT_DOUBLE_EQ(e.xMin, 1000);
    EXPECT_DOUBLE_EQ(e.xMax, 1200);
    EXPECT_DOUBLE_EQ(e.yMin, 2000);
    EXPECT_DOUBLE_EQ(e.yMax, 2200);
    viewer.setVisibleExtent(e);
    // A 200-unit extent in a 200 px view gives one pixel per map unit, so the screen offsets below
    // equal map distances.
    EXPECT_DOUBLE_EQ(viewer.zoom(), 1.0);

    // Vector layers added after the raster draw over it.
    auto *layer = viewer.add(std::make_unique<GisLayerVector>("Stanje"));
    layer->addField("descr", GisFieldType::String);
    GisShape *marker = layer->addPoint(QPointF(1050, 2150));
    marker->setMarkerColor(colorFromWin(255)); // red
    marker->setMarkerSize(300);                // 20 px
    GisShape *line = layer->addPolyline({QPointF(1020, 2020), QPointF(1180, 2020)});
    line->setLineColor(QColor(0, 0, 255));
    line->setLineWidth(90); // 6 px
    GisShape *labelled = layer->addPoint(QPointF(1050, 2080));
    labelled->setMarkerSize(150); // 10 px
    // The leading blanks keep the start of the label free of ink, so the pixel sampled 9 px right
    // of the anchor shows the label background. The 10 px marker reaches only 5 px from its point.
    labelled->setLabel("      W");
    labelled->setLabelColor(colorFromWin(0xFF00FF)); // magenta background
    labelled->setLabelPosition(GisLabelPosition::MiddleRight);

    // Half-opaque white square over the raster's right part.
    auto *glass = viewer.add(std::make_unique<GisLayerVector>("glass"));
    // At zoom 1 this 40 px square spans x 1140 to 1180, and the next one spans 1145 to 1185, so x
    // 1162 lies under both squares.
    GisShape *sq = glass->addPoint(QPointF(1160, 2150));
    sq->setMarkerSymbol(GisMarkerSymbol::square());
    sq->setMarkerSize(600); // 40 px
    sq->setMarkerColor(Qt::white);
    sq->setMarkerOutlineWidth(0);
    GisShape *sq2 = glass->addPoint(QPointF(1165, 2150)); // overlaps: must not blend twice
    sq2->setMarkerSymbol(GisMarkerSymbol::square());
    sq2->setMarkerSize(600);
    sq2->setMarkerColor(Qt::white);
    sq2->setMarkerOutlineWidth(0);
    // At opacity 50 the whole layer is blended over the raster at half strength.
    glass->setOpacity(50);

    const QImage img = viewer.renderToImage();
    ASSERT_EQ(img.size(), QSize(200, 200));
    EXPECT_TRUE(near(pixelAt(img, viewer.mapToScreen(QPointF(1050, 2150))), Qt::red));
    EXPECT_TRUE(near(pixelAt(img, viewer.mapToScreen(QPointF(1100, 2020))), Qt::blue));
    // Label box starts right of the marker, vertically centred on it.
    const QPointF anchor = viewer.mapToScreen(QPointF(1050, 2080));
    EXPECT_TRUE(near(pixelAt(img, anchor + QPointF(9, 0)), QColor(255, 0, 255)));
    // The raster under the overlays, and the background beyond it.
    EXPECT_TRUE(near(pixelAt(img, viewer.mapToScreen(QPointF(1100, 2110))), rasterColor));
    EXPECT_TRUE(near(pixelAt(img, viewer.mapToScreen(QPointF(1001, 2199))), rasterColor));
    // This is the colour midway between the raster and white, with integer halves: 265/2 = 132,
    // 455/2 = 227, 285/2 = 142. It is a single blend even under two squares.
    const QColor half((10 + 255) / 2, (200 + 255) / 2, (30 + 255) / 2);
    EXPECT_TRUE(near(pixelAt(img, viewer.mapToScreen(QPointF(1162, 2150))), half, 3));

    // Layer style applies where a shape has no override of its own.
    GisLayerStyle st = layer->style();
    st.marker.color = QColor(255, 255, 0);
    layer->setStyle(st);
    const QImage img2 = viewer.renderToImage();
    // The first marker keeps its own red. The labelled point has no marker colour of its own, so
    // it takes the layer's yellow.
    EXPECT_TRUE(near(pixelAt(img2, viewer.mapToScreen(QPointF(1050, 2150))), Qt::red));
    EXPECT_TRUE(near(pixelAt(img2, viewer.mapToScreen(QPointF(1050, 2080))), QColor(255, 255, 0)));

    // A hidden layer draws nothing.
    layer->setVisible(false);
    const QImage img3 = viewer.renderToImage();
    // With the vector layer hidden, the raster shows where the red marker was.
    EXPECT_TRUE(near(pixelAt(img3, viewer.mapToScreen(QPointF(1050, 2150))), rasterColor));
}

TEST_F(GisScene, GlyphMarkerAndRenderingOfAnotherExtent)
{
    auto *layer = viewer.add(std::make_unique<GisLayerVector>("Zgodovina"));
    GisShape *arrow = layer->addPoint(QPointF(1100, 2100));
    // Size 600 twips is a 40 px glyph, rotated by 1.0.
    arrow->setMarkerSymbol(*GisMarkerSymbol::fromText("Arial:60"));
    arrow->setMarkerSize(600);
    arrow->setMarkerColor(Qt::black);
    arrow->setMarkerRotation(1.0);
    // A 50 x 50 print of the raster's lower-left quarter: the glyph sits at its upper-right corner.
    const QImage img = viewer.renderToImage(QSize(50, 50), GisExtent(1000, 2000, 1100, 2100));
    EXPECT_TRUE(near(img.pixel(10, 40), rasterColor));
    int dark = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 30; x < 50; ++x)
            dark += qGray(img.pixel(x, y)) < 60;
    EXPECT_GT(dark, 3) << "the glyph left no ink near its point";
}

TEST(GisViewer, ScreenAndMapConvertBothWaysAtManyZoomsAndCentres)
{
    GisViewer v;
    v.resize(640, 480);
    // The centres include very large values and values near 2^25 with fractions, to test precision
    // at scale.
    const QPointF centres[] = {{0, 0}, {1.0e8, -5.0e7}, {-123.456, 789.125}, {33554432.5, 33554431.25}};
    const double zooms[] = {0.001, 0.25, 1, 3.7, 1000};
    const QPointF screens[] = {{0, 0}, {320, 240}, {639, 479}, {17.5, 400.25}};
    for (const QPointF &c : centres) {
        for (double z : zooms) {
            v.setCenter(c);
            v.setZoom(z);
            // The view centre (320, 240) maps to the set centre; the tolerance grows with the size
            // of the coordinate.
            EXPECT_NEAR(v.screenToMap(QPointF(320, 240)).x(), c.x(), 1e-6 * std::max(1.0, std::abs(c.x())));
            for (const QPointF &s : screens) {
                const QPointF back = v.mapToScreen(v.screenToMap(s));
                EXPECT_NEAR(back.x(), s.x(), 1e-4) << z;
                EXPECT_NEAR(back.y(), s.y(), 1e-4) << z;
            }
            // Y grows upwards: a point lower on the screen has a smaller map y.
            EXPECT_LT(v.screenToMap(QPointF(0, 400)).y(), v.screenToMap(QPointF(0, 10)).y());
        }
    }
    // The extent fits whole, centred, with equal scales.
    v.setVisibleExtent(GisExtent(0, 0, 100, 50));
    // 640/100 = 6.4 and 480/50 = 9.6; the smaller scale makes the whole extent fit. The 480 px
    // height then shows 480/6.4 = 75 units, centred on y 25.
    EXPECT_DOUBLE_EQ(v.zoom(), 6.4);
    const GisExtent ve = v.visibleExtent();
    EXPECT_DOUBLE_EQ(ve.xMin, 0);
    EXPECT_DOUBLE_EQ(ve.xMax, 100);
    EXPECT_NEAR(ve.yMin, 25 - 240 / 6.4, 1e-9);
    EXPECT_NEAR(ve.yMax, 25 + 240 / 6.4, 1e-9);
    // A flat extent is refused, and so is one without a finite size or centre.
    v.setVisibleExtent(GisExtent(5, 5, 5, 9));
    // A zero-width extent is ignored, so the zoom stays 6.4.
    EXPECT_DOUBLE_EQ(v.zoom(), 6.4);
    const double inf = std::numeric_limits<double>::infinity();
    v.setVisibleExtent(GisExtent(0, 0, inf, 10));
    // 1e308 - (-1e308) overflows to infinity, so this extent has no finite size and is refused
    // like the one before.
    v.setVisibleExtent(GisExtent(-1e308, -1e308, 1e308, 1e308));
    EXPECT_DOUBLE_EQ(v.zoom(), 6.4);
    EXPECT_DOUBLE_EQ(v.visibleExtent().xMax, 100);
}

TEST(GisViewer, HitTestingStopsAtTheToleranceBoundary)
{
    GisViewer v;
    v.resize(400, 400);
    v.setCenter(QPointF(0, 0));
    // With a 10 px tolerance this allows 5 map units.
    v.setZoom(2); // 10 screen pixels are 5 map units
    auto *pts = v.add(std::make_unique<GisLayerVector>("points"));
    GisShape *p = pts->addPoint(QPointF(0, 0));
    auto *lines = v.add(std::make_unique<GisLayerVector>("lines"));
    GisShape *l = lines->addPolyline({QPointF(20, 10), QPointF(100, 10), QPointF(100, 90)});

    // The cases sit just either side of 5 units. (3, -3.99) is sqrt(24.92) = 4.99 away, a hit;
    // (3.6, 3.6) is sqrt(25.92) = 5.09, a miss. (103.5, 93.5) is 4.95 from vertex (100, 90), and
    // (103.6, 93.6) is 5.09.
    struct Case { QPointF at; GisShape *want; } cases[] = {
        {{4.99, 0}, p}, {{5.01, 0}, nullptr}, {{3, -3.99}, p}, {{3.6, 3.6}, nullptr},
        {{60, 14.99}, l}, {{60, 15.01}, nullptr}, {{60, 5.01}, l}, {{104.99, 50}, l}, {{105.01, 50}, nullptr},
        {{15.01, 10}, l}, {{14.99, 10}, nullptr}, // beyond the end vertex: distance to the vertex
        {{103.5, 93.5}, l}, {{103.6, 93.6}, nullptr}};
    for (const Case &c : cases)
        EXPECT_EQ(v.locateShape(c.at, 10), c.want) << c.at.x() << "," << c.at.y();

    // Nearest wins across layers; an equal distance goes to the upper layer.
    GisShape *p2 = lines->addPoint(QPointF(2, 0));
    // p2 lies on the upper layer, "lines". At 1.5 it is 0.5 away against p's 1.5, at 0.5 p is
    // nearer, and at 1 both are 1 away, so the upper layer wins.
    EXPECT_EQ(v.locateShape(QPointF(1.5, 0), 10), p2);
    EXPECT_EQ(v.locateShape(QPointF(0.5, 0), 10), p);
    EXPECT_EQ(v.locateShape(QPointF(1, 0), 10), p2);
    // Hidden layers are not searched.
    lines->setVisible(false);
    // With "lines" hidden, only p is found, and a point on the polyline finds nothing.
    EXPECT_EQ(v.locateShape(QPointF(1.5, 0), 10), p);
    EXPECT_EQ(v.locateShape(QPointF(60, 10), 10), nullptr);
}

TEST(GisWorldFile, PlacesThePictureByOriginAndPixelSize)
{
    QTemporaryDir dir;
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::black);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            img.setPixel(x, y, qRgb(255, 0, 0)); // upper-left quarter red
    ASSERT_TRUE(img.save(dir.filePath("a.jpg"), "JPEG", 100));
    // The leading blank and the CR LF line ends must still parse. The pixels are 2.5 wide and 0.5
    // tall, and the upper-left pixel centre is at (100.25, -7).
    writeText(dir.filePath("a.jgw"), " 2.5\r\n0\r\n0\r\n-0.5\r\n100.25\r\n-7\r\n");
    GisLayerPixel layer(dir.filePath("a.jpg"));
    EXPECT_EQ(layer.name(), "a.jpg");
    QString err;
    ASSERT_TRUE(layer.open(&err)) << err.toStdString();
    const GisExtent e = layer.extent();
    // Half a pixel out from the centre: 100.25 - 1.25 = 99, and 99 + 40 × 2.5 = 199. On y: -7 +
    // 0.25 = -6.75, and -6.75 - 20 × 0.5 = -16.75.
    EXPECT_DOUBLE_EQ(e.xMin, 100.25 - 1.25);
    EXPECT_DOUBLE_EQ(e.xMax, 99.0 + 40 * 2.5);
    EXPECT_DOUBLE_EQ(e.yMax, -7 + 0.25);
    EXPECT_DOUBLE_EQ(e.yMin, -6.75 - 20 * 0.5);

    GisViewer v;
    v.resize(200, 200);
    v.add(std::make_unique<GisLayerPixel>(dir.filePath("a.jpg")));
    ASSERT_TRUE(static_cast<GisLayerPixel *>(v.layerAt(0))->open());
    v.setCenter(e.center());
    v.setZoom(1);
    // A 100 x 10 image of the 100 x 10 unit extent gives one pixel per unit. The red quarter fills
    // columns 0-49 and rows 0-4; the tolerance is wide for JPEG noise.
    const QImage out = v.renderToImage(QSize(100, 10), e);
    EXPECT_TRUE(near(out.pixel(10, 2), Qt::red, 30));
    EXPECT_TRUE(near(out.pixel(40, 2), Qt::red, 30));
    EXPECT_TRUE(near(out.pixel(60, 2), Qt::black, 30));
    EXPECT_TRUE(near(out.pixel(10, 7), Qt::black, 30));

    // Bad input: a clear error and an empty layer.
    struct Bad { const char *world; const char *why; } bads[] = {
        {"1\n0\n0\n-1\n5\n", "fewer than six"}, {"1\n0\nx\n-1\n5\n6\n", "line 3"}, {"0\n0\n0\n-1\n5\n6\n", "no area"}};
    for (const Bad &b : bads) {
        writeText(dir.filePath("a.jgw"), b.world);
        GisLayerPixel bad(dir.filePath("a.jpg"));
        EXPECT_FALSE(bad.open(&err));
        EXPECT_TRUE(err.contains(b.why)) << err.toStdString();
        EXPECT_TRUE(bad.extent().isEmpty());
    }
    QFile::remove(dir.filePath("a.jgw"));
    GisLayerPixel noWorld(dir.filePath("a.jpg"));
    // With no world file beside it, the picture cannot be placed, so opening fails.
    EXPECT_FALSE(noWorld.open(&err));
    EXPECT_TRUE(err.contains("No world file")) << err.toStdString();
    GisLayerPixel png(dir.filePath("a.png"));
    EXPECT_FALSE(png.open(&err));
    // For a .bmp picture, the first candidate is the .bpw file beside it.
    EXPECT_TRUE(GisLayerPixel::worldFileCandidates("/x/image1.bmp").startsWith("/x/image1.bpw"));
}

TEST(GisLayers, NamesIgnoreCaseAndRasterStaysAtTheBottom)
{
    GisViewer v;
    int changes = 0;
    QObject::connect(&v, &GisViewer::layersChanged, [&] { ++changes; });
    auto *a = v.add(std::make_unique<GisLayerVector>("Stanje"));
    auto *b = v.add(std::make_unique<GisLayerVector>("Zgodovina"));
    auto *r = v.add(std::make_unique<GisLayerPixel>("/nowhere/image1.jpg"));
    EXPECT_GT(changes, 0);
    ASSERT_EQ(v.layerCount(), 3);
    // The raster was added last but sits at index 0, the bottom.
    EXPECT_EQ(v.layerAt(0), r);
    EXPECT_EQ(v.findLayer("stanje"), a);
    EXPECT_EQ(v.findVectorLayer("ZGODOVINA"), b);
    EXPECT_EQ(v.findVectorLayer("Image1.JPG"), nullptr);
    // Moving the raster upward leaves it at the bottom. Moving b to 0 places it just above the
    // raster, and moving it to the top places it at index 2.
    v.moveLayer(r, 2);
    EXPECT_EQ(v.layerAt(0), r);
    v.moveLayer(b, 0);
    EXPECT_EQ(v.layerAt(1), b);
    v.moveLayerToTop(b);
    EXPECT_EQ(v.layerAt(2), b);
    // A layer of an existing name replaces it.
    auto *a2 = v.add(std::make_unique<GisLayerVector>("STANJE"));
    EXPECT_EQ(v.layerCount(), 3);
    EXPECT_EQ(v.layerAt(2), a2);
    EXPECT_TRUE(v.removeLayer("zgodovina"));
    EXPECT_FALSE(v.removeLayer("zgodovina"));
    EXPECT_EQ(v.layerCount(), 2);
}

TEST(GisLayers, TypedFieldsAndLabelsFromFields)
{
    GisLayerVector l("Postanki");
    l.addField("uporabnik", GisFieldType::String, 5);
    l.addField("Hitrost", GisFieldType::Number);
    // Field names ignore case, so this duplicate is dropped and the count stays 3.
    l.addField("HITROST", GisFieldType::String); // same name: ignored
    l.addField("cas", GisFieldType::Date);
    EXPECT_EQ(l.fieldCount(), 3);
    GisShape *s = l.addPoint(QPointF(1, 2));
    EXPECT_TRUE(s->setField("UPORABNIK", "123456789"));
    // The string field of width 5 cuts longer text.
    EXPECT_EQ(s->fieldText("uporabnik"), "12345");
    EXPECT_TRUE(s->setField("hitrost", "12.5"));
    EXPECT_EQ(s->fieldText("Hitrost"), "12.5");
    EXPECT_TRUE(s->setField("hitrost", 50));
    EXPECT_EQ(s->fieldText("Hitrost"), "50");
    // A rejected value leaves the previous one, "50", in place.
    EXPECT_FALSE(s->setField("hitrost", "fast"));
    EXPECT_EQ(s->fieldText("Hitrost"), "50");
    EXPECT_FALSE(s->setField("nope", 1));
    // Dates take and give back the form dd.MM.yyyy HH:mm:ss.
    EXPECT_TRUE(s->setField("cas", "05.03.2024 08:09:10"));
    EXPECT_EQ(s->fieldText("cas"), "05.03.2024 08:09:10");
    EXPECT_FALSE(s->setField("cas", "yesterday"));

    EXPECT_EQ(s->labelText(), "");
    GisLayerStyle st = l.style();
    st.label.field = "hitrost";
    l.setStyle(st);
    EXPECT_EQ(s->labelText(), "50");
    // A shape's own label, even an empty one, overrides the label taken from the field.
    s->setLabel(QString()); // own empty text hides the field's label
    EXPECT_EQ(s->labelText(), "");

    // Moving shifts a polyline by its first vertex; extents follow deletions.
    GisShape *pl = l.addPolyline({QPointF(0, 0), QPointF(10, 5)});
    // The offset is taken from the first vertex, (0, 0) to (100, 100), so (10, 5) becomes (110,
    // 105).
    pl->moveTo(QPointF(100, 100));
    EXPECT_EQ(pl->point(1), QPointF(110, 105));
    EXPECT_DOUBLE_EQ(l.extent().xMax, 110);
    EXPECT_TRUE(l.deleteShape(pl));
    EXPECT_FALSE(l.deleteShape(pl == nullptr ? s : reinterpret_cast<GisShape *>(&l)));
    // With the polyline gone, the extent shrinks back to the point at x 1.
    EXPECT_DOUBLE_EQ(l.extent().xMax, 1);
    EXPECT_EQ(l.findShape(s->uid()), s);
}

TEST(GisStyleFile, RoundTripAndFallBackToTheBuiltInStyle)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Stanje.ini");
    GisLayerVector a("Stanje");
    GisLayerStyle s = a.style();
    s.marker.color = colorFromWin(255);
    s.marker.outlineColor = colorFromWin(0x00FF00);
    s.marker.outlineWidth = 8;
    s.marker.size = 228;
    s.marker.symbol = GisMarkerSymbol::glyph("Arial", 60);
    s.marker.rotation = 2.5;
    s.line.color = colorFromWin(0x804020);
    s.line.width = 50;
    s.label.field = "cas";
    s.label.fontName = "DejaVu Sans";
    s.label.fontSize = 200;
    s.label.fontColor = colorFromWin(65535);
    s.label.color = QColor(); // no background colour
    s.label.solid = false;
    s.label.position = GisLabelPosition::DownCenter;
    a.setStyle(s);
    a.setOpacity(70);
    QString err;
    ASSERT_TRUE(a.saveStyleFile(path, &err)) << err.toStdString();
    // A first save leaves no backup; a second save keeps the previous file as .bak.
    EXPECT_FALSE(QFile::exists(path + ".bak"));
    ASSERT_TRUE(a.saveStyleFile(path, &err)) << err.toStdString();
    EXPECT_TRUE(QFile::exists(path + ".bak"));

    GisLayerVector b("Stanje");
    ASSERT_TRUE(b.loadStyleFile(path, &err)) << err.toStdString();
    const GisLayerStyle &t = b.style();
    EXPECT_EQ(t.marker.color, s.marker.color);
    EXPECT_EQ(t.marker.outlineColor, s.marker.outlineColor);
    EXPECT_EQ(t.marker.outlineWidth, 8);
    EXPECT_EQ(t.marker.size, 228);
    EXPECT_EQ(t.marker.symbol, s.marker.symbol);
    EXPECT_DOUBLE_EQ(t.marker.rotation, 2.5);
    EXPECT_EQ(t.line.color, s.line.color);
    EXPECT_EQ(t.line.width, 50);
    EXPECT_EQ(t.label.field, "cas");
    EXPECT_EQ(t.label.fontName, "DejaVu Sans");
    EXPECT_EQ(t.label.fontSize, 200);
    // The Windows integer 65535 is red 255 plus green 255, which is yellow.
    EXPECT_EQ(t.label.fontColor, QColor(255, 255, 0));
    // "No background" round-trips as an invalid colour.
    EXPECT_FALSE(t.label.color.isValid());
    EXPECT_FALSE(t.label.solid);
    EXPECT_EQ(t.label.position, GisLabelPosition::DownCenter);
    EXPECT_EQ(b.opacity(), 70);

    // Missing file: false, the style stays built in.
    GisLayerVector c("x");
    // A missing file fails with a message and keeps the built-in style and full opacity.
    EXPECT_FALSE(c.loadStyleFile(dir.filePath("missing.ini"), &err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_EQ(c.style().marker.size, GisLayerStyle::builtIn().marker.size);
    EXPECT_EQ(c.opacity(), 100);
    // Bad values fall back key by key; good ones are taken; no opacity key keeps it.
    writeText(dir.filePath("bad.ini"), "[Marker]\r\nColor=red\r\nSize=-5\r\nSymbol=Arial:\r\nOutlineWidth=30\r\n"
                                       "[Label]\r\nPosition=Sideways\r\nColor=$0000FF\r\n");
    GisLayerVector d("y");
    d.setOpacity(50);
    // Color=red, Size=-5, Symbol=Arial: without a code, and Position=Sideways each fall back to
    // the built-in value, while OutlineWidth=30 is taken. $0000FF is read as the Windows integer
    // 0xFF, whose low byte is red.
    ASSERT_TRUE(d.loadStyleFile(dir.filePath("bad.ini"), &err));
    const GisLayerStyle def = GisLayerStyle::builtIn();
    EXPECT_EQ(d.style().marker.color, def.marker.color);
    EXPECT_EQ(d.style().marker.size, def.marker.size);
    EXPECT_EQ(d.style().marker.symbol, def.marker.symbol);
    EXPECT_EQ(d.style().marker.outlineWidth, 30);
    EXPECT_EQ(d.style().label.position, def.label.position);
    EXPECT_EQ(d.style().label.color, QColor(255, 0, 0));
    // The file has no opacity key, so the 50 set before loading stays.
    EXPECT_EQ(d.opacity(), 50);
}

// A style whose values its file cannot carry as they are (a character
// outside Windows-1250, a line break, a size the reader would not take back,
// a glyph without its font) is refused in the field's words; the file keeps
// its bytes.
TEST(GisStyleFile, WhatTheFileCannotCarryIsRefusedAndNothingIsWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Stranke.ini");
    GisLayerVector layer("Stranke");
    QString err;
    // A first good save gives the bytes that every refused save below must leave untouched.
    ASSERT_TRUE(layer.saveStyleFile(path, &err)) << err.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    const struct
    {
        const char *what;
        std::function<void(GisLayerStyle &)> change;
        QString message;
    } cases[] = {
        {"label font", [](GisLayerStyle &s) { s.label.fontName = "Ω Sans"; },
         "Polje »pisava napisa« ne sprejme znakov Ω: shranjeni bi bili kot »?«."},
        {"label font on two lines", [](GisLayerStyle &s) { s.label.fontName = "Arial\r\nBold"; },
         "Polje »pisava napisa« ne sprejme preloma vrstice."},
        {"glyph font", [](GisLayerStyle &s) { s.marker.symbol = GisMarkerSymbol::glyph("中", 60); },
         "Polje »pisava znaka« ne sprejme znakov 中: shranjeni bi bili kot »?«."},
        {"glyph without its font", [](GisLayerStyle &s) { s.marker.symbol = GisMarkerSymbol::glyph("", 60); },
         "Polje »pisava znaka« ne sme biti prazno."},
        {"marker size", [](GisLayerStyle &s) { s.marker.size = 14401; },
         "Vrednost 14401 v polju »velikost oznake« ni dovoljena: biti mora med 0 in 14400."},
        {"line width", [](GisLayerStyle &s) { s.line.width = -1; },
         "Vrednost -1 v polju »debelina črte« ni dovoljena: biti mora med 0 in 14400."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        GisLayerStyle s = GisLayerStyle::builtIn();
        c.change(s);
        layer.setStyle(s);
        err.clear();
        EXPECT_FALSE(layer.saveStyleFile(path, &err));
        // The whole message must match, including the name of the field and the offending
        // characters.
        EXPECT_EQ(err, c.message);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
        file.close();
    }
    // A whole turn, there and back in radians, is still one.
    GisLayerStyle s = GisLayerStyle::builtIn();
    // A full turn of 2π radians must pass the save's checks.
    s.marker.rotation = qDegreesToRadians(360.0);
    layer.setStyle(s);
    EXPECT_TRUE(layer.saveStyleFile(path, &err)) << err.toStdString();
}

TEST_F(GisScene, FlashingShowsTheShapeAndStopsWhenItGoes)
{
    viewer.setVisibleExtent(viewer.fullExtent());
    auto *layer = viewer.add(std::make_unique<GisLayerVector>("Stanje"));
    GisShape *s = layer->addPoint(QPointF(1100, 2100));
    s->setMarkerColor(QColor(0, 0, 0));
    s->setMarkerOutlineColor(QColor(0, 0, 0));
    const QPointF at = viewer.mapToScreen(QPointF(1100, 2100));
    EXPECT_TRUE(near(pixelAt(viewer.renderToImage(), at), Qt::black));
    // While flashing, the black marker draws white.
    viewer.flashShape(s, 2, 10);
    EXPECT_TRUE(viewer.isFlashing());
    EXPECT_TRUE(near(pixelAt(viewer.renderToImage(), at), Qt::white));
    QElapsedTimer t;
    t.start();
    // Events are pumped in 5 ms slices until flashing ends. The 60 s bound makes a flash that
    // never stops fail instead of hanging.
    while (viewer.isFlashing() && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_FALSE(viewer.isFlashing());
    // Flashing lasts at least 25 ms, and then the marker draws black again.
    EXPECT_GE(t.elapsed(), 25);
    EXPECT_TRUE(near(pixelAt(viewer.renderToImage(), at), Qt::black));

    viewer.flashShape(s, 100, 10);
    // Deleting the flashed shape stops flashing at once, and so does removing its layer, found
    // here by name in lower case.
    layer->deleteShape(s);
    EXPECT_FALSE(viewer.isFlashing());
    GisShape *s2 = layer->addPoint(QPointF(1100, 2100));
    viewer.flashShape(s2, 100, 10);
    viewer.removeLayer("stanje");
    EXPECT_FALSE(viewer.isFlashing());
}

TEST(GisViewer, DragModePansAndMouseSignalsCarryMapPositions)
{
    GisViewer v;
    v.resize(200, 100);
    v.setCenter(QPointF(500, 500));
    // 200 x 100 at zoom 2, so screen (100, 50) is the centre (500, 500) and one pixel is half a
    // map unit.
    v.setZoom(2);
    v.setMode(GisViewerMode::Drag);
    QPointF pressedAt, movedAt;
    int started = 0, ended = 0, clicks = 0;
    QObject::connect(&v, &GisViewer::mousePressed, [&](const QPointF &m, const QPoint &, Qt::MouseButton, Qt::KeyboardModifiers) { pressedAt = m; });
    QObject::connect(&v, &GisViewer::mouseMoved, [&](const QPointF &m, const QPoint &, Qt::MouseButtons, Qt::KeyboardModifiers) { movedAt = m; });
    QObject::connect(&v, &GisViewer::dragStarted, [&] { ++started; });
    QObject::connect(&v, &GisViewer::dragEnded, [&] { ++ended; });
    QObject::connect(&v, &GisViewer::clicked, [&](const QPointF &, const QPoint &, Qt::MouseButton) { ++clicks; });
    auto send = [&](QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, pos, v.mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&v, &e);
    };
    send(QEvent::MouseButtonPress, QPointF(100, 50), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(pressedAt, QPointF(500, 500));
    send(QEvent::MouseMove, QPointF(140, 30), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(started, 1);
    // The map point under the press stays under the mouse.
    EXPECT_EQ(v.center(), QPointF(480, 490));
    EXPECT_EQ(movedAt, QPointF(500, 500));
    send(QEvent::MouseButtonRelease, QPointF(140, 30), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(ended, 1);
    // A drag is not reported as a click.
    EXPECT_EQ(clicks, 0);
    // In select mode the map does not move.
    v.setMode(GisViewerMode::Select);
    send(QEvent::MouseButtonPress, QPointF(100, 50), Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, QPointF(160, 50), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPointF(160, 50), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(v.center(), QPointF(480, 490));
    // In select mode even a 60 px move between press and release counts as a click.
    EXPECT_EQ(clicks, 1);
}

TEST(GisLegend, ListsLayersTopFirstAndDrivesVisibilityOrderAndSelection)
{
    GisViewer v;
    auto *raster = v.add(std::make_unique<GisLayerPixel>("/nowhere/image1.jpg"));
    auto *a = v.add(std::make_unique<GisLayerVector>("Stanje"));
    auto *b = v.add(std::make_unique<GisLayerVector>("Zgodovina"));
    GisLegend legend;
    legend.setViewer(&v);
    ASSERT_EQ(legend.count(), 3);
    // The legend lists the top layer first, so the last-added vector layer is item 0 and the
    // raster is last.
    EXPECT_EQ(legend.item(0)->text(), "Zgodovina");
    EXPECT_EQ(legend.item(2)->text(), "image1.jpg");
    EXPECT_EQ(legend.selectedLayer(), nullptr);

    GisLayer *picked = nullptr;
    QObject::connect(&legend, &GisLegend::selectedLayerChanged, [&](GisLayer *l) { picked = l; });
    // The selection by name ignores case and is reported through selectedLayerChanged.
    legend.selectLayer("STANJE");
    EXPECT_EQ(legend.selectedLayer(), a);
    EXPECT_EQ(picked, a);

    // Item 1 is "Stanje". Visibility follows the check box, and the check box follows visibility.
    legend.item(1)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(a->isVisible());
    b->setVisible(false); // and the other way round
    EXPECT_EQ(legend.item(0)->checkState(), Qt::Unchecked);

    // +1 moves the selected layer up one place, from index 1 to the top; the list reorders and
    // keeps the selection.
    legend.moveSelected(+1);
    EXPECT_EQ(v.layerAt(2), a);
    EXPECT_EQ(legend.item(0)->text(), "Stanje");
    EXPECT_EQ(legend.selectedLayer(), a);
    // Moving down stops at index 1; the raster keeps index 0.
    legend.moveSelected(-5); // stops above the picture
    EXPECT_EQ(v.layerAt(1), a);
    EXPECT_EQ(v.layerAt(0), raster);

    // Layers rebuilt by the map: the list follows.
    v.removeLayer("zgodovina");
    v.add(std::make_unique<GisLayerVector>("Postanki"));
    ASSERT_EQ(legend.count(), 3);
    EXPECT_EQ(legend.item(0)->text(), "Postanki");
    // After the viewer's layers change, the list is rebuilt and the selected layer stays selected.
    EXPECT_EQ(legend.selectedLayer(), a);
}

TEST(GisLayerDialog, OkAppliesTheEditedStyleAndCancelKeepsTheOld)
{
    GisLayerVector layer("Postanki");
    layer.addField("cas", GisFieldType::String);
    const GisLayerStyle before = layer.style();
    {
        GisLayerPropertiesDialog dlg(&layer);
        dlg.findChild<QSpinBox *>("markerSize")->setValue(228);
        dlg.findChild<QComboBox *>("markerShape")->setCurrentIndex(int(GisMarkerShape::Square));
        dlg.findChild<QSlider *>("opacity")->setValue(40);
        // Rejecting after edits must leave the layer's style and opacity as they were.
        dlg.reject();
    }
    EXPECT_EQ(layer.style().marker.size, before.marker.size);
    EXPECT_EQ(layer.opacity(), 100);

    GisLayerPropertiesDialog dlg(&layer);
    dlg.findChild<QSpinBox *>("markerSize")->setValue(228);
    dlg.findChild<QComboBox *>("markerShape")->setCurrentIndex(int(GisMarkerShape::Glyph));
    dlg.findChild<QLineEdit *>("glyphFont")->setText("Arial");
    dlg.findChild<QSpinBox *>("glyphCode")->setValue(60);
    dlg.findChild<QSpinBox *>("lineWidth")->setValue(50);
    // Index 1 picks "cas", the only field, as the checks below confirm.
    dlg.findChild<QComboBox *>("labelField")->setCurrentIndex(1);
    dlg.findChild<QCheckBox *>("labelSolid")->setChecked(false);
    dlg.findChild<QComboBox *>("labelPosition")->setCurrentIndex(int(GisLabelPosition::DownLeft));
    dlg.findChild<QSlider *>("opacity")->setValue(40);
    dlg.accept();
    const GisLayerStyle &s = layer.style();
    EXPECT_EQ(s.marker.size, 228);
    // A glyph marker from font and code equals the symbol built directly.
    EXPECT_EQ(s.marker.symbol, GisMarkerSymbol::glyph("Arial", 60));
    EXPECT_EQ(s.line.width, 50);
    EXPECT_EQ(s.label.field, "cas");
    EXPECT_FALSE(s.label.solid);
    EXPECT_EQ(s.label.position, GisLabelPosition::DownLeft);
    EXPECT_EQ(s.marker.color, before.marker.color); // untouched values survive
    EXPECT_DOUBLE_EQ(s.marker.rotation, before.marker.rotation);
    EXPECT_EQ(layer.opacity(), 40);
}

TEST(GisLayerDialog, LayerThatGoesWhileTheDialogIsOpenIsNotTouched)
{
    // The dialog is modal: timers run meanwhile, and a redraw may replace the layer.
    GisViewer viewer;
    // The dialog is bound to this layer object, not to its name.
    GisLayerVector *layer = viewer.add(std::make_unique<GisLayerVector>("Stanje"));
    GisLayerPropertiesDialog dlg(layer);
    dlg.findChild<QSpinBox *>("markerSize")->setValue(228);
    viewer.removeLayer("Stanje");
    GisLayerVector *fresh = viewer.add(std::make_unique<GisLayerVector>("Stanje"));
    // The edits stay in the dialog after its layer is gone.
    EXPECT_EQ(dlg.editedStyle().marker.size, 228);
    dlg.accept();
    // Accepting once the layer has gone applies nothing and leaves the dialog rejected. The fresh
    // layer of the same name keeps the built-in size.
    EXPECT_EQ(dlg.result(), QDialog::Rejected); // nothing applied
    EXPECT_EQ(fresh->style().marker.size, GisLayerStyle::builtIn().marker.size);
}

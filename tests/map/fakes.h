#pragma once
// Stand-ins for the browser and the GIS viewer of the map pieces.
#include "mapwindowstate.h"

#include <QFileInfo>
#include <QStringList>

namespace flotar {

class FakeBrowser : public MapBrowser
{
public:
    QSize browserSize{400, 330};
    QImage picture;
    QStringList scripts;
    QStringList navigated;
    // What runScript's callback gets; a function of the script when set.
    std::function<QVariant(const QString &)> answer;
    int captures = 0;
    int stops = 0;
    // Runs at every navigation (what the window shows while its page loads).
    std::function<void()> onNavigate;

    QSize size() const override { return browserSize; }
    void navigate(const QString &path) override
    {
        navigated << path;
        if (onNavigate)
            onNavigate();
    }
    void stop() override { ++stops; }
    void runScript(const QString &script, std::function<void(const QVariant &)> done) override
    {
        scripts << script;
        if (done)
            done(answer ? answer(script) : QVariant(QString()));
    }
    // Set: the page tells its frames (frameDrawn since the last capture).
    bool tellsFrames = false;
    bool frameDrawn = false;

    QImage capture() override
    {
        ++captures;
        frameDrawn = false;
        return picture;
    }
    bool changedSinceCapture() const override { return !tellsFrames || frameDrawn; }
    // Where the page's calls would write (the flags the window gave last).
    MapPageState *page = nullptr;
    void setPage(MapPageState &p) override { page = &p; }
};

class FakeViewer : public MapRasterViewer
{
public:
    QStringList loaded;
    bool failLoad = false;
    bool hasLayer = false;
    MapExtent extent;
    MapExtent visible;
    int repaints = 0;
    QMap<QString, int> zorder;

    bool loadRasterLayer(const QString &path, QString *error) override
    {
        loaded << path;
        if (failLoad) {
            *error = QStringLiteral("bad file");
            hasLayer = false;
            return false;
        }
        hasLayer = true;
        zorder[QFileInfo(path).fileName()] = 100;
        return true;
    }
    bool layerExtent(const QString &name, MapExtent *e) const override
    {
        if (!hasLayer || name.compare(QStringLiteral("image1.jpg"), Qt::CaseInsensitive) != 0)
            return false;
        *e = extent;
        return true;
    }
    void setLayerZOrder(const QString &name, int z) override { zorder[name] = z; }
    void setVisibleExtent(const MapExtent &e) override { visible = e; }
    void repaint() override { ++repaints; }
};

} // namespace flotar

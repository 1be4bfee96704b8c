#pragma once

#include <QObject>
#include <QString>
#include <QWebEngineView>
#include <cstdint>
#include <functional>
#include <string>

#include "form/page_host.h"
#include "form/settings.h"
#include "tiles/tile_cache.h"

namespace tramor::qt {

// A map page in a QWebEngineView: pages load from text with the resources
// under qrc:/pages/ as their base, function calls wait in a nested event loop
// for their result, and the page's body events arrive over a QWebChannel.
class WebPageHost : public QObject, public form::PageHost {
    Q_OBJECT
  public:
    explicit WebPageHost(QWebEngineView& view);

    void loadHtml(const std::string& html) override;
    void runScript(const std::string& script) override;
    form::PageCallResult callFunction(const std::string& name,
                                      const std::vector<form::PageArgument>& arguments) override;
    void queueCall(const std::string& name,
                   const std::vector<form::PageArgument>& arguments) override;

    // Answers the page's confirmation questions; asks the user by default.
    std::function<bool(const QString& question)> confirm;

  public slots:
    // Called by the page over the web channel.
    void bodyEvent(const QString& kind);

  private:
    class Page;
    class Busy;

    // Runs the script and waits for its value; invalid when it did not answer.
    QVariant evaluate(const QString& script);
    void sendQueued();
    bool askConfirmation(const QString& question);
    void deliverLater();
    void deliverPending();
    void deliver(const QString& kind);

    QWebEngineView& view_;
    QString queued_;
    bool loaded_ = false;
    // Body events wait here while a page call, a confirmation or another body
    // event is under way: their handlers read the page, which must not be
    // asked from inside those.
    QStringList pendingEvents_;
    int busy_ = 0;
};

// The settings the map pages read at start: the online maps, the offline map,
// the tile cache, the geocoder and the calibration service.
struct MapPageSettings {
    // OpenStreetMap's standard map.
    std::string tileUrl = "https://tile.openstreetmap.org/{z}/{x}/{y}.png";
    std::string tileAttribution =
        "&copy; <a href=\"https://www.openstreetmap.org/copyright\">OpenStreetMap</a> contributors";
    std::string topoTileUrl = "https://tile.opentopomap.org/{z}/{x}/{y}.png";
    std::string cycleTileUrl = "https://a.tile-cyclosm.openstreetmap.fr/cyclosm/{z}/{x}/{y}.png";
    // The map shown: "osm", "opentopomap", "cyclosm" or "offline".
    std::string baseMap = "osm";
    // The MBTiles file of the offline map; none when empty.
    std::string offlineMapFile;
    std::string tileCacheFolder = tiles::defaultCacheFolder().string();
    std::uint64_t tileCacheBytes = std::uint64_t{500} * 1024 * 1024;
    std::string geocoderUrl = "https://nominatim.openstreetmap.org/search?format=json&limit=5&q=";
    std::string calibrationUrl = "http://calibration.invalid";
    std::string userAgent =
        "TramorCompanion/1.8 (Linux desktop companion of the Tramor GPS logger)";
    std::string referer = "https://tramor.invalid/";
};

class TileSource;

// What the web engine needs before the application object exists: the scheme
// of the map tiles, shared graphics contexts, and no sandbox when running as
// root, where the sandbox cannot work.
void prepareWebEngine();

// Prepares the shared web profile: the settings as a page global, the map
// tiles (see TileSource), remote content for local pages. The choices the user
// makes of the maps are kept in `store` when it is given. Configuring again
// replaces the tile source.
TileSource& configureMapPages(const MapPageSettings& settings, form::Settings* store = nullptr);

// The text of a page resource ("trackV3", "CHSplancali", ...); empty when unknown.
std::string mapPageText(const std::string& name);

}  // namespace tramor::qt

#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QWebEngineUrlSchemeHandler>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "form/settings.h"
#include "qt/web_page_host.h"
#include "tiles/mbtiles.h"
#include "tiles/tile_cache.h"

class QWebEngineUrlRequestJob;

namespace tramor::qt {

// A map of a tile server that the pages offer as a background.
struct OnlineMap {
    // Also the name of its folder in the tile cache.
    std::string id;
    std::string name;
    std::string url;
    std::string attribution;
    int maxZoom = 19;
};

// The map tiles of the pages: the page asks for tramortile:MAP/Z/X/Y, and
// tells the map the user chose with tramortile:choose/MAP. Tiles of
// the online maps come from the cache on disk while fresh, else from the tile
// server by Qt's own network access (which sends the User-Agent and Referer
// the servers ask of desktop programs; the web engine refuses a Referer set on
// its own requests), and from the cache when the server cannot be reached.
// Tiles of the offline map come from its MBTiles file.
class TileSource : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
  public:
    // `store` keeps the choices the user makes; it may be null.
    TileSource(const MapPageSettings& settings, form::Settings* store, QObject* parent);

    void requestStarted(QWebEngineUrlRequestJob* job) override;

    // The maps offered and the one shown, as the pages take them.
    QJsonObject pageMaps() const;

    // Shows the map with that id on every page and remembers the choice;
    // an unknown id is ignored.
    void choose(const QString& id);

    // Offers the MBTiles file as the offline map and shows it. Returns why it
    // cannot be used, empty on success.
    std::string useOfflineMap(const std::string& path);

    // The time the freshness of tiles is measured by.
    std::function<qint64()> now = [] { return QDateTime::currentSecsSinceEpoch(); };

  signals:
    // The maps offered or the map chosen changed.
    void mapsChanged();

  private:
    const OnlineMap* onlineMap(const QString& id) const;
    void serveOnline(QWebEngineUrlRequestJob* job, const OnlineMap& map, const tiles::TileKey& key);
    void serveOffline(QWebEngineUrlRequestJob* job, const tiles::TileKey& key);
    void keep(const tiles::CacheKey& key, const QByteArray& bytes, const QByteArray& type,
              const tiles::CachingHeaders& headers);
    void remember(const char* name, const std::string& value);

    std::vector<OnlineMap> online_;
    std::string userAgent_;
    std::string referer_;
    std::string chosen_;
    std::unique_ptr<tiles::MbTiles> offline_;
    // Pages show a newly chosen file's tiles, not those of the last one.
    int offlineGeneration_ = 0;
    form::Settings* store_;
    tiles::TileCache cache_;
    std::string lastCacheError_;
    QNetworkAccessManager network_;
};

}  // namespace tramor::qt

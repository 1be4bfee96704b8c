/*
 * Answers the pages' tramortile: requests and tells them which maps they can show. requestStarted
 * splits the path and handles choose/MAP by switching the chosen map. Tile keys go to
 * serveOffline, which reads the opened MBTiles file, or to serveOnline, which replies from the
 * disk cache while a tile is fresh and otherwise fetches it with the network manager, passing
 * every fetched tile to keep. The chosen id and the offline file are state shared by pageMaps,
 * choose and useOfflineMap; each change to them that the pages must see emits mapsChanged, and the
 * user's choices go to the optional settings store.
 */
#include "qt/tile_source.h"

#include <QBuffer>
#include <QJsonArray>
#include <QNetworkReply>
#include <QPointer>
#include <QWebEngineUrlRequestJob>
#include <QtDebug>

namespace tramor::qt {

namespace {

// kOffline is at once the offline map's id in chosen_ and pageMaps and the first path part of its
// tile addresses; the last two are the names the choices are written under.
constexpr char kOffline[] = "offline";
constexpr char kChoose[] = "choose";
constexpr char kChosenSetting[] = "BaseMap";
constexpr char kOfflineFileSetting[] = "OfflineMapFile";

// These attributions are HTML handed to the pages as they stand; the first online map takes its
// attribution from the settings instead.
constexpr char kOpenTopoMapAttribution[] =
    "Map data: &copy; <a href=\"https://www.openstreetmap.org/copyright\">OpenStreetMap</a> "
    "contributors, <a href=\"http://viewfinderpanoramas.org\">SRTM</a> | Map style: &copy; <a "
    "href=\"https://opentopomap.org\">OpenTopoMap</a> (<a "
    "href=\"https://creativecommons.org/licenses/by-sa/3.0/\">CC-BY-SA</a>)";
constexpr char kCyclOsmAttribution[] =
    "<a href=\"https://github.com/cyclosm/cyclosm-cartocss-style/releases\">CyclOSM</a> | Map "
    "data: &copy; <a href=\"https://www.openstreetmap.org/copyright\">OpenStreetMap</a> "
    "contributors";

// The placeholders are left for the page to fill. For example, map "osm" gives
// tramortile:osm/{z}/{x}/{y}, and "offline/2" gives tramortile:offline/2/{z}/{x}/{y}, which
// requestStarted parses back.
QString tileAddress(const QString& map) {
    return "tramortile:" + map + "/{z}/{x}/{y}";
}

// The buffer is a child of the job, so it is freed with the job. Empty bytes give an empty body,
// as the choose request gets.
void reply(QWebEngineUrlRequestJob* job, const QByteArray& bytes, const QByteArray& type) {
    auto* body = new QBuffer(job);
    body->setData(bytes);
    job->reply(type, body);
}

// A header the reply lacks comes out as an empty string; freshUntil works out the tile's lifetime
// from the three.
tiles::CachingHeaders cachingHeaders(const QNetworkReply& reply) {
    return {reply.rawHeader("Cache-Control").toStdString(),
            reply.rawHeader("Expires").toStdString(), reply.rawHeader("Date").toStdString()};
}

}  // namespace

TileSource::TileSource(const MapPageSettings& settings, form::Settings* store, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent),
      online_{{"osm", "OpenStreetMap", settings.tileUrl, settings.tileAttribution, 19},
              {"opentopomap", "OpenTopoMap", settings.topoTileUrl, kOpenTopoMapAttribution, 17},
              {"cyclosm", "CyclOSM", settings.cycleTileUrl, kCyclOsmAttribution, 20}},
      userAgent_(settings.userAgent),
      referer_(settings.referer),
      chosen_(online_.front().id),
      store_(store),
      cache_(settings.tileCacheFolder, settings.tileCacheBytes),
      network_(this) {
    // A file that fails to open leaves offline_ null and only warns, so the pages come up without
    // the offline map.
    if (!settings.offlineMapFile.empty()) {
        tiles::MbTilesOpening opening = tiles::MbTiles::open(settings.offlineMapFile);
        offline_ = std::move(opening.file);
        if (!offline_) {
            qWarning("The offline map is not shown: %s", opening.error.c_str());
        }
    }
    // The saved choice is taken only while it still names a map on offer. An unknown id, or
    // "offline" with no file open, falls back to the first online map.
    const QString wanted = QString::fromStdString(settings.baseMap);
    if (onlineMap(wanted) != nullptr || (wanted == kOffline && offline_)) {
        chosen_ = settings.baseMap;
    }
}

// Linear search comparing ids as std::string; null for an unknown id.
const OnlineMap* TileSource::onlineMap(const QString& id) const {
    for (const OnlineMap& map : online_) {
        if (map.id == id.toStdString()) {
            return &map;
        }
    }
    return nullptr;
}

QJsonObject TileSource::pageMaps() const {
    QJsonArray maps;
    for (const OnlineMap& map : online_) {
        const QString id = QString::fromStdString(map.id);
        maps.append(QJsonObject{{"id", id},
                                {"name", QString::fromStdString(map.name)},
                                {"url", tileAddress(id)},
                                {"attribution", QString::fromStdString(map.attribution)},
                                {"maxNativeZoom", map.maxZoom}});
    }
    if (offline_) {
        const tiles::MbTilesInfo& info = offline_->info();
        // The name and attribution come from the file and are escaped, unlike the online
        // attributions, which are HTML. The generation in the address gives each newly opened file
        // tile addresses of its own.
        QJsonObject map{
            {"id", kOffline},
            {"name", "Offline: " + QString::fromStdString(info.name).toHtmlEscaped()},
            {"url", tileAddress(QString(kOffline) + "/" + QString::number(offlineGeneration_))},
            {"attribution", QString::fromStdString(info.attribution).toHtmlEscaped()},
            {"maxNativeZoom", info.maxZoom}};
        if (info.bounds) {
            const auto& [west, south, east, north] = *info.bounds;
            // The bounds are read as west, south, east, north and given to the page as [[south,
            // west], [north, east]]. For example, (5, 45, 10, 48) becomes [[45, 5], [48, 10]].
            map["bounds"] = QJsonArray{QJsonArray{south, west}, QJsonArray{north, east}};
        }
        maps.append(map);
    }
    return {{"chosen", QString::fromStdString(chosen_)}, {"maps", maps}};
}

// Nothing is written or emitted when the id is already chosen, or when it names neither an online
// map nor an opened offline map.
void TileSource::choose(const QString& id) {
    if (id.toStdString() == chosen_ ||
        (onlineMap(id) == nullptr && (id != kOffline || !offline_))) {
        return;
    }
    chosen_ = id.toStdString();
    remember(kChosenSetting, chosen_);
    emit mapsChanged();
}

std::string TileSource::useOfflineMap(const std::string& path) {
    tiles::MbTilesOpening opening = tiles::MbTiles::open(path);
    // On failure, the current offline map and the current choice stay as they were.
    if (!opening.file) {
        return opening.error;
    }
    offline_ = std::move(opening.file);
    // Changing the generation changes every offline tile address, so the pages ask again instead
    // of showing the old file's tiles.
    ++offlineGeneration_;
    chosen_ = kOffline;
    remember(kOfflineFileSetting, path);
    remember(kChosenSetting, chosen_);
    emit mapsChanged();
    return {};
}

void TileSource::remember(const char* name, const std::string& value) {
    if (store_ != nullptr) {
        store_->write(name, value);
    }
}

void TileSource::requestStarted(QWebEngineUrlRequestJob* job) {
    // MAP/Z/X/Y; the offline map has the number of its file after its name.
    // choose/MAP is the map the user chose on a page.
    QStringList parts = job->requestUrl().path().split('/');
    // For example, the path "offline/3/12/2100/1400" gives the id "offline"; the generation "3" is
    // then dropped, which leaves "12/2100/1400" for parseTileKey.
    const QString id = parts.takeFirst();
    if (id == kChoose && parts.size() == 1) {
        choose(parts.front());
        // The choice gets an empty reply, so the page's request succeeds.
        reply(job, {}, "text/plain");
        return;
    }
    // Only the offline map's addresses carry a generation; online paths go straight to Z/X/Y.
    if (id == kOffline && !parts.isEmpty()) {
        parts.removeFirst();
    }
    const auto key = tiles::parseTileKey(parts.join('/').toStdString());
    if (!key) {
        job->fail(QWebEngineUrlRequestJob::UrlInvalid);
    } else if (id == kOffline) {
        serveOffline(job, *key);
    } else if (const OnlineMap* map = onlineMap(id)) {
        serveOnline(job, *map, *key);
    } else {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    }
}

void TileSource::serveOffline(QWebEngineUrlRequestJob* job, const tiles::TileKey& key) {
    // An offline request with no file open is answered like a tile the file lacks.
    const std::optional<tiles::Tile> tile = offline_ ? offline_->tile(key) : std::nullopt;
    if (!tile) {
        // Outside the file's area or zoom levels the map shows nothing.
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    reply(job, QByteArray::fromStdString(tile->bytes),
          QByteArray::fromStdString(tile->contentType));
}

void TileSource::serveOnline(QWebEngineUrlRequestJob* job, const OnlineMap& map,
                             const tiles::TileKey& key) {
    const tiles::CacheKey cacheKey{map.id, key};
    // A found tile that is no longer fresh is kept as the fallback for when the fetch fails.
    std::optional<tiles::CachedTile> cached = cache_.find(cacheKey, now());
    if (cached && cached->fresh) {
        reply(job, QByteArray::fromStdString(cached->bytes),
              QByteArray::fromStdString(cached->contentType));
        return;
    }
    QString address = QString::fromStdString(map.url);
    address.replace("{z}", QString::number(key.z))
        .replace("{x}", QString::number(key.x))
        .replace("{y}", QString::number(key.y));
    QNetworkRequest request{QUrl(address)};
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromStdString(userAgent_));
    request.setRawHeader("Referer", QByteArray::fromStdString(referer_));
    QNetworkReply* answer = network_.get(request);
    // The job can be destroyed before the reply arrives. QPointer then reads null, and the fetched
    // tile is still cached.
    QPointer<QWebEngineUrlRequestJob> pending(job);
    connect(answer, &QNetworkReply::finished, this,
            [this, answer, pending, cacheKey, stale = std::move(cached)] {
                // deleteLater frees the reply only after this handler returns, so it is still read
                // below.
                answer->deleteLater();
                const QByteArray bytes = answer->readAll();
                const QByteArray type =
                    answer->header(QNetworkRequest::ContentTypeHeader).toByteArray();
                // An empty body counts as a failure: it is neither cached nor sent.
                const bool fetched = answer->error() == QNetworkReply::NoError && !bytes.isEmpty();
                if (fetched) {
                    keep(cacheKey, bytes, type, cachingHeaders(*answer));
                }
                if (!pending) {
                    return;
                }
                if (fetched) {
                    reply(pending, bytes, type);
                } else if (stale) {
                    // The server cannot be reached: the last copy is better than none.
                    reply(pending, QByteArray::fromStdString(stale->bytes),
                          QByteArray::fromStdString(stale->contentType));
                } else {
                    // With no fetch and no old copy, the tile fails.
                    pending->fail(QWebEngineUrlRequestJob::RequestFailed);
                }
            });
}

void TileSource::keep(const tiles::CacheKey& key, const QByteArray& bytes, const QByteArray& type,
                      const tiles::CachingHeaders& headers) {
    // One reading of now() serves both the freshness limit and the stored time; now can be
    // replaced to control time.
    const qint64 time = now();
    const std::string error = cache_.store(key, bytes.toStdString(), type.toStdString(),
                                           tiles::freshUntil(time, headers), time);
    // Said once, not for every tile while the disk stays full.
    if (!error.empty() && error != lastCacheError_) {
        qWarning("Map tiles are not kept: %s", error.c_str());
    }
    // A success stores an empty error, so a failure after it is reported again.
    lastCacheError_ = error;
}

}  // namespace tramor::qt

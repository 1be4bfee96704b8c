// The map backgrounds in the real web engine, offscreen: tiles of a test tile
// server on 127.0.0.1 kept on disk and shown again with the server gone, the
// cache's size limit, an offline MBTiles file, and the choice of map.
#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QToolButton>
#include <QWebEngineView>
#include <filesystem>
#include <memory>

#include "form/doubles/memory_settings.h"
#include "gui_support.h"
#include "qt/main_window.h"
#include "qt/tile_source.h"
#include "qt/web_page_host.h"
#include "support/mbtiles_maker.h"
#include "support/temp_dir.h"
#include "testing/form_harness.h"

namespace tramor::qt {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// Four distinct colours, so one pixel tells which map or which MBTiles tile is drawn.
const QColor kRed(208, 48, 48);
const QColor kGreen(48, 160, 48);
const QColor kBlue(48, 80, 208);
const QColor kYellow(224, 208, 32);

QByteArray pngOf(const QColor& colour) {
    // 256 × 256, the size of one map tile, filled with one colour and encoded as PNG in memory.
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A tile server on 127.0.0.1: every tile of /osm/ is red, of /opentopomap/
// green, of /cyclosm/ blue, with the caching headers of a real server.
class TileServer {
  public:
    TileServer() { start(); }
    void start() {
        // Port 0 the first time lets the system choose; the port found is kept, so a later start
        // asks for the same one and URLs already handed out stay valid.
        ASSERT_TRUE(server_.listen(QHostAddress::LocalHost, port_));
        port_ = server_.serverPort();
        QObject::connect(&server_, &QTcpServer::newConnection, [this] { answer(); });
    }
    void stop() {
        // Dropping the connection keeps a later start, which connects again, from answering each
        // request twice.
        server_.close();
        QObject::disconnect(&server_, nullptr, nullptr, nullptr);
    }
    std::string url(const std::string& map) const {
        // A tile URL template; the map page fills in {z}, {x} and {y}.
        return "http://127.0.0.1:" + std::to_string(port_) + "/" + map + "/{z}/{x}/{y}.png";
    }
    // Request paths in arrival order, used to count fetches.
    QStringList requests;

  private:
    void answer() {
        QTcpSocket* socket = server_.nextPendingConnection();
        // Each socket deletes itself once the client disconnects.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
            // The request line is "METHOD PATH VERSION", so its second space-separated field is
            // the path.
            const QString path = QString::fromLatin1(socket->readAll()).section(' ', 1, 1);
            requests << path;
            // Any path outside /osm/ and /opentopomap/ gets blue.
            const QColor colour = path.startsWith("/osm/")           ? kRed
                                  : path.startsWith("/opentopomap/") ? kGreen
                                                                     : kBlue;
            const QByteArray png = pngOf(colour);
            // max-age=3600 makes each tile fresh for one hour; Connection: close with a length
            // ends each exchange after one tile.
            socket->write(
                "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n"
                "Cache-Control: max-age=3600\r\nConnection: close\r\nContent-Length: " +
                QByteArray::number(png.size()) + "\r\n\r\n" + png);
            socket->disconnectFromHost();
        });
    }

    QTcpServer server_;
    quint16 port_ = 0;
};

// Each channel may differ by up to 7, allowing for the rendering's blending.
bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 &&
           std::abs(a.blue() - b.blue()) < 8;
}

// A map page in a view of its own.
struct MapView {
    QWebEngineView view;
    WebPageHost* host = new WebPageHost(view);

    explicit MapView(QSize size) {
        view.resize(size);
        view.show();
    }
    void load(const std::string& name = "trackV3") {
        bool complete = false;
        // The callback sets a local flag; it is cleared afterwards so it never writes to that
        // local once load has returned.
        host->onDocumentComplete = [&complete] { complete = true; };
        host->loadHtml(mapPageText(name));
        ASSERT_TRUE(waitFor([&complete] { return complete; })) << name;
        host->onDocumentComplete = nullptr;
        // Checks that the page made its map and that a base map is shown.
        ASSERT_EQ(evaluate("map !== null && map.baseMaps.shown !== null ? 1 : 0"), 1);
    }
    double evaluate(const std::string& expression) { return pageValue(*host, expression); }
    // Sets the view at once and waits until the map's tiles have come or failed.
    void show(double lat, double lng, int zoom) {
        host->runScript("map.setView([" + std::to_string(lat) + "," + std::to_string(lng) + "]," +
                        std::to_string(zoom) + ");");
        settle();
    }
    // Centres the view on the middle of a tile, so that a view of 256 x 256 shows that tile only.
    void showTile(int z, int x, int y) {
        // The middle of tile (x, y) at zoom z is pixel x·256 + 128.25, y·256 + 128.25; tile (10,
        // 531, 350) gives (136064.25, 89728.25). Centring there shows only that tile in a 256 ×
        // 256 view.
        host->runScript("map.setView(map.unproject([" + std::to_string(x * 256 + 128.25) + "," +
                        std::to_string(y * 256 + 128.25) + "]," + std::to_string(z) + ")," +
                        std::to_string(z) + ");");
        settle();
    }
    void settle() {
        // A short wait lets tile requests start before isLoading is polled, and a later one lets
        // the tiles paint.
        QTest::qWait(50);
        ASSERT_TRUE(
            waitFor([this] { return evaluate("map.baseMaps.shown.isLoading() ? 0 : 1") == 1; }));
        QTest::qWait(100);
    }
    // Chooses the map at `position` (from 1) in the layers control with real
    // mouse input: over the control it opens, then a click on the map's name.
    void chooseMap(int position, const std::string& name) {
        // Mouse events go to the view's focus proxy, the widget that takes the page's input.
        QWidget* input = view.focusProxy();
        ASSERT_NE(input, nullptr);
        const auto send = [input](QEvent::Type type, QPoint at, Qt::MouseButton button,
                                  Qt::MouseButtons buttons) {
            QMouseEvent event(type, QPointF(at), QPointF(input->mapToGlobal(at)), button, buttons,
                              Qt::NoModifier);
            QApplication::sendEvent(input, &event);
        };
        const QPoint control = centreOf(".leaflet-control-layers");
        // A move just above the control, then one onto it, gives the page a pointer entering the
        // control, which expands it.
        send(QEvent::MouseMove, control - QPoint(0, 2), Qt::NoButton, Qt::NoButton);
        send(QEvent::MouseMove, control, Qt::NoButton, Qt::NoButton);
        ASSERT_TRUE(waitFor([this] {
            return evaluate("document.querySelector('.leaflet-control-layers-expanded') ? 1 : 0") ==
                   1;
        }));
        const std::string label =
            ".leaflet-control-layers-base label:nth-child(" + std::to_string(position) + ")";
        // The entry at that position must bear the expected name before it is clicked.
        ASSERT_EQ(evaluate("document.querySelector(\"" + label + "\").textContent.trim() === '" +
                           name + "' ? 1 : 0"),
                  1);
        const QPoint at = centreOf(label);
        send(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        // Move, press and release make a full click on the entry's name.
        send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
    QPoint centreOf(const std::string& selector) {
        const std::string box =
            "document.querySelector(\"" + selector + "\").getBoundingClientRect()";
        // The centre of the element's box in page coordinates, used as widget coordinates as they
        // stand.
        return QPoint(static_cast<int>(evaluate(box + ".left + " + box + ".width / 2")),
                      static_cast<int>(evaluate(box + ".top + " + box + ".height / 2")));
    }
    bool notesNoBackground() {
        // The note counts as shown when its element is not hidden.
        return evaluate("document.getElementById('background-note').hidden ? 0 : 1") == 1;
    }
    // Grabs the whole view and reads one pixel.
    QColor colourAt(QPoint at) { return view.grab().toImage().pixelColor(at); }
    // Whether the point shows the colour, waiting a little for the page to paint.
    bool shows(QPoint at, const QColor& colour) {
        // Gives the page up to 3000 ms for the colour to appear.
        return waitFor([&] { return near(colourAt(at), colour); }, 3000);
    }
};

class TileMapsTest : public ::testing::Test {
  protected:
    // The cache limit defaults to 100 MiB; a non-empty cycleTileUrl replaces the test server's
    // CyclOSM URL.
    void configure(std::uint64_t cacheBytes = std::uint64_t{100} << 20,
                   const std::string& cycleTileUrl = {}) {
        MapPageSettings settings;
        settings.tileUrl = server.url("osm");
        settings.topoTileUrl = server.url("opentopomap");
        settings.cycleTileUrl = cycleTileUrl.empty() ? server.url("cyclosm") : cycleTileUrl;
        settings.tileCacheFolder = cacheFolder().string();
        settings.tileCacheBytes = cacheBytes;
        // The returned source is kept to move its clock, open offline files and read the page
        // maps; chosen maps are stored in stored.
        tiles = &configureMapPages(settings, &stored);
    }
    fs::path cacheFolder() const { return dir.file("cache"); }
    // Paths relative to the cache folder, sorted so the comparison does not depend on the
    // directory's order.
    std::vector<std::string> cachedTiles() const {
        std::vector<std::string> found;
        for (const auto& item : fs::recursive_directory_iterator(cacheFolder())) {
            if (item.is_regular_file()) {
                found.push_back(item.path().lexically_relative(cacheFolder()).string());
            }
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    TempDir dir;
    TileServer server;
    form::MemorySettings stored;
    TileSource* tiles = nullptr;
};

TEST_F(TileMapsTest, TilesSeenOnceAreShownAgainWithoutTheServer) {
    configure();
    // The centre of a 640 × 480 view.
    const QPoint middle(320, 240);
    {
        MapView page(QSize(640, 480));
        page.load();
        // At zoom 6, longitude 8 and latitude 47 fall in tile x 33, y 22, where the cache file is
        // looked for below.
        page.show(47.0, 8.0, 6);
        EXPECT_TRUE(page.shows(middle, kRed)) << page.colourAt(middle).name().toStdString();
        EXPECT_TRUE(qt::saveScreenshot(page.view, "tile_cache_online"));
    }
    ASSERT_FALSE(server.requests.isEmpty());
    EXPECT_TRUE(fs::exists(cacheFolder() / "osm" / "6" / "33" / "22.tile"));
    {
        // Fresh tiles come from the disk without asking the server.
        QTest::qWait(500);
        // The wait before lets late requests of the first page land, so this count is stable.
        const qsizetype fetched = server.requests.size();
        MapView page(QSize(640, 480));
        page.load();
        page.show(47.0, 8.0, 6);
        EXPECT_TRUE(page.shows(middle, kRed)) << page.colourAt(middle).name().toStdString();
        // Tiles under an hour old are fresh, so the second page asks the server nothing.
        EXPECT_EQ(server.requests.size(), fetched) << server.requests.join(' ').toStdString();
    }
    server.stop();
    {
        MapView page(QSize(640, 480));
        page.load();
        page.show(47.0, 8.0, 6);
        EXPECT_TRUE(page.shows(middle, kRed)) << page.colourAt(middle).name().toStdString();
        // A corner too, so the whole view is drawn from disk.
        EXPECT_TRUE(page.shows(QPoint(40, 440), kRed));
        EXPECT_TRUE(qt::saveScreenshot(page.view, "tile_cache_offline"));
    }
    {
        // Eight days on they are stale; with the server gone they are still shown.
        const qint64 later = QDateTime::currentSecsSinceEpoch() + 8 * 86400;
        // The source's clock is moved on, leaving the tiles far older than their hour.
        tiles->now = [later] { return later; };
        MapView page(QSize(640, 480));
        page.load();
        page.show(47.0, 8.0, 6);
        EXPECT_TRUE(page.shows(middle, kRed)) << page.colourAt(middle).name().toStdString();
    }
    {
        // Without the kept tiles the same view has no background: what was
        // shown above came from the disk, not from the web engine's memory.
        fs::remove_all(cacheFolder());
        // With the folder removed and the server stopped, nothing can draw the red.
        configure();
        MapView page(QSize(640, 480));
        page.load();
        page.show(47.0, 8.0, 6);
        EXPECT_FALSE(near(page.colourAt(middle), kRed));
    }
}

TEST_F(TileMapsTest, TheSizeLimitEvictsTheTilesUsedLongestAgo) {
    // Room for four tiles with their headers.
    configure(4 * (static_cast<std::uint64_t>(pngOf(kRed).size()) + 64));
    MapView page(QSize(256, 256));
    page.load();
    const int column[] = {530, 531, 532, 533, 534};
    // Five tiles along row 350 at zoom 10 are shown one after another, each filling the 256 × 256
    // view alone; the limit holds four.
    for (const int x : column) {
        page.showTile(10, x, 350);
        ASSERT_TRUE(page.shows(QPoint(128, 128), kRed)) << x;
    }
    const std::vector<std::string> expected = {"osm/10/531/350.tile", "osm/10/532/350.tile",
                                               "osm/10/533/350.tile", "osm/10/534/350.tile"};
    // Tile 530, used longest ago, is the one evicted.
    EXPECT_EQ(cachedTiles(), expected);

    server.stop();
    MapView again(QSize(256, 256));
    again.load();
    // With the server stopped, 531 still comes from disk while 530 cannot be drawn.
    again.showTile(10, 531, 350);
    EXPECT_TRUE(again.shows(QPoint(128, 128), kRed));
    again.showTile(10, 530, 350);
    EXPECT_FALSE(near(again.colourAt(QPoint(128, 128)), kRed));
}

// The four tiles around the middle of the world at zoom 2, each of its own colour.
std::string makeColouredMbTiles(const TempDir& dir) {
    // Tuples are zoom, x, row from the south: red (1, 2) is north-west, green (2, 2) north-east,
    // blue (1, 1) south-west, yellow (2, 1) south-east, the four tiles meeting at 0, 0.
    const std::string path = dir.file("colours.mbtiles");
    // A file stores rows from the south: at zoom 2 the row from the north y is 3 - y.
    testing_support::writeMbTiles(
        path, {{"name", "Test colours"}, {"format", "png"}, {"minzoom", "2"}, {"maxzoom", "2"}},
        {{2, 1, 2, pngOf(kRed).toStdString()},
         {2, 2, 2, pngOf(kGreen).toStdString()},
         {2, 1, 1, pngOf(kBlue).toStdString()},
         {2, 2, 1, pngOf(kYellow).toStdString()}});
    return path;
}

TEST_F(TileMapsTest, AnOfflineMapFileShowsItsTilesAtTheirPlaceAndScaledBeyondItsZoom) {
    configure();
    // The server is stopped so only the file can give tiles.
    server.stop();
    MapView page(QSize(640, 480));
    page.load();
    // Choosing the file stores the base map and its path in settings, and the shown page switches
    // to it.
    ASSERT_EQ(tiles->useOfflineMap(makeColouredMbTiles(dir)), "");
    EXPECT_EQ(stored.read("BaseMap"), "offline");
    EXPECT_EQ(stored.read("OfflineMapFile"), dir.file("colours.mbtiles"));
    ASSERT_TRUE(waitFor([&page] {
        return page.evaluate("map.baseMaps.shown.options.baseMapId === 'offline' ? 1 : 0") == 1;
    }));
    // The centres of the four quarters of the 640 × 480 view, each inside one tile when the view
    // is centred on 0, 0.
    const QPoint northWest(160, 120), northEast(480, 120), southWest(160, 360), southEast(480, 360);
    // Zoom 2 is the file's own level; at zoom 3 its tiles are scaled up, so each quarter still
    // shows the same colour.
    for (const int zoom : {2, 3}) {
        page.show(0, 0, zoom);
        EXPECT_TRUE(page.shows(northWest, kRed)) << zoom;
        EXPECT_TRUE(page.shows(northEast, kGreen)) << zoom;
        EXPECT_TRUE(page.shows(southWest, kBlue)) << zoom;
        EXPECT_TRUE(page.shows(southEast, kYellow)) << zoom;
        if (zoom == 2) {
            EXPECT_TRUE(qt::saveScreenshot(page.view, "offline_map"));
        }
    }
    // Above the file's levels: nothing, and no message.
    page.show(0, 0, 1);
    // The file has no tile at zoom 1, so no pixel may show any of its colours.
    for (const QPoint& at : {northWest, northEast, southWest, southEast}) {
        const QColor shown = page.colourAt(at);
        for (const QColor& colour : {kRed, kGreen, kBlue, kYellow}) {
            EXPECT_FALSE(near(shown, colour)) << shown.name().toStdString();
        }
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // A page loaded later starts with the file.
    MapView later(QSize(640, 480));
    // A page created after the choice starts with the offline map as stored.
    later.load();
    later.show(0, 0, 2);
    EXPECT_TRUE(later.shows(northWest, kRed));
}

TEST_F(TileMapsTest, AMapChosenInTheLayersControlIsShownOnEveryPageAndRemembered) {
    configure();
    MapView page(QSize(640, 480));
    MapView other(QSize(640, 480));
    page.load();
    other.load();
    page.show(47.0, 8.0, 6);
    other.show(47.0, 8.0, 6);
    const QPoint open(200, 300);
    ASSERT_TRUE(page.shows(open, kRed));
    // The second base entry is OpenTopoMap, whose tiles come green.
    page.chooseMap(2, "OpenTopoMap");
    EXPECT_TRUE(page.shows(open, kGreen)) << page.colourAt(open).name().toStdString();
    // The choice is stored as "opentopomap".
    EXPECT_TRUE(waitFor([this] { return stored.read("BaseMap") == "opentopomap"; }));
    // The other page follows without being touched.
    EXPECT_TRUE(other.shows(open, kGreen)) << other.colourAt(open).name().toStdString();
    EXPECT_TRUE(page.evaluate("document.querySelector('.leaflet-control-attribution')"
                              ".textContent.indexOf('OpenTopoMap') >= 0 ? 1 : 0") == 1);
    // Each map has its own folder in the cache.
    EXPECT_TRUE(fs::exists(cacheFolder() / "opentopomap"));
    MapView later(QSize(640, 480));
    later.load();
    later.show(47.0, 8.0, 6);
    EXPECT_TRUE(later.shows(open, kGreen));
}

// The note that the map has no background follows the map chosen: a map
// whose tiles cannot be fetched gets it, one whose tiles come loses it.
TEST_F(TileMapsTest, TheNoteOfNoBackgroundFollowsTheChosenMap) {
    // The CyclOSM URL points where no tiles can be fetched, so only that map lacks a background.
    configure(std::uint64_t{100} << 20, "http://127.0.0.1:9/cyclosm/{z}/{x}/{y}.png");
    MapView page(QSize(640, 480));
    page.load();
    page.show(47.0, 8.0, 6);
    const QPoint open(200, 300);
    ASSERT_TRUE(page.shows(open, kRed));
    EXPECT_FALSE(page.notesNoBackground());
    // Choosing it raises the note once its tiles fail.
    page.chooseMap(3, "CyclOSM");
    EXPECT_TRUE(waitFor([&page] { return page.notesNoBackground(); }));
    // Back on the first map, the note goes once the red tiles are shown.
    page.chooseMap(1, "OpenStreetMap");
    EXPECT_TRUE(page.shows(open, kRed));
    EXPECT_TRUE(waitFor([&page] { return !page.notesNoBackground(); }));
}

// The tools menu of the window, as the user opens it.
class OfflineMapMenuTest : public TileMapsTest, protected testing::FormHarness {
  protected:
    // The click does not return until the menu closes, so the item is chosen by a timer set before
    // it, running while the menu is open; the menu is closed before the action is triggered.
    static void chooseFromToolsMenu(MainWindow& window) {
        auto* button = qobject_cast<QToolButton*>(window.widgetFor("imgTool"));
        ASSERT_NE(button, nullptr);
        QTimer::singleShot(100, [] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // An assertion inside the lambda ends only the lambda.
            ASSERT_NE(menu, nullptr);
            for (QAction* action : menu->actions()) {
                // The item is found by its visible text.
                if (action->text() == "Offline map file...") {
                    menu->close();
                    action->trigger();
                    return;
                }
            }
            menu->close();
            ADD_FAILURE() << "the tools menu has no item for an offline map";
        });
        button->click();
    }
};

TEST_F(OfflineMapMenuTest, TheToolsMenuTakesAnMbTilesFileAndSaysWhyItRefusesAnother) {
    configure();
    MainWindow window{fm};
    // Hands the window the tile source that the menu item works on.
    window.offerOfflineMaps(*tiles);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // A file named .mbtiles but holding GPX text.
    const std::string foreign = dir.write("ride.mbtiles", "<?xml version=\"1.0\"?><gpx/>\n");
    // Queued for the open dialog double to hand out.
    dialogs.openNames.push_back(foreign);
    chooseFromToolsMenu(window);
    // Exactly one message, naming the refused file.
    ASSERT_EQ(dialogs.messages.size(), 1U);
    EXPECT_NE(dialogs.messages[0].text.find(foreign + " is not an MBTiles file"), std::string::npos)
        << dialogs.messages[0].text;
    // A refused file stores nothing and the pages keep osm.
    EXPECT_EQ(stored.read("BaseMap"), "");
    EXPECT_EQ(tiles->pageMaps()["chosen"].toString(), "osm");

    const std::string colours = makeColouredMbTiles(dir);
    // A valid file is then taken with no new message.
    dialogs.openNames.push_back(colours);
    chooseFromToolsMenu(window);
    EXPECT_EQ(dialogs.messages.size(), 1U);
    EXPECT_EQ(stored.read("OfflineMapFile"), colours);
    EXPECT_EQ(tiles->pageMaps()["chosen"].toString(), "offline");
}

}  // namespace
}  // namespace tramor::qt

// The map pages in the real web engine, offscreen.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebEngineView>
#include <memory>

#include "gui_support.h"
#include "qt/web_page_host.h"

namespace tramor::qt {
namespace {

using form::PageCallResult;

// A tile server on 127.0.0.1 that keeps the requests it got.
class TileServer {
  public:
    // The constructor listens on a free loopback port and stores every chunk a socket delivers in
    // requests, in arrival order. It answers each read with an empty 404 and closes the socket.
    // The page gets no tile, but the test can still read the request line and headers it sent.
    TileServer() {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            QTcpSocket* socket = server_.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
                requests << socket->readAll();
                socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
                socket->disconnectFromHost();
            });
        });
    }
    // The {z}/{x}/{y} placeholders are left for the page's tile layer to fill in. The port is the
    // one chosen by listen() in the constructor.
    std::string url() const {
        return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/{z}/{x}/{y}.png";
    }
    // This list is shared by every test in the suite through the single static server, so it only
    // grows during a run.
    QList<QByteArray> requests;

  private:
    QTcpServer server_;
};

// Each test gets a fresh QWebEngineView with one WebPageHost over it. The helpers load a map page,
// call its functions and read script values back as numbers.
class MapPageTest : public ::testing::Test {
  protected:
    // A function-local static creates the server on first use and keeps it for the whole suite.
    // Its port is therefore known when SetUpTestSuite configures the pages.
    static TileServer& tiles() {
        static TileServer server;
        return server;
    }
    // This runs once before any test, so every page loaded in the suite requests its tiles from
    // the local server.
    static void SetUpTestSuite() {
        MapPageSettings settings;
        settings.tileUrl = tiles().url();
        configureMapPages(settings);
    }

    // The flag callback is installed before loadHtml so a completion reported during loading is
    // not missed. It is removed afterwards because it refers to the local `complete`, which ends
    // with this call. A failed ASSERT returns only from load, not from the test.
    void load(const std::string& name) {
        bool complete = false;
        host->onDocumentComplete = [&complete] { complete = true; };
        host->loadHtml(mapPageText(name));
        ASSERT_TRUE(waitFor([&complete] { return complete; })) << name;
        host->onDocumentComplete = nullptr;
    }
    // A status other than Ok is recorded as a failure, but result.value is still returned, so the
    // caller's own check also runs.
    double call(const std::string& name, const std::vector<form::PageArgument>& arguments = {}) {
        const PageCallResult result = host->callFunction(name, arguments);
        EXPECT_EQ(result.status, PageCallResult::Status::Ok) << name;
        return result.value;
    }
    double evaluate(const std::string& expression) { return pageValue(*host, expression); }
    void saveScreenshot(const QString& name) { EXPECT_TRUE(qt::saveScreenshot(view, name)); }

    // view is declared before host, so it already exists when host's initializer takes a reference
    // to it.
    QWebEngineView view;
    WebPageHost* host = new WebPageHost(view);

    // At 640x480 the click at (320, 300) in the channel test lands inside the map. confirm records
    // each question and answers yes, so delete prompts go through without a dialog.
    void SetUp() override {
        view.resize(640, 480);
        view.show();
        host->confirm = [this](const QString& question) {
            questions << question;
            return true;
        };
    }
    QStringList questions;
};

// After the loop the last page loaded is CHSpoiV3, so the centre (lat 39.92) and zoom 6 belong to
// that page. trackV3 is then loaded again to check its own start view: lng 10.371 at zoom 4.
TEST_F(MapPageTest, EveryPageLoadsWithItsMapAndSearchBox) {
    for (const char* name :
         {"trackV3", "planV3", "poiV3", "CHStrackV3", "CHSplanV3", "CHSplancali", "CHSpoiV3"}) {
        load(name);
        EXPECT_EQ(evaluate("map !== null && document.getElementById('target').placeholder === "
                           "'Search Box' ? 1 : 0"),
                  1)
            << name;
    }
    EXPECT_NEAR(evaluate("map.getCenter().lat"), 39.92, 0.01);
    EXPECT_EQ(evaluate("map.getZoom()"), 6);
    load("trackV3");
    EXPECT_NEAR(evaluate("map.getCenter().lng"), 10.371, 0.01);
    EXPECT_EQ(evaluate("map.getZoom()"), 4);
}

// Tiles load asynchronously, hence the wait. Because {z} comes first in url(), "/4/" is the zoom
// segment of the request path.
TEST_F(MapPageTest, TilesAreFetchedWithTheProgramsUserAgentAndReferer) {
    load("trackV3");
    ASSERT_TRUE(waitFor([] { return !tiles().requests.isEmpty(); }));
    const QByteArray request = tiles().requests.first();
    EXPECT_TRUE(request.startsWith("GET /4/")) << request.constData();
    EXPECT_TRUE(request.contains("User-Agent: TramorCompanion/1.8")) << request.constData();
    EXPECT_TRUE(request.contains("Referer: https://tramor.invalid/")) << request.constData();
}

// Points queued with addPoints are drawn as one polyline by drawPoints. Five queued points give
// the first line five vertices, and the next two queued points form a second line in blue.
// removeTrackMap then empties drawnTracks.
TEST_F(MapPageTest, TracksAreDrawnAsOnePolylineEachAndRemoved) {
    load("trackV3");
    for (int i = 0; i < 5; ++i) {
        host->queueCall("addPoints", {47.0 + i * 0.01, 8.5});
    }
    call("drawPoints", {std::string("#ff0000")});
    host->queueCall("addPoints", {46.0, 7.0});
    host->queueCall("addPoints", {46.1, 7.1});
    call("drawPoints", {std::string("#0000ff")});
    EXPECT_EQ(evaluate("drawnTracks.length"), 2);
    EXPECT_EQ(evaluate("drawnTracks[0].getLatLngs().length"), 5);
    EXPECT_EQ(evaluate("drawnTracks[1].options.color === '#0000ff' ? 1 : 0"), 1);
    host->runScript("map.setCenter(new google.maps.LatLng(47.02,8.5));map.setZoom(13);");
    EXPECT_EQ(evaluate("map.getZoom()"), 13);
    saveScreenshot("page-track");
    call("removeTrackMap");
    EXPECT_EQ(evaluate("drawnTracks.length"), 0);
}

// The loop creates 51 markers but the count is expected to be 50, so the page keeps no more than
// 50. Index 2 holds 47.0 + 2 × 0.001 = 47.002, and index 50, which does not exist, reads as 0.
TEST_F(MapPageTest, PlanMarkersFollowTheContract) {
    load("planV3");
    std::vector<form::BodyEvent> events;
    host->onBodyEvent = [&events](form::BodyEvent event) { events.push_back(event); };
    std::string script = "var latlng ;";
    for (int i = 0; i < 51; ++i) {
        script += "latlng = new google.maps.LatLng(" + std::to_string(47.0 + i * 0.001) +
                  ",8.5);   createMarker1(latlng) ;";
    }
    host->runScript(script + "redrawPolyline();");
    EXPECT_EQ(call("getMarkersNumber"), 50);
    EXPECT_NEAR(call("getMarkersLat", {std::int16_t{2}}), 47.002, 1e-9);
    EXPECT_EQ(call("getMarkersLat", {std::int16_t{50}}), 0);

    // Marker 3 becomes current. Deleting marker 1, which lies before it, moves the current index
    // from 3 to 2 and moves the marker that was at 47.002 to index 1.
    call("highLightMaker", {std::int32_t{3}});
    EXPECT_EQ(call("getCurrentIndex"), 3);
    call("deleteMarkerIndex", {std::int32_t{1}});
    // The page clicked its body before the call came back.
    EXPECT_EQ(events, std::vector<form::BodyEvent>{form::BodyEvent::Click});
    EXPECT_EQ(questions, QStringList{"Sure To Delete This Marker?"});
    EXPECT_EQ(call("getMarkersNumber"), 49);
    // The deleted index 1 is reported with bit 0x8000 set, giving 32769. clearDelIndex resets it
    // to 0.
    EXPECT_EQ(call("getDelIndex"), 1 | 0x8000);
    EXPECT_EQ(call("getCurrentIndex"), 2);
    EXPECT_NEAR(call("getMarkersLat", {std::int16_t{1}}), 47.002, 1e-9);
    call("clearDelIndex");
    EXPECT_EQ(call("getDelIndex"), 0);
    saveScreenshot("page-plan");
    call("clearMarkers");
    EXPECT_EQ(call("getMarkersNumber"), 0);
}

// The test waits for the page's tramorHost before clicking, so that the click's events have a
// channel to reach onBodyEvent through.
TEST_F(MapPageTest, UserClicksReachTheProgramOverTheChannel) {
    load("planV3");
    std::vector<form::BodyEvent> events;
    host->onBodyEvent = [&events](form::BodyEvent event) { events.push_back(event); };
    ASSERT_TRUE(waitFor([this] { return evaluate("tramorHost !== null ? 1 : 0") == 1; }));
    QTest::mouseClick(view.focusProxy(), Qt::LeftButton, {}, QPoint(320, 300));
    ASSERT_TRUE(waitFor([&events] { return events.size() >= 3; }));
    EXPECT_EQ(events,
              (std::vector<form::BodyEvent>{form::BodyEvent::MouseDown, form::BodyEvent::MouseUp,
                                            form::BodyEvent::Click}));
    // The click on the map added a marker.
    EXPECT_EQ(call("getMarkersNumber"), 1);
}

// The icons dining, bus and police are names of page globals, and each marker is stored at
// markers[i].
TEST_F(MapPageTest, PoiScriptsDrawDeleteAndClearMarkers) {
    load("poiV3");
    std::string script = "var marker ; ";
    const char* icons[] = {"dining", "bus", "police"};
    for (int i = 0; i < 3; ++i) {
        script += "var marker = new google.maps.Marker({position: ( new google.maps.LatLng(" +
                  std::to_string(47.0 + i * 0.01) + ",8.5)), map: map, icon: " + icons[i] +
                  "});marker.setTitle(\"P" + std::to_string(i) + "\");marker.setMap(map);markers[" +
                  std::to_string(i) + "]=marker;";
    }
    host->runScript(script);
    host->runScript(
        " var marker ; map.setCenter(new google.maps.LatLng(47.01,8.5));"
        "map.setZoom(14);markers[1].setTitle(\"Chosen\");");
    EXPECT_EQ(evaluate("markers.length"), 3);
    EXPECT_EQ(evaluate("markers[1].getTitle() === 'Chosen' ? 1 : 0"), 1);
    saveScreenshot("page-poi");
    // Marker 0 is removed by shifting every later element down and truncating the array, so P2
    // moves to index 1.
    host->runScript(
        "var marker ;marker = markers[0];marker.setMap(null);for(var i = 0 ; "
        "i<markers.length-1; i++)\t{markers[i] = markers[i+1];}"
        "markers[markers.length-1]=null;markers.length = markers.length-1;");
    EXPECT_EQ(evaluate("markers.length"), 2);
    EXPECT_EQ(evaluate("markers[1].getTitle() === 'P2' ? 1 : 0"), 1);
    // initialize_makers empties markers, while the icon global ranger_station stays an object.
    call("initialize_makers");
    EXPECT_EQ(evaluate("markers.length"), 0);
    EXPECT_EQ(evaluate("typeof ranger_station === 'object' ? 1 : 0"), 1);
}

// No page has been loaded in this fixture, so there is no script to call.
TEST_F(MapPageTest, BeforeAPageIsLoadedThereIsNoScriptToCall) {
    EXPECT_EQ(host->callFunction("getMarkersNumber", {}).status, PageCallResult::Status::NoScript);
}

// An unknown name gives NotFound, and a function that throws gives Failed.
TEST_F(MapPageTest, MissingAndFailingFunctionsYieldNothing) {
    load("trackV3");
    EXPECT_EQ(host->callFunction("noSuchFunction", {}).status, PageCallResult::Status::NotFound);
    host->runScript("function tramorFails() { throw new Error('no'); }");
    EXPECT_EQ(host->callFunction("tramorFails", {}).status, PageCallResult::Status::Failed);
}

// A calibration service on 127.0.0.1 that answers, stays silent, or is not there.
class CalibrationServer {
  public:
    // With an empty answer the server reads the request but never replies, leaving the page to
    // time out. Otherwise it sends 200 with Access-Control-Allow-Origin: * so the page, which
    // comes from another origin, may read the reply.
    explicit CalibrationServer(QByteArray answer) : answer_(std::move(answer)) {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            QTcpSocket* socket = server_.nextPendingConnection();
            // Every disconnect is counted, including the one after an answer is sent.
            QObject::connect(socket, &QTcpSocket::disconnected, [this] { ++closedConnections_; });
            QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
                socket->readAll();
                if (answer_.isEmpty()) {
                    return;
                }
                socket->write(
                    "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                    "Access-Control-Allow-Origin: *\r\nContent-Length: " +
                    QByteArray::number(answer_.size()) + "\r\n\r\n" + answer_);
                socket->disconnectFromHost();
            });
        });
    }
    // The URL has no path; the page appends its own.
    std::string url() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()); }
    // Connections that were closed, as the page closes one when it gives up waiting.
    int closedConnections() const { return closedConnections_; }

  private:
    QByteArray answer_;
    QTcpServer server_;
    int closedConnections_ = 0;
};

// The service answers Lat 40.0 and Lng 116.5 for the point (39.9, 116.4), giving offsets of 40.0 −
// 39.9 = 0.1 and 116.5 − 116.4 = 0.1. 4294967295.0 is what the page reports while the answer is
// pending.
TEST_F(MapPageTest, CalibrationTakesTheServiceAnswerAsOffsets) {
    load("CHStrackV3");
    CalibrationServer server("{\"Lng\":116.5,\"Lat\":40.0}");
    host->runScript("CALIBRATION_URL = '" + server.url() + "';");
    host->runScript(
        "function(){ console.log('loaded ' + rq.status + rq.responseText); }; rq.open('POST', "
        "CALIBRATION_URL + '/transgps.aspx?lat=1&lng=2', true); rq.send(''); console.log('origin ' "
        "+ location.origin + ' ' + CALIBRATION_URL);");
    call("caliOffset", {39.9, 116.4});
    // Pending until the answer comes (how long that takes is the server's business).
    ASSERT_TRUE(waitFor([this] { return call("getOffsetLat") != 4294967295.0; }));
    EXPECT_NEAR(call("getOffsetLat"), 0.1, 1e-9);
    EXPECT_NEAR(call("getOffsetLng"), 0.1, 1e-9);
}

TEST_F(MapPageTest, TheCalibratingPlanPageGivesDeviceCoordinates) {
    load("CHSplancali");
    CalibrationServer server("{\"Lng\":116.5,\"Lat\":40.0}");
    host->runScript("CALIBRATION_URL = '" + server.url() + "';");
    host->runScript("map.fire('click', { latlng: L.latLng(39.9, 116.4) });");
    ASSERT_TRUE(waitFor([this] { return call("getMarkersNumber") == 1; }));
    EXPECT_NEAR(call("getMarkersLat", {std::int16_t{0}}), 39.8, 1e-9);
    EXPECT_NEAR(call("getMarkersLng", {std::int16_t{0}}), 116.3, 1e-9);
}

// With a 200 ms time-out the page closes its one connection to the silent server, and the offset
// stays at the pending value.
TEST_F(MapPageTest, ASilentServiceStaysPendingAndAMissingOneFails) {
    load("CHStrackV3");
    CalibrationServer silent("");
    host->runScript("CALIBRATION_URL = '" + silent.url() + "';");
    // The page gives up after its time-out, here a short one.
    host->runScript("CALIBRATION_TIMEOUT_MS = 200;");
    call("caliOffset", {39.9, 116.4});
    ASSERT_TRUE(waitFor([&silent] { return silent.closedConnections() == 1; }));
    EXPECT_EQ(call("getOffsetLat"), 4294967295.0);

    // A port that was listened on and then closed has nothing behind it, so the request fails. The
    // page then reports 4278190080.0.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const auto port = closed.serverPort();
    closed.close();
    host->runScript("CALIBRATION_URL = 'http://127.0.0.1:" + std::to_string(port) + "';");
    call("caliOffset", {39.9, 116.4});
    ASSERT_TRUE(waitFor([this] { return call("getOffsetLat") == 4278190080.0; }));
}

}  // namespace
}  // namespace tramor::qt

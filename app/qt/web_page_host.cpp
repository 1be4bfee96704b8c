/*
 * Hosts the map pages in a Qt WebEngine view behind the form::PageHost interface. Pages load from
 * HTML text with qrc:/pages/ as their base, and calls made with queueCall are sent ahead of any
 * later script so the order is kept. callFunction wraps each call in a script that reports whether
 * the function exists, whether it threw, its numeric value and the body events it raised, then
 * waits for that answer in a nested event loop through evaluate. Body events reaching bodyEvent
 * over the web channel wait in pendingEvents_ and are handed on from a timer only when no Busy
 * guard is alive. The free functions set up the shared default profile: the tile scheme, the
 * tramorSettings global and its refresh when the maps change.
 */
#include "qt/web_page_host.h"

#include <unistd.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QTimer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include <charconv>
#include <memory>

#include "qt/bindings.h"
#include "qt/tile_source.h"

namespace tramor::qt {

namespace {

// A page that does not answer a call within this time has failed it.
constexpr int kCallTimeoutMs = 15000;

// Turns one argument into JavaScript source. Strings become quoted literals, doubles become the
// shortest text that reads back as the same value, and any other alternative goes through
// QString::number.
QString scriptArgument(const form::PageArgument& argument) {
    return std::visit(
        [](const auto& value) -> QString {
            using Value = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, std::string>) {
                // A JSON string is a JavaScript string literal.
                const QJsonDocument wrapped(QJsonArray{QString::fromStdString(value)});
                const QByteArray text = wrapped.toJson(QJsonDocument::Compact);
                // mid(1, size - 2) keeps everything between the leading '[' and the trailing ']'.
                return QString::fromUtf8(text.mid(1, text.size() - 2));
            } else if constexpr (std::is_same_v<Value, double>) {
                char digits[32];
                // std::to_chars with no format writes the shortest round-trip text and ignores the
                // locale, so 2.5 gives "2.5" even where the decimal separator is a comma.
                const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
                static_cast<void>(error);
                return QString::fromLatin1(digits, static_cast<int>(end - digits));
            } else {
                return QString::number(value);
            }
        },
        argument);
}

// Builds "name(args);" with each argument formatted by scriptArgument and the name used as it
// stands. For example, "f" with 2.5 and "x" gives f(2.5,"x");.
QString callText(const std::string& name, const std::vector<form::PageArgument>& arguments) {
    QStringList texts;
    for (const form::PageArgument& argument : arguments) {
        texts << scriptArgument(argument);
    }
    return QString::fromStdString(name) + "(" + texts.join(",") + ");";
}

// The custom URL scheme of the tiles. prepareWebEngine registers it, configureMapPages installs
// the handler for it, and tileSource looks the handler up by it.
constexpr char kTileScheme[] = "tramortile";
// The name the settings script is stored under, so a later injection can find and replace it.
constexpr char kSettingsScript[] = "tramorSettings";

// The tile source installed for the map pages; null before they are configured.
TileSource* tileSource() {
    // urlSchemeHandler returns a const pointer, hence the const_cast. qobject_cast gives null when
    // no handler is installed or when it is not a TileSource.
    const QWebEngineUrlSchemeHandler* handler =
        QWebEngineProfile::defaultProfile()->urlSchemeHandler(kTileScheme);
    return qobject_cast<TileSource*>(const_cast<QWebEngineUrlSchemeHandler*>(handler));
}

// The settings as the page global tramorSettings, set before any page script runs.
void injectPageSettings(QWebEngineProfile& profile, const MapPageSettings& settings,
                        const TileSource& tiles) {
    // The global starts from the maps' JSON and adds the two service URLs.
    QJsonObject values = tiles.pageMaps();
    values["geocoderUrl"] = QString::fromStdString(settings.geocoderUrl);
    values["calibrationUrl"] = QString::fromStdString(settings.calibrationUrl);
    // Earlier settings scripts are removed first, so each reconfiguration or map change leaves
    // exactly one definition of tramorSettings.
    for (const QWebEngineScript& old : profile.scripts()->find(kSettingsScript)) {
        profile.scripts()->remove(old);
    }
    QWebEngineScript script;
    script.setName(kSettingsScript);
    // DocumentCreation runs the script before any page script. MainWorld puts the global where the
    // page's own scripts can see it.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setSourceCode("window.tramorSettings = " +
                         QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact)) +
                         ";");
    profile.scripts()->insert(script);
}

}  // namespace

// Sends the page's JavaScript confirm() questions to the host's askConfirmation, so the answer
// comes from the host's confirm function.
class WebPageHost::Page : public QWebEnginePage {
  public:
    Page(WebPageHost& host, QObject* parent) : QWebEnginePage(parent), host_(host) {}

  protected:
    bool javaScriptConfirm(const QUrl&, const QString& question) override {
        return host_.askConfirmation(question);
    }

  private:
    WebPageHost& host_;
};

// Holds back the body events while it lives; the last one to end hands them on.
class WebPageHost::Busy {
  public:
    // Busy guards can nest. busy_ counts the live ones, and body events wait while it is above
    // zero.
    explicit Busy(WebPageHost& host) : host_(host) { ++host_.busy_; }
    ~Busy() {
        // Only the outermost guard's end schedules a delivery, and only when events are waiting.
        if (--host_.busy_ == 0 && !host_.pendingEvents_.isEmpty()) {
            host_.deliverLater();
        }
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

  private:
    WebPageHost& host_;
};

// The host is a child of the view, and the page and its channel are children of the view and the
// page. All three go when the view does.
WebPageHost::WebPageHost(QWebEngineView& view) : QObject(&view), view_(view) {
    auto* page = new Page(*this, &view);
    auto* channel = new QWebChannel(page);
    // Registered as "host", so page scripts reach bodyEvent over the channel.
    channel->registerObject("host", this);
    page->setWebChannel(channel);
    view_.setPage(page);
    // The pages come from the resources and reach the search and calibration services.
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    // The default asks with a Yes/No box titled like the window. Any answer other than Yes counts
    // as no.
    confirm = [this](const QString& question) {
        const ArrowWhileAsking asking;
        return QMessageBox::question(&view_, view_.window()->windowTitle(), question) ==
               QMessageBox::Yes;
    };
    // Every page shows the map chosen on any of them or from the menu.
    if (TileSource* tiles = tileSource()) {
        // On a map change, the shown page is told through showBaseMaps. Pages that do not define
        // it ignore the change.
        connect(tiles, &TileSource::mapsChanged, this, [this, tiles] {
            const QByteArray maps = QJsonDocument(tiles->pageMaps()).toJson(QJsonDocument::Compact);
            view_.page()->runJavaScript("if (window.showBaseMaps) { showBaseMaps(" +
                                        QString::fromUtf8(maps) + "); }");
        });
    }
    // loaded_ records whether the last load succeeded. callFunction refuses to run until it is
    // true.
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        loaded_ = ok;
        if (ok && onDocumentComplete) {
            onDocumentComplete();
        }
    });
}

// Calls queued and events raised for the previous page are dropped. The new page counts as
// unloaded until loadFinished reports it.
void WebPageHost::loadHtml(const std::string& html) {
    queued_.clear();
    pendingEvents_.clear();
    loaded_ = false;
    view_.page()->setHtml(QString::fromStdString(html), QUrl("qrc:/pages/"));
}

// All queued calls go as one script, in the order they were queued.
void WebPageHost::sendQueued() {
    if (!queued_.isEmpty()) {
        view_.page()->runJavaScript(queued_);
        queued_.clear();
    }
}

// Queued calls go first, so they run before this script.
void WebPageHost::runScript(const std::string& script) {
    sendQueued();
    view_.page()->runJavaScript(QString::fromStdString(script));
}

// The call only waits here until the next runScript or callFunction sends it.
void WebPageHost::queueCall(const std::string& name,
                            const std::vector<form::PageArgument>& arguments) {
    queued_ += callText(name, arguments);
}

// The answer sits in a shared object that the callback also holds, because the callback may still
// fire after a time-out has ended this call. The Busy guard holds back body events while the
// nested loop runs.
QVariant WebPageHost::evaluate(const QString& script) {
    struct Answer {
        QVariant value;
        bool done = false;
        QEventLoop loop;
    };
    const Busy busy(*this);
    auto answer = std::make_shared<Answer>();
    view_.page()->runJavaScript(script, [answer](const QVariant& value) {
        answer->value = value;
        answer->done = true;
        answer->loop.quit();
    });
    // The loop only runs when the callback has not answered already.
    if (!answer->done) {
        // The timer belongs to the loop and quits it after kCallTimeoutMs, which is 15 seconds.
        QTimer::singleShot(kCallTimeoutMs, &answer->loop, &QEventLoop::quit);
        answer->loop.exec();
    }
    // An invalid QVariant means the page gave no answer in time.
    return answer->done ? answer->value : QVariant();
}

form::PageCallResult WebPageHost::callFunction(const std::string& name,
                                               const std::vector<form::PageArgument>& arguments) {
    // Before a successful load, the call is not attempted and the result is NoScript with value 0.
    if (!loaded_) {
        return {form::PageCallResult::Status::NoScript, 0};
    }
    sendQueued();
    // The function name becomes a string literal, so it is looked up as window["name"].
    const QString function = scriptArgument(name);
    // The wrapper sets tramorInCall, starts tramorEvents empty and returns that array with the
    // answer. chopped(1) drops the call's trailing ';' so it can serve as an expression.
    // Number(value) || 0 turns a result that is not a number into 0.
    const QString script =
        "(function () {"
        "  var f = window[" +
        function +
        "];"
        "  if (typeof f !== 'function') { return { found: false }; }"
        "  tramorInCall = true; tramorEvents = [];"
        "  try {"
        "    var value = " +
        callText(name, arguments).chopped(1) +
        ";"
        "    return { found: true, ok: true, value: Number(value) || 0, events: tramorEvents };"
        "  } catch (error) {"
        "    return { found: true, ok: false, events: tramorEvents };"
        "  } finally { tramorInCall = false; }"
        "})()";
    // After a time-out the map is empty, so "found" reads false and the call reports NotFound.
    const QVariantMap answer = evaluate(script).toMap();
    // Events raised during the call are handed on in order before the status is judged, including
    // for a call that threw.
    for (const QVariant& kind : answer.value("events").toList()) {
        deliver(kind.toString());
    }
    if (!answer.value("found").toBool()) {
        return {form::PageCallResult::Status::NotFound, 0};
    }
    if (!answer.value("ok").toBool()) {
        return {form::PageCallResult::Status::Failed, 0};
    }
    return {form::PageCallResult::Status::Ok, answer.value("value").toDouble()};
}

bool WebPageHost::askConfirmation(const QString& question) {
    // While the question is open, the guard makes body events wait. Without a confirm function the
    // answer is false.
    const Busy busy(*this);
    return confirm ? confirm(question) : false;
}

void WebPageHost::bodyEvent(const QString& kind) {
    // The event is never handled here. It waits for deliverPending, which the timer starts.
    pendingEvents_ << kind;
    deliverLater();
}

void WebPageHost::deliverLater() {
    // The channel calls in from inside the web engine's own work, where a page
    // call could not wait for its answer: the events are handled just after,
    // from a timer. Not from a posted event (a zero time-out): the web engine's
    // own work comes as posted events too, and a call waiting inside one does
    // not get its answer until it gives up.
    QTimer::singleShot(1, this, &WebPageHost::deliverPending);
}

// While any guard lives this returns at once, and the outermost guard's end schedules the delivery
// again.
void WebPageHost::deliverPending() {
    if (busy_ != 0) {
        return;
    }
    // The guard keeps events that the handlers cause from being delivered by another timer. The
    // loop below takes those too, until none are left.
    const Busy busy(*this);
    while (!pendingEvents_.isEmpty()) {
        const QString kind = pendingEvents_.takeFirst();
        guarded(&view_, [this, &kind] { deliver(kind); });
    }
}

// Without a handler, events are dropped. Kinds other than the three listed are ignored.
void WebPageHost::deliver(const QString& kind) {
    if (!onBodyEvent) {
        return;
    }
    if (kind == "mousedown") {
        onBodyEvent(form::BodyEvent::MouseDown);
    } else if (kind == "mouseup") {
        onBodyEvent(form::BodyEvent::MouseUp);
    } else if (kind == "click") {
        onBodyEvent(form::BodyEvent::Click);
    }
}

// The handler is removed from the profile before it is deleted, so the profile never holds a
// deleted handler. The new source is owned by the profile.
TileSource& configureMapPages(const MapPageSettings& settings, form::Settings* store) {
    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    profile->setHttpUserAgent(QString::fromStdString(settings.userAgent));
    if (TileSource* old = tileSource()) {
        profile->removeUrlSchemeHandler(old);
        delete old;
    }
    auto* tiles = new TileSource(settings, store, profile);
    profile->installUrlSchemeHandler(kTileScheme, tiles);
    profile->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    injectPageSettings(*profile, settings, *tiles);
    // Pages loaded later start with the maps as they are now.
    QObject::connect(tiles, &TileSource::mapsChanged, tiles, [profile, settings, tiles] {
        injectPageSettings(*profile, settings, *tiles);
    });
    return *tiles;
}

// Must run before the application object exists, because the scheme has to be registered before
// the web engine starts.
void prepareWebEngine() {
    // geteuid() == 0 means the program runs as root.
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QWebEngineUrlScheme scheme(kTileScheme);
    // Path syntax and the Secure and CorsEnabled flags let the pages fetch tiles from the scheme
    // as from a secure origin, across origins.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

std::string mapPageText(const std::string& name) {
    // The name maps to :/pages/<name>.html, and a resource that cannot be opened gives an empty
    // string.
    QFile file(":/pages/" + QString::fromStdString(name) + ".html");
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll().toStdString();
}

}  // namespace tramor::qt

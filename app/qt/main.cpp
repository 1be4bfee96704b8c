// tramorap: the windowed program.
#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "device_dir.h"
#include "files/track_formats.h"
#include "main_form.h"
#include "platform/curl_reachability.h"
#include "platform/dynamic_modules.h"
#include "platform/exiv2_photos.h"
#include "platform/freetype_glyphs.h"
#include "platform/ini_settings.h"
#include "platform/memory_reuse.h"
#include "platform/system_locale.h"
#include "platform/system_serial_ports.h"
#include "platform/system_volumes.h"
#include "platform/termios_port.h"
#include "qt/event_pump.h"
#include "qt/library_page.h"
#include "qt/main_window.h"
#include "qt/painting_clock.h"
#include "qt/photos_page.h"
#include "qt/qt_dialogs.h"
#include "qt/single_instance.h"
#include "qt/tile_source.h"
#include "qt/web_page_host.h"
#include "settings_file.h"
#include "time_zone.h"

namespace {

// This one value names both the single-instance lock and the socket that a second start hands its
// files to, so the two always agree.
constexpr const char* kInstanceName = "Tramor App Ver1.8";

// The size limit of the tile cache in megabytes, when the setting gives one.
std::optional<std::uint64_t> tileCacheMegabytes(const std::string& text) {
    std::uint64_t megabytes = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), megabytes);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        if (!text.empty()) {
            std::fprintf(stderr, "tramorap: TileCacheMB=%s is no number of megabytes.\n",
                         text.c_str());
        }
        return std::nullopt;
    }
    return megabytes;
}

}  // namespace

int main(int argc, char** argv) {
    tramor::platform::keepFreedMemoryForReuse();
    const QString socket =
        QString::fromStdString(tramor::platform::singleInstanceSocket(kInstanceName));
    // Stops with exit code 1 when the platform reports a problem with its runtime folder, before
    // any lock is taken or any window is made.
    if (const std::string problem = tramor::platform::runtimeFolderProblem(); !problem.empty()) {
        std::fprintf(stderr, "tramorap: %s.\n", problem.c_str());
        return 1;
    }
    // A second start brings the running window to the front and ends.
    if (!tramor::platform::acquireSingleInstance(kInstanceName)) {
        // A QCoreApplication is enough here, because this copy only reads its arguments and talks
        // over the socket; it shows no window.
        QCoreApplication handOver(argc, argv);
        QStringList files;
        // mid(1) skips the program's own name. Arguments starting with '-' are options and are
        // dropped. Paths are made absolute because the running copy may have a different working
        // directory.
        for (const QString& file : handOver.arguments().mid(1)) {
            if (!file.startsWith('-')) {
                files << QFileInfo(file).absoluteFilePath();
            }
        }
        // Exits with 0 once the running copy has taken the files, and with 1 when it cannot be
        // reached.
        if (tramor::qt::RunningInstance::handOver(socket, files)) {
            return 0;
        }
        std::fprintf(stderr, "tramorap: another copy is running but does not answer.\n");
        return 1;
    }
    tramor::qt::prepareWebEngine();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tramor App Ver1.8");
    QApplication::setApplicationVersion("1.8.4");
    // Qt's own texts (standard buttons, file and colour dialogs) in the system's language.
    QTranslator qtTexts;
    // load returns false when no Qt translation exists for the system locale; Qt's texts then stay
    // untranslated. The translator lives in main's scope, so it stays installed for the whole run.
    if (qtTexts.load(QLocale::system(), "qtbase", "_",
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTexts);
    }

    QCommandLineParser parser;
    parser.setApplicationDescription("Desktop companion of the Tramor GPS logger.");
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption trackImage(
        "track-image", "Decode a saved track region image (0x80000 bytes) at start.", "file");
    const QCommandLineOption loggerDump("logger-dump",
                                        "Decode a saved serial logger dump at start.", "file");
    parser.addOption(trackImage);
    parser.addOption(loggerDump);
    parser.addPositionalArgument(
        "files",
        QString::fromStdString("Files to open: tracks (" +
                               tramor::files::trackFormatsListed(tramor::files::Formats::Read) +
                               "), plans (.rte) and POIs (.wpt)."),
        "[files...]");
    // QCommandLineParser::process prints help or the version and exits for those options. It also
    // exits with an error on an unknown option.
    parser.process(app);

    tramor::qt::QtDialogs dialogs;
    tramor::qt::PaintingClock clock;
    tramor::qt::EventPump pump;
    std::unique_ptr<tramor::platform::FreeTypeGlyphRenderer> glyphs;
    // The glyph renderer's constructor can throw; its message is printed and the program ends with
    // 1.
    try {
        glyphs = std::make_unique<tramor::platform::FreeTypeGlyphRenderer>();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tramorap: %s\n", error.what());
        return 1;
    }
    tramor::platform::DynamicModules modules;
    // Volumes and serial ports are both looked up under the same device directory.
    tramor::platform::SystemVolumes volumes(tramor::common::deviceDirectory());
    tramor::platform::TermiosPort port;
    tramor::platform::SystemSerialPorts serialPorts(tramor::common::deviceDirectory());
    tramor::platform::IniSettings settings(tramor::common::settingsPath());
    tramor::platform::CurlReachability internet;
    // The form keeps references to these services. They are declared before it, so they are
    // destroyed after it and outlive every use the form makes of them.
    tramor::TfmMain form(
        {dialogs, clock, pump, *glyphs, modules, volumes, port, serialPorts, &settings, &internet});
    form.process.startDirectory = tramor::platform::programDirectory();
    // The icon from the images folder beside the program, else the built-in one.
    QIcon icon(QString::fromStdString(form.process.startDirectory + "/images/iconLogo.ico"));
    // availableSizes is empty when the icon file is missing or unreadable, which selects the
    // built-in SVG resource.
    QApplication::setWindowIcon(icon.availableSizes().isEmpty() ? QIcon(":/icons/iconLogo.svg")
                                                                : icon);
    form.pageResource = tramor::qt::mapPageText;
    // The network addresses are settings; an empty or missing value keeps the default.
    const auto setting = [&settings](const char* name, std::string& value) {
        const std::string stored = settings.read(name);
        if (!stored.empty()) {
            value = stored;
        }
    };
    tramor::qt::MapPageSettings pages;
    setting("TileUrl", pages.tileUrl);
    setting("TileAttribution", pages.tileAttribution);
    setting("GeocoderUrl", pages.geocoderUrl);
    setting("CalibrationUrl", pages.calibrationUrl);
    setting("TileReferer", pages.referer);
    setting("TopoTileUrl", pages.topoTileUrl);
    setting("CycleTileUrl", pages.cycleTileUrl);
    setting("BaseMap", pages.baseMap);
    setting("OfflineMapFile", pages.offlineMapFile);
    setting("TileCacheFolder", pages.tileCacheFolder);
    // For example, TileCacheMB=256 gives 256 × 1024 × 1024 = 268435456 bytes. An unset or invalid
    // value leaves the page settings' own default.
    if (const auto megabytes = tileCacheMegabytes(settings.read("TileCacheMB"))) {
        pages.tileCacheBytes = *megabytes * 1024 * 1024;
    }
    setting("InternetCheckUrl", form.endpoints.international);
    setting("MainlandCheckUrl", form.endpoints.mainland);
    setting("CalibrationCheckUrl", form.endpoints.calibration);
    // Called only after every map setting above is read, so the pages start with the final values.
    // The tile source it returns is then offered to the window for offline maps.
    tramor::qt::TileSource& tiles = tramor::qt::configureMapPages(pages, &settings);
    tramor::platform::Exiv2Photos photos;
    tramor::qt::MainWindow window(form);
    window.offerOfflineMaps(tiles);
    // The two extra pages are appended after the form's own sheets.
    window.addPage(new tramor::qt::LibraryPage(form), "Library");
    window.addPage(new tramor::qt::PhotosPage(form, photos, tramor::common::systemTimeZoneHours()),
                   "Photos");
    clock.setWorkShown([&form] { return form.pbarLoading.visible(); });
    // The dialogs get their owner only once the window exists.
    dialogs.setOwner(&window);
    dialogs.setRecentFiles(&window.recentFiles());
    // FormCreate runs after the window and its pages are built. If it asks to end the program,
    // main returns 0 before the window is shown.
    form.FormCreate({tramor::common::systemTimeZoneHours(),
                     tramor::platform::systemDecimalSeparator(),
                     tramor::platform::systemLanguageIsSimplifiedChinese()});
    if (form.terminateRequested) {
        return 0;
    }

    // When both options are given, the track image wins and the logger dump is ignored. A file
    // that cannot be read ends the program with exit code 2.
    if (parser.isSet(trackImage)) {
        if (!form.readIntoDeviceBuffer(parser.value(trackImage).toStdString())) {
            return 2;
        }
        form.decodeTrackImage();
    } else if (parser.isSet(loggerDump)) {
        if (!form.readIntoDeviceBuffer(parser.value(loggerDump).toStdString())) {
            return 2;
        }
        form.decodeLoggerDump();
    }

    // Files handed over by later starts reach this copy here. The window is always raised, but the
    // files are opened only while timerCheck is enabled; otherwise they are dropped.
    tramor::qt::RunningInstance running(socket);
    QObject::connect(&running, &tramor::qt::RunningInstance::requested, &window,
                     [&window, &form](const QStringList& files) {
                         window.showNormal();
                         window.raise();
                         window.activateWindow();
                         if (form.timerCheck.enabled()) {
                             window.openFiles(files);
                         }
                     });
    // The positional files are held back until the form reports that start-up is finished.
    window.openOnceStarted(parser.positionalArguments());
    window.show();
    // Start-up goes on in the first tick of timerShowLogo; Cancel there ends the program.
    QObject::connect(&app, &QApplication::aboutToQuit, [&form] { form.FormClose(); });
    return QApplication::exec();
}

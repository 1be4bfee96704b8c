#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include "qt/web_page_host.h"

// In the sanitizer build: the web engine deletes some of its own objects with
// another size than it allocated them, and Qt keeps memory to the end. Neither
// is ours; the core's own tests keep leak detection.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0:new_delete_type_mismatch=0";
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Map tiles the user's own runs cached would stand in for the tests' tile servers.
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    tramor::qt::prepareWebEngine();
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// tramor-images: writes the pictures of the images folder from the built-in
// ones, so an installed program has files that a distributor may replace.
#include <QDir>
#include <QGuiApplication>
#include <cstdio>

#include "qt/built_in_pictures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tramor-images FOLDER\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(".") ||
        !tramor::qt::builtInSplash(800, 491).save(folder.filePath("logostart.bmp"), "BMP") ||
        !tramor::qt::builtInIcon(64).save(folder.filePath("iconLogo.ico"), "ICO")) {
        std::fprintf(stderr, "tramor-images: cannot write the pictures into %s\n", argv[1]);
        return 1;
    }
    return 0;
}

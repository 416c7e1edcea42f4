// Draws the splash picture into the program folder, so that the first start need not. Run by
// the build on the offscreen platform.

#include "core/ui/TFLogo.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tavoli_mksplash <program folder>\n");
        return 2;
    }
    const QDir folder(QFile::decodeName(argv[1]));
    const QString target = folder.filePath(QFileInfo(TFLogo::shippedFile(1.0)).fileName());
    // Pictures drawn with other fonts or another Qt would never be read again.
    for (const QString &old : folder.entryList({QStringLiteral("splash-*.pixels")}, QDir::Files)) {
        if (folder.filePath(old) != target)
            QFile::remove(folder.filePath(old));
    }
    if (!TFLogo::savePicture(target, 1.0)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(target));
        return 1;
    }
    return 0;
}

/*
 * Builds the Qt application in a fixed order, the warm-up first and the style last, then lets a
 * MainBlock read the arguments; the event loop runs only if it starts.
 */
#include "MainBlock.h"
#include "core/ui/LazyIcon.h"
#include "core/ui/QtChineseTexts.h"
#include "core/ui/StartupWarmup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    StartupWarmup::start();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("TVTech"));
    QApplication::setApplicationName(QStringLiteral("TVCRM"));
    QtChineseTexts::install();
    QApplication::setStyle(new LazyIconStyle(QApplication::style()));

    MainBlock block(QApplication::arguments());
    if (!block.start())
        return block.exitCode();
    return app.exec();
}

#include "core/ui/MainBlock.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("TVTech"));
    QApplication::setApplicationName(QStringLiteral("TVCRM"));

    // Qt's own buttons and dialogs (是/否, the file dialog) speak Chinese like the rest.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    MainBlock block(QApplication::arguments());
    if (!block.start())
        return block.exitCode();
    return app.exec();
}

#include "core/ui/MainBlock.h"
#include "core/ui/QtChineseTexts.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("TVTech"));
    QApplication::setApplicationName(QStringLiteral("TVCRM"));
    QtChineseTexts::install();

    MainBlock block(QApplication::arguments());
    if (!block.start())
        return block.exitCode();
    return app.exec();
}

#include "core/ui/ShowHook.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavoli客户管理系统"));
    QApplication::setOrganizationName(QStringLiteral("TVTech"));
    ShowHook::install();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tavoli客户关系管理系统单机版3.4.3"));
    window.setCentralWidget(new QLabel(QStringLiteral("Tavoli客户管理系统"), &window));
    window.resize(800, 600);
    window.show();
    return app.exec();
}

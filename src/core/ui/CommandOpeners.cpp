#include "CommandOpeners.h"

#include "TFChangePass.h"
#include "TFEditComapny.h"
#include "TFManUserRight.h"
#include "TFStatWin.h"
#include "TFabout.h"
#include "common/Clock.h"
#include "customers/ui/TFCnCal.h"
#include "trade/ui/TFManGoodsLib.h"

#include <QApplication>
#include <QHash>

namespace CommandOpeners {

namespace {

QHash<QString, Opener> &openers()
{
    static QHash<QString, Opener> table;
    return table;
}

} // namespace

void set(const QString &name, Opener opener)
{
    openers().insert(name, std::move(opener));
}

void remove(const QString &name)
{
    openers().remove(name);
}

bool has(const QString &name)
{
    return bool(openers().value(name));
}

Opener get(const QString &name)
{
    return openers().value(name);
}

void registerBuiltWindows()
{
    static bool done = false;
    if (done)
        return;
    done = true;

    set(QStringLiteral("N_UserRight"), [](QWidget *main) { (new TFManUserRight(main))->open(); });
    set(QStringLiteral("N_changePass"), [](QWidget *main) { (new TFChangePass(main))->open(); });
    set(QStringLiteral("N_companyName"), [](QWidget *) {
        TFEditComapny editor;
        editor.exec();
    });
    set(QStringLiteral("N_about"), [](QWidget *) {
        TFabout about;
        about.exec();
    });
    set(QStringLiteral("lvTools/万年历"), [](QWidget *) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        auto *calendar = new TFCnCal(nullptr);
        calendar->setAttribute(Qt::WA_DeleteOnClose);
        QApplication::restoreOverrideCursor();
        calendar->show();
        calendar->setDate(Clock::today());
    });
    set(QStringLiteral("LvJxc/商品信息"), [](QWidget *main) {
        TFManGoodsLib catalogue(main);
        catalogue.exec();
    });
    set(QStringLiteral("LvJxc/销售统计"), [](QWidget *) {
        TFStatWin window;
        window.exec();
    });
}

} // namespace CommandOpeners

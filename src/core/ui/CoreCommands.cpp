/*
 * Fills CommandOpeners with the functions that open core's own windows. Those shown with open()
 * are made on the heap, since open() returns while the window is still up; those shown with exec()
 * can live on the stack until it returns.
 */
#include "CoreCommands.h"

#include "CommandOpeners.h"
#include "TFChangePass.h"
#include "TFEditComapny.h"
#include "TFManUserRight.h"
#include "TFStatWin.h"
#include "TFabout.h"

namespace CoreCommands {

void registerCommands()
{
    using CommandOpeners::set;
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
    set(QStringLiteral("LvJxc/销售统计"), [](QWidget *) {
        TFStatWin window;
        window.exec();
    });
}

} // namespace CoreCommands

#pragma once

#include <QString>
#include <QStringList>

// What the rights of the logged-in user take from the main window beyond its controls' state
// (which RightsApplier sets): launcher entries and the backup offered at exit.
struct MainWindowRestrictions {
    QStringList removedLauncherItems; // launcher captions, in any list
    QStringList emptiedLists;         // Launcher::rightsName of each emptied list
    bool noBackupOnExit = false;
};

// The six launcher lists of the main window and the items each offers.
namespace Launcher {

enum class List { Customers = 1, Sms, Email, Tools, Jxc, Payout };
inline constexpr int listCount = 6;

QString objectName(List list);   // lvManCustom, lvSMS, lvEmail, lvTools, LvJxc, lvPayout
QString buttonName(List list);   // imgCustom, imgSms, imgEmail, imgOther, ImgJXC, imgPayout
QString buttonCaption(List list);
QString pictureName(List list, bool pressed); // "custom" / "customClick", …
QString rightsName(List list);   // how the rights name a list they empty ("sms", "email", "expenses")

// Every item as designed.
QStringList designedItems(List list);
// The three items of the old service sales, offered only while S_CustomSale had rows at start.
QStringList oldSaleItems();

// The items shown: the designed ones without the old-sale items when there were no old sales,
// and without what the rights remove.
QStringList shownItems(List list, bool hasOldSales, const MainWindowRestrictions &restrictions);

} // namespace Launcher

#include <functional>

// What the rights table takes from the main window for a user; flag(code) is the user's flag.
MainWindowRestrictions mainWindowRestrictions(const std::function<bool(const QString &code)> &flag);

/*
 * Gives each launcher list its widget names, caption, picture and rights name, and works out which
 * entries a user gets to see. mainWindowRestrictions first turns the user's flags into removed
 * captions and emptied lists, and shownItems then applies them to the captions that CommandTable
 * holds. The two halves meet only through strings: a target in the rights table has to equal a
 * rightsName or an item caption exactly to have an effect.
 */
#include "Launcher.h"

#include "CommandTable.h"

namespace Launcher {

QString objectName(List list)
{
    // Payout leaves the switch for the return at the end, so a value without a case of its own
    // would also get the payout name. A new list needs its case here and in the functions below.
    switch (list) {
    case List::Customers: return QStringLiteral("lvManCustom");
    case List::Sms: return QStringLiteral("lvSMS");
    case List::Email: return QStringLiteral("lvEmail");
    case List::Tools: return QStringLiteral("lvTools");
    case List::Jxc: return QStringLiteral("LvJxc");
    case List::Payout: break;
    }
    return QStringLiteral("lvPayout");
}

QString buttonName(List list)
{
    switch (list) {
    case List::Customers: return QStringLiteral("imgCustom");
    case List::Sms: return QStringLiteral("imgSms");
    case List::Email: return QStringLiteral("imgEmail");
    case List::Tools: return QStringLiteral("imgOther");
    case List::Jxc: return QStringLiteral("ImgJXC");
    case List::Payout: break;
    }
    return QStringLiteral("imgPayout");
}

QString buttonCaption(List list)
{
    switch (list) {
    case List::Customers: return QStringLiteral("客户管理");
    case List::Sms: return QStringLiteral("短信管理");
    case List::Email: return QStringLiteral("邮件管理");
    case List::Tools: return QStringLiteral("辅助工具");
    case List::Jxc: return QStringLiteral("进销存");
    case List::Payout: break;
    }
    return QStringLiteral("收支管理");
}

// The pressed picture is the base name with "Click" added, so Email gives "Email" and
// "EmailClick"; the capital is part of the name.
QString pictureName(List list, bool pressed)
{
    QString base;
    switch (list) {
    case List::Customers: base = QStringLiteral("custom"); break;
    case List::Sms: base = QStringLiteral("sms"); break;
    case List::Email: base = QStringLiteral("Email"); break;
    case List::Tools: base = QStringLiteral("other"); break;
    case List::Jxc: base = QStringLiteral("jxc"); break;
    case List::Payout: base = QStringLiteral("payout"); break;
    }
    return pressed ? base + QStringLiteral("Click") : base;
}

QString rightsName(List list)
{
    switch (list) {
    case List::Customers: return QStringLiteral("customers");
    case List::Sms: return QStringLiteral("sms");
    case List::Email: return QStringLiteral("email");
    case List::Tools: return QStringLiteral("tools");
    case List::Jxc: return QStringLiteral("inventory");
    case List::Payout: break;
    }
    return QStringLiteral("expenses");
}

QStringList designedItems(List list)
{
    QStringList out;
    for (const CommandTable::Command *command : CommandTable::inList(list))
        out << command->caption;
    return out;
}

QStringList oldSaleItems()
{
    return {QStringLiteral("销售记录管理(旧)"), QStringLiteral("销售记录查询(旧)"), QStringLiteral("销售记录统计(旧)")};
}

QStringList shownItems(List list, bool hasOldSales, const MainWindowRestrictions &restrictions)
{
    // An emptied list ends here, before captions are looked at.
    if (restrictions.emptiedLists.contains(rightsName(list)))
        return {};
    QStringList items = designedItems(list);
    // The old entries are taken out by caption, so the texts in oldSaleItems must match the
    // captions in the command table character for character.
    if (list == List::Tools && !hasOldSales) {
        for (const QString &old : oldSaleItems())
            items.removeAll(old);
    }
    // The removed captions come without their list. One that belongs to another list matches
    // nothing here and is passed over.
    for (const QString &removed : restrictions.removedLauncherItems)
        items.removeAll(removed);
    return items;
}

} // namespace Launcher

#include "RightsTable.h"

MainWindowRestrictions mainWindowRestrictions(const std::function<bool(const QString &code)> &flag)
{
    MainWindowRestrictions out;
    const auto effects = RightsTable::effectsOn(QStringLiteral("TFMainFrm"));
    for (const auto &[code, effect] : effects) {
        if (!flag(code))
            continue;
        switch (effect.action) {
        // Targets add up over the codes whose flag is set; a caption named twice does no harm, as
        // removeAll then finds nothing the second time.
        case RightEffect::RemoveLauncherItems: out.removedLauncherItems += effect.targets; break;
        case RightEffect::EmptyLauncherList: out.emptiedLists += effect.targets; break;
        case RightEffect::NoBackupOnExit: out.noBackupOnExit = true; break;
        default: break;
        }
    }
    return out;
}

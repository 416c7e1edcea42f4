#include "Launcher.h"

namespace Launcher {

QString objectName(List list)
{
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
    switch (list) {
    case List::Customers:
        return {QStringLiteral("客户资料维护"), QStringLiteral("客户资料查询"), QStringLiteral("交流记录管理"),
                QStringLiteral("交流记录查询"), QStringLiteral("客户类型统计"), QStringLiteral("按企业分类"),
                QStringLiteral("客户类型设置"), QStringLiteral("来电查询")};
    case List::Sms:
        return {QStringLiteral("单条发送短信"), QStringLiteral("按组群发短信"), QStringLiteral("已收短信"),
                QStringLiteral("已发短信"), QStringLiteral("下载短信息"), QStringLiteral("短信库")};
    case List::Email:
        return {QStringLiteral("单条发送邮件"), QStringLiteral("批量发送邮件"), QStringLiteral("待发邮件"),
                QStringLiteral("已发邮件")};
    case List::Tools:
        return oldSaleItems()
            + QStringList{QStringLiteral("网络客服辅助工具"), QStringLiteral("打印信封"), QStringLiteral("打印快递单"),
                          QStringLiteral("电话手机来路查询"), QStringLiteral("万年历"), QStringLiteral("日志记事薄")};
    case List::Jxc:
        return {QStringLiteral("商品信息"), QStringLiteral("产品入库"), QStringLiteral("销售登记"),
                QStringLiteral("销售管理"), QStringLiteral("销售统计"), QStringLiteral("利润分析"),
                QStringLiteral("销售明细查询"), QStringLiteral("供应商信息")};
    case List::Payout:
        return {QStringLiteral("支出项目维护"), QStringLiteral("支出管理"), QStringLiteral("支出项目统计"),
                QStringLiteral("月份支出统计"), QStringLiteral("其它收入管理")};
    }
    return {};
}

QStringList oldSaleItems()
{
    return {QStringLiteral("销售记录管理(旧)"), QStringLiteral("销售记录查询(旧)"), QStringLiteral("销售记录统计(旧)")};
}

QStringList shownItems(List list, bool hasOldSales, const MainWindowRestrictions &restrictions)
{
    if (restrictions.emptiedLists.contains(rightsName(list)))
        return {};
    QStringList items = designedItems(list);
    if (list == List::Tools && !hasOldSales) {
        for (const QString &old : oldSaleItems())
            items.removeAll(old);
    }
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
        case RightEffect::HideMenuItems:
            out.hiddenMenuItems += effect.targets;
            out.hideBackupSeparator = out.hideBackupSeparator || effect.withSeparator;
            break;
        case RightEffect::RemoveLauncherItems: out.removedLauncherItems += effect.targets; break;
        case RightEffect::EmptyLauncherList: out.emptiedLists += effect.targets; break;
        case RightEffect::DisableControls:
            if (effect.targets.contains(QStringLiteral("sales counters")))
                out.salesCountersDisabled = true;
            break;
        case RightEffect::NoBackupOnExit: out.noBackupOnExit = true; break;
        default: break;
        }
    }
    return out;
}

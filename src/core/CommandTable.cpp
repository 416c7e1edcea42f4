/*
 * Builds the main window's command list once and answers lookups over it. build() holds one source
 * table each for menu items, launcher entries and hotkeys, and appends their rows in that order as
 * Command values. Fields that a kind does not use keep their defaults, and the filters rely on
 * this to tell the kinds apart. The lookups hand out pointers into the list kept by all(), which
 * stay valid because that list is const and lives until the program ends.
 */
#include "CommandTable.h"

namespace CommandTable {

namespace {

using L = Launcher::List;

// The trailing members have defaults so that a row can stop after opens. A row that needs a later
// member must fill those before it: N_exit passes an empty right just to reach separatorBefore.
struct Row {
    const char *name;
    const char16_t *caption;
    Menu menu;
    const char *opens;
    const char *right = "";
    bool separatorBefore = false;
    const char *separatorName = "";
};

// Holds neither name nor right, since build() derives both from the list and the caption.
struct Entry {
    L list;
    const char16_t *caption;
    const char *opens;
};

// A command made from a Key has no menu and no list, so inMenu() and inList() pass it over;
// hotkeys() and find() reach it.
struct Key {
    const char *name;
    const char *keys;
    const char *opens;
    bool onlyOnceLoggedIn;
};

QList<Command> build()
{
    const Row menuRows[] = {
        {"N_import", u"导入客户资料(&I)", Menu::File, "TFNewImport"},
        {"N_ChangeDB", u"切换数据库(&G)", Menu::File, "TFSelectDB"},
        {"N_backDB", u"备份数据库(&B)", Menu::File, "TFSelectBack", "L12", true, "N_sepBackup"},
        {"N_restoreDB", u"恢复数据库(&R)", Menu::File, "", "L12"},
        {"N_UserRight", u"管理用户权限(&U)", Menu::File, "TFManUserRight", "L11", true},
        {"N_changePass", u"修改密码(&C)", Menu::File, "TFChangePass"},
        {"N_InputCardSN", u"查询会员卡号", Menu::File, "TFInputCardSN"},
        {"N_ImportTaobaoB", u"导入淘宝买家资料", Menu::File, "TFImportBuyer"},
        // Ctrl+F2's action where no key reaches it: the order page is copied by the user.
        {"N_ReadOrder", u"读取剪贴板中的订单", Menu::File, ""},
        {"N_SimBook", u"手机号码薄", Menu::File, "TFDownFlexPB"},
        {"N_mobile", u"设备信息(&I)", Menu::File, ""}, // never opens anything
        {"N_exit", u"退出系统(&X)", Menu::File, "", "", true},
        {"N_comSetup", u"通讯设置(&C)", Menu::System, "TFComSetup"},
        {"N_EmailSetup", u"邮件设置(&M)", Menu::System, "TFManEmailAcount"},
        {"N_companyName", u"公司名称设置", Menu::System, "TFEditComapny"},
        {"N_TestLink", u"测试手机连接(&T)", Menu::System, ""},
        {"N_helpTopic", u"帮助主题(&T)", Menu::Help, ""},
        {"N_CheckVer", u"检测新版本(&C)", Menu::Help, "TFCheckVer"},
        {"N_about", u"关于(&A)", Menu::Help, "TFabout"},
        {"NTrayopen", u"打开(&O)", Menu::Tray, ""},
        {"N_LockSetup", u"锁定界面设置(&S)", Menu::Tray, "TFLockMain"},
        {"N_LockMain", u"立即锁定界面(&L)", Menu::Tray, "TFLogin"}, // the unlock asks for a login
        {"N_TrayAbout", u"关于(&A)", Menu::Tray, "TFabout", "", true},
        {"N_TrayExit", u"退出(&X)", Menu::Tray, ""},
    };
    // A caption here is more than display text: it becomes part of the command's name and is what
    // entryRights matches. Changing one changes the name find() needs and, unless entryRights
    // follows, drops the entry's own right.
    const Entry entries[] = {
        {L::Customers, u"客户资料维护", "TFManPerson"},
        {L::Customers, u"客户资料查询", "TFSearchPerson"},
        {L::Customers, u"交流记录管理", "TFCustomHistory"},
        {L::Customers, u"交流记录查询", "TFSearchHistory"},
        {L::Customers, u"客户类型统计", "TFStateCustomType"},
        {L::Customers, u"按企业分类", "TFCompanyUser"},
        {L::Customers, u"客户类型设置", "TFManType"},
        {L::Customers, u"来电查询", "TFSearchTel"},
        {L::Customers, u"会员制客户收入统计", "TFFeeStat"},
        {L::Sms, u"单条发送短信", "TFSendOneSms"},
        {L::Sms, u"按组群发短信", "TFGroupSend"},
        {L::Sms, u"自动生成号码", "TFAutoGen"},
        {L::Sms, u"已收短信", "TFRecieveSms"},
        {L::Sms, u"已发短信", "TFLogQry"},
        {L::Sms, u"下载短信息", "TFDownFlexSms"},
        {L::Sms, u"短信库", "TFManSmsLib"},
        {L::Email, u"单条发送邮件", "TFNewEmail"},
        {L::Email, u"批量发送邮件", "TFGroupEmail"},
        {L::Email, u"待发邮件", "TFWaitEmail"},
        {L::Email, u"已发邮件", "TFAlreadyEmail"},
        {L::Tools, u"销售记录管理(旧)", "TFCustomSale"},
        {L::Tools, u"销售记录查询(旧)", "TFSearchSale"},
        {L::Tools, u"销售记录统计(旧)", "TFStatSale"},
        {L::Tools, u"网络客服辅助工具", "TFQuickChat"},
        {L::Tools, u"打印信封", "TFPrintCover"},
        {L::Tools, u"打印快递单", "TFPrintExpress"},
        {L::Tools, u"电话手机来路查询", "TFTELFrom"},
        {L::Tools, u"万年历", "TFCnCal"},
        {L::Tools, u"日志记事薄", "TFManNotes"},
        {L::Jxc, u"商品信息", "TFManGoodsLib"},
        {L::Jxc, u"产品入库", "TFManGoodsBuy"},
        {L::Jxc, u"销售登记", "TFEditGoodsSale"},
        {L::Jxc, u"销售管理", "TFManGoodsSale"},
        {L::Jxc, u"销售统计", "TFStatWin"},
        {L::Jxc, u"利润分析", "TFGainStat"},
        {L::Jxc, u"销售明细查询", "TFSearchGoodsSale"},
        {L::Jxc, u"供应商信息", "TFManProvider"},
        {L::Payout, u"支出项目维护", "TFManPayoutName"},
        {L::Payout, u"支出管理", "TFManPayoutList"},
        {L::Payout, u"支出项目统计", "TFStatPayout"},
        {L::Payout, u"月份支出统计", "TFStatPayoutMonth"},
        {L::Payout, u"其它收入管理", "TFManIncomeList"},
    };
    // Whole lists a right empties, and single entries a right removes.
    const auto listRight = [](L list) -> QString {
        switch (list) {
        case L::Sms: return QStringLiteral("L5");
        case L::Email: return QStringLiteral("L17");
        case L::Payout: return QStringLiteral("L16");
        default: return {};
        }
    };
    // Captions are compared whole, so 销售统计 gets L10 while 销售记录统计(旧) does not.
    const std::pair<const char16_t *, const char *> entryRights[] = {
        {u"产品入库", "L7"}, {u"销售管理", "L15"}, {u"销售统计", "L10"},
        {u"利润分析", "L10"}, {u"销售明细查询", "L10"}, {u"供应商信息", "L13"},
    };
    const Key keys[] = {
        {"kwqhotkeyF2", "F2", "TFEditPerson", true},   // a new customer
        {"kwqhotkeyF3", "F3", "TFSearchPerson", true}, // the customer search
        {"kwqhotkeyF6", "F6", "TFInputCardSN", false},              // the member number
        {"kwqctrlF2", "Ctrl+F2", "", false},     // a shop's order page
        {"kwqctrlF9", "Ctrl+F9", "", false},     // a quick sale
    };

    QList<Command> out;
    for (const Row &row : menuRows) {
        Command c;
        c.name = QLatin1String(row.name);
        // Captions are UTF-16 literals because they hold Chinese text. The other columns go
        // through QLatin1String and must stay within Latin-1.
        c.caption = QString::fromUtf16(row.caption);
        c.menu = row.menu;
        c.opens = QLatin1String(row.opens);
        c.right = QLatin1String(row.right);
        c.separatorBefore = row.separatorBefore;
        c.separatorName = QLatin1String(row.separatorName);
        out << c;
    }
    for (const Entry &entry : entries) {
        Command c;
        c.caption = QString::fromUtf16(entry.caption);
        c.list = entry.list;
        // Needs c.caption, so the caption has to be set first.
        c.name = launcherName(entry.list, c.caption);
        c.opens = QLatin1String(entry.opens);
        c.right = listRight(entry.list);
        // Runs after the list's right is set, and a match replaces that right instead of adding to
        // it. 产品入库 starts with an empty right, as its list has none, and ends with L7.
        for (const auto &[caption, right] : entryRights) {
            if (c.caption == QString::fromUtf16(caption))
                c.right = QLatin1String(right);
        }
        out << c;
    }
    for (const Key &key : keys) {
        Command c;
        c.name = QLatin1String(key.name);
        c.hotkey = QLatin1String(key.keys);
        c.opens = QLatin1String(key.opens);
        c.onlyOnceLoggedIn = key.onlyOnceLoggedIn;
        out << c;
    }
    return out;
}

} // namespace

const QList<Command> &all()
{
    // Built on the first call and never changed afterwards. Returning a copy or editing the list
    // later would leave the pointers given out by find() and the filters dangling.
    static const QList<Command> table = build();
    return table;
}

const Command *find(const QString &name)
{
    for (const Command &command : all()) {
        // The first match wins, so a name has to be unique across menu items, launcher entries and
        // hotkeys. That is why the two TFabout items are named N_about and N_TrayAbout.
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

QList<Menu> menus()
{
    return {Menu::File, Menu::System, Menu::Help, Menu::Tray};
}

QString menuTitle(Menu menu)
{
    switch (menu) {
    case Menu::File: return QStringLiteral("文件管理(&F)");
    case Menu::System: return QStringLiteral("系统设置(&S)");
    case Menu::Help: return QStringLiteral("帮助(&H)");
    // These share the empty title. With no default branch, a compiler that checks enum switches
    // can point out a newly added Menu value.
    case Menu::Tray:
    case Menu::None: break;
    }
    return {};
}

QString menuObjectName(Menu menu)
{
    switch (menu) {
    case Menu::System: return QStringLiteral("N_system");
    case Menu::Tray: return QStringLiteral("pmTray");
    default: return {};
    }
}

QList<const Command *> inMenu(Menu menu)
{
    QList<const Command *> out;
    for (const Command &command : all()) {
        // Launcher entries and hotkeys carry Menu::None, so without the second test asking for
        // None would return all of them.
        if (command.menu == menu && menu != Menu::None)
            out << &command;
    }
    return out;
}

QList<const Command *> inList(Launcher::List list)
{
    QList<const Command *> out;
    for (const Command &command : all()) {
        // Menu items and hotkeys have list 0; inLauncher() keeps them out even when list 0 is
        // asked for.
        if (command.inLauncher() && command.list == list)
            out << &command;
    }
    return out;
}

QList<const Command *> hotkeys()
{
    QList<const Command *> out;
    for (const Command &command : all()) {
        if (command.isHotkey())
            out << &command;
    }
    return out;
}

QString launcherName(Launcher::List list, const QString &caption)
{
    // build() names its entries through this function, so find(launcherName(list, caption))
    // reaches an entry, provided the caption is exact, including a suffix such as (旧).
    return Launcher::objectName(list) + QLatin1Char('/') + caption;
}

} // namespace CommandTable

#include "RightsTable.h"

namespace RightsTable {

namespace {

using A = RightEffect::Action;

QString s(const char16_t *text)
{
    return QString::fromUtf16(text);
}

RightEffect effect(const char *window, A action, QStringList targets, bool withSeparator = false,
                   const QString &when = {})
{
    return {QString::fromLatin1(window), action, std::move(targets), withSeparator, when};
}

QList<RightInfo> build()
{
    const QString customers = s(u"客户管理相关权限");
    const QString messaging = s(u"短信与邮件管理相关权限");
    const QString trade = s(u"进销存相关权限");
    const QString other = s(u"其它相关权限");
    const QString del = s(u"删除(&D)");
    const QString clear = s(u"清空(&C)");
    const QString exportAction = s(u"导出(&E)");
    const QString print = s(u"打印(&P)");
    const QStringList phones = {s(u"联系电话"), s(u"手机号码")};
    const QString showColumns = s(u"显示/隐藏列(&H)");

    QList<RightInfo> rights;
    rights << RightInfo{QStringLiteral("L1"), s(u"禁止删除客户资料"), customers, s(u"禁止删除客户资料"), false,
                        {effect("TFManPerson", A::HideMenuItems, {del, clear}, true),
                         effect("TFManPerson", A::DisableButtons, {del}),
                         effect("TFSearchPerson", A::HideMenuItems, {del, clear}),
                         effect("TFSearchTel", A::HideMenuItems, {del}, true)}};
    rights << RightInfo{QStringLiteral("L2"), s(u"禁止修改客户资料"), customers, s(u"禁止修改客户资料"), false,
                        {effect("TFEditPerson", A::DisableButtons, {s(u"保存(&S)"), s(u"保存并关闭(&W)")}, false,
                                QStringLiteral("existing customer"))}};
    rights << RightInfo{QStringLiteral("L3"), s(u"禁止导出和打印客户资料"), customers, s(u"禁止导出和打印客户资料"),
                        false,
                        {effect("TFManPerson", A::DisableButtons, {exportAction}),
                         effect("TFSearchPerson", A::DisableButtons, {exportAction, print})}};
    rights << RightInfo{QStringLiteral("L4"), s(u"禁止导出和打印交流记录"), customers, s(u"禁止导出和打印交流记录"),
                        false, {effect("TFSearchHistory", A::DisableButtons, {exportAction, print})}};
    rights << RightInfo{QStringLiteral("L14"), s(u"禁止查看联系电话"), customers, s(u"禁止查看联系电话"), false,
                        {effect("TFManPerson", A::HideColumns, phones),
                         effect("TFManPerson", A::DisableMenuItems, {showColumns}),
                         effect("TFSearchPerson", A::HideColumns, phones),
                         effect("TFSearchPerson", A::DisableMenuItems, {showColumns}),
                         effect("TFBatchEdit", A::HideColumns, phones),
                         effect("TFEditPerson", A::MaskFields, phones),
                         effect("TFEditPerson", A::DisableButtons, {QStringLiteral("btnDialUp")})}};
    rights << RightInfo{QStringLiteral("L5"), s(u"禁止管理短信"), messaging, s(u"禁止管理短信"), false,
                        {effect("TFMainFrm", A::EmptyLauncherList, {QStringLiteral("sms")}),
                         effect("TFLogQry", A::DisableButtons, {exportAction, print}),
                         effect("TFLogQry", A::HideMenuItems, {s(u"导出文件(&E)")}),
                         effect("TFRecieveSms", A::DisableButtons, {exportAction, print}),
                         effect("TFRecieveSms", A::HideMenuItems, {s(u"导出文件(&E)")})}};
    rights << RightInfo{QStringLiteral("L17"), s(u"禁止管理邮件"), messaging, s(u"禁止管理邮件"), false,
                        {effect("TFMainFrm", A::EmptyLauncherList, {QStringLiteral("email")})}};
    rights << RightInfo{QStringLiteral("L10"), s(u"禁止查看销售统计"), trade, s(u"禁止查看销售统计"), false,
                        {effect("TFMainFrm", A::RemoveLauncherItems, {s(u"销售统计"), s(u"销售明细查询"), s(u"利润分析")}),
                         effect("TFManGoodsSale", A::HideColumns, {s(u"利润")})}};
    rights << RightInfo{QStringLiteral("L7"), s(u"禁止入库登记"), trade, s(u"禁止入库登记"), false,
                        {effect("TFMainFrm", A::RemoveLauncherItems, {s(u"产品入库")}),
                         effect("TFManGoodsBuy", A::DisableButtons, {s(u"入库登记(&A)"), s(u"明细(&L)")})}};
    rights << RightInfo{QStringLiteral("L8"), s(u"禁止查看入库单"), trade, s(u"禁止查看入库单"), false,
                        {effect("TFManGoodsBuy", A::DisableButtons, {s(u"查看(&V)"), s(u"明细(&L)")}),
                         effect("TFEditGoodsLib", A::HideButtons, {s(u"进货明细")})}};
    rights << RightInfo{QStringLiteral("L9"), s(u"禁止删除入库单"), trade, s(u"禁止删除入库单"), false,
                        {effect("TFManGoodsBuy", A::DisableButtons, {del})}};
    rights << RightInfo{QStringLiteral("L6"), s(u"禁止查看进货价格和修改库存"), trade, s(u"禁止查看进货价格和修改库存"),
                        false,
                        {effect("TFManGoodsLib", A::HideColumns, {s(u"进货单价"), s(u"成本单价"), s(u"库存金额")}),
                         effect("TFBatchGoodsLib", A::HideColumns, {s(u"进货单价"), s(u"成本单价"), s(u"库存金额")}),
                         effect("TFEditGoodsLib", A::ReadOnlyFields, {s(u"库存")}),
                         effect("TFEditGoodsLib", A::MaskFields, {s(u"进货单价"), s(u"成本单价"), s(u"库存金额")}),
                         effect("TFEditGoodsLib", A::ReadOnlyFields, {s(u"进货单价"), s(u"成本单价"), s(u"库存金额")}),
                         effect("TFEditGoodsLib", A::HideButtons, {s(u"进货明细")}),
                         effect("TFSearchGoodsSale", A::HideColumns, {s(u"成本单价")}),
                         effect("TFManGoodsSale", A::HideColumns, {s(u"利润")})}};
    rights << RightInfo{QStringLiteral("L15"), s(u"禁止销售管理"), trade, s(u"禁止销售管理"), false,
                        {effect("TFMainFrm", A::DisableControls,
                                {QStringLiteral("lblTodaySale"), QStringLiteral("lblWeekSale"), QStringLiteral("lblMonthSale")}),
                         effect("TFMainFrm", A::RemoveLauncherItems, {s(u"销售管理")})}};
    rights << RightInfo{QStringLiteral("L11"), s(u"禁止管理登录用户权限"), other, s(u"禁止管理用户"), false,
                        {effect("TFMainFrm", A::HideMenuItems, {s(u"管理用户权限(&U)")})}};
    rights << RightInfo{QStringLiteral("L12"), s(u"禁止备份和恢复数据库"), other, s(u"禁止备份和恢复数据库"), false,
                        {effect("TFMainFrm", A::HideMenuItems, {s(u"备份数据库(&B)"), s(u"恢复数据库(&R)")}, true),
                         effect("TFMainFrm", A::NoBackupOnExit, {})}};
    rights << RightInfo{QStringLiteral("L13"), s(u"禁止查看供应商信息"), other, s(u"禁止查看供应商信息"), false,
                        {effect("TFMainFrm", A::RemoveLauncherItems, {s(u"供应商信息")})}};
    rights << RightInfo{QStringLiteral("L16"), s(u"禁止管理费用"), other, s(u"禁止管理费用"), false,
                        {effect("TFMainFrm", A::EmptyLauncherList, {QStringLiteral("expenses")})}};
    rights << RightInfo{QStringLiteral("L18"), s(u"禁止管理会员卡"), other, {}, false,
                        {effect("TFEditPerson", A::DisablePage, {s(u"会员信息")})}};
    rights << RightInfo{QStringLiteral("L19"), s(u"允许查看QQ在线状态"), other, {}, true,
                        {effect("TFEditPerson", A::StartPresenceCheck, {QStringLiteral("userDefField1")}, false,
                                QStringLiteral("QQ number set"))}};
    return rights;
}

} // namespace

const QList<RightInfo> &all()
{
    static const QList<RightInfo> table = build();
    return table;
}

const RightInfo *find(const QString &code)
{
    for (const RightInfo &right : all()) {
        if (right.code == code)
            return &right;
    }
    return nullptr;
}

QList<const RightInfo *> userListColumns()
{
    QList<const RightInfo *> columns{find(QStringLiteral("L11"))};
    for (int n = 1; n <= 17; ++n) {
        if (n != 11)
            columns.append(find(QStringLiteral("L%1").arg(n)));
    }
    return columns;
}

QStringList groups()
{
    QStringList out;
    for (const RightInfo &right : all()) {
        if (!out.contains(right.group))
            out.append(right.group);
    }
    return out;
}

QList<std::pair<QString, RightEffect>> effectsOn(const QString &window)
{
    QList<std::pair<QString, RightEffect>> out;
    for (const RightInfo &right : all()) {
        for (const RightEffect &e : right.effects) {
            if (e.window == window)
                out.append({right.code, e});
        }
    }
    return out;
}

} // namespace RightsTable

/*
 * Displays the customers returned by a statement the caller supplies and lets one of them be
 * opened and changed. setQuery fills the model behind the grid and rowCount reports how many rows
 * came back, so a caller can load first and show the window afterwards. The first show raises a
 * warning on top of the list. A double-click takes the current row's CustomId into an editor; a
 * save there rereads the same statement and is passed on through customerSaved.
 */
#include "TFRepeatList.h"

#include "TFEditPerson.h"
#include "core/GridColumn.h"
#include "core/RecordTableModel.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TFRepeatList::TFRepeatList(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("FRepeatList"));
    setWindowTitle(QStringLiteral("重复客户列表"));
    resize(760, 420);
    auto *layout = new QVBoxLayout(this);

    m_model = new RecordTableModel(this);
    const auto t = [](const char *field, const char16_t *title) {
        return GridColumn::text(QLatin1String(field), QString::fromUtf16(title));
    };
    m_model->setColumns({t("CustomProvince", u"省份"), t("CustomCity", u"城市"), t("CustomName", u"姓名"),
                         t("CustomSex", u"性别"), t("CustomCompany", u"公司名称"), t("mobileNo", u"手机号码"),
                         t("ContactTel", u"联系电话"), t("CustomAge", u"年龄"), t("CustomNo", u"客户编号"),
                         t("CustomPart", u"所在部门"), t("CustomPosition", u"职务"), t("customType", u"客户类型"),
                         GridColumn::date(QStringLiteral("curDate"), QStringLiteral("登记日期")),
                         t("ContactEmail", u"E-mail"), t("CompanyAddress", u"公司地址"), t("CustomMemo", u"备注"),
                         GridColumn::date(QStringLiteral("AlarmDate"), QStringLiteral("最后交流日期")),
                         GridColumn::date(QStringLiteral("beginDate"), QStringLiteral("入会开始日期")),
                         GridColumn::date(QStringLiteral("endDate"), QStringLiteral("入会结束日期")),
                         GridColumn::money(QStringLiteral("fee"), QStringLiteral("费用")),
                         GridColumn::date(QStringLiteral("CustomBirth"), QStringLiteral("客户生日")),
                         t("PersonId", u"身份证号码"), t("userDefField1", u"OICQ"), t("userDefField2", u"MSN"),
                         t("userDefField3", u"电话区号"), t("customweb", u"网址"), t("contactFax", u"公司传真"),
                         t("CustomWork", u"职业"), t("postCode", u"邮政编码"), t("MobileType", u"号码类型")});
    // CustomId is not among the displayed columns, yet the double-click reads it by field name, so
    // a statement given to setQuery has to return it.
    m_model->setKeyField(QStringLiteral("CustomId"));
    DBGE_list = new GridView(this);
    DBGE_list->setObjectName(QStringLiteral("DBGE_list"));
    DBGE_list->setRecordModel(m_model);
    layout->addWidget(DBGE_list, 1);

    btnClose = FormKit::button(this, "btnClose", QStringLiteral("关闭(&C)"));
    layout->addLayout(FormKit::buttonRow({btnClose}));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGE_list, &QAbstractItemView::doubleClicked, this, &TFRepeatList::DBGE_listDblClick);
}

bool TFRepeatList::setQuery(const QString &sql, const QVariantList &args, QString *error)
{
    const RecordTableModel::LoadResult loaded = m_model->load(sql, args);
    // The message is written only on failure and only when the caller passed a string, so on
    // success that string keeps what it held.
    if (!loaded && error)
        *error = loaded.error;
    return loaded.ok;
}

int TFRepeatList::rowCount() const
{
    return m_model->rowCount();
}

void TFRepeatList::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_warned)
        return;
    // The flag belongs to the window, not to the query: hiding the window and showing it again
    // with other rows does not repeat the warning.
    m_warned = true;
    // A zero delay runs this once control is back in the event loop, so the message box does not
    // block inside the show event. With this window as context, the call is dropped if the window
    // is destroyed first.
    QTimer::singleShot(0, this, [this] { Prompt::warn(this, QStringLiteral("该记录已经存在。")); });
}

void TFRepeatList::DBGE_listDblClick()
{
    const int row = DBGE_list->currentRecordRow();
    if (row < 0)
        return;
    TFEditPerson editor(this);
    editor.setWindowTitle(QStringLiteral("查看客户资料"));
    // A customer that cannot be brought into the editor ends the action here, before an editor
    // window appears.
    if (!editor.EditState(m_model->value(row, QStringLiteral("CustomId")).toString()))
        return;
    if (editor.exec() != TFEditPerson::ResultSaved)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Painting is off while the rows are replaced and the current row is settled; it has to be
    // turned on again below or the grid stays frozen.
    DBGE_list->setUpdatesEnabled(false);
    m_model->reload(); // the grid goes back to the same customer, else to the first row
    // The edit may have made the customer stop matching the statement. If three rows become two
    // and no row is current, row 0 is taken; with no rows left there is nothing to select.
    if (DBGE_list->currentRecordRow() < 0 && m_model->rowCount() > 0)
        DBGE_list->selectRecordRow(0);
    DBGE_list->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
    // Sent last, so a directly connected receiver finds the list already reread and the normal
    // cursor back.
    emit customerSaved();
}

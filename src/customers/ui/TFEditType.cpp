/*
 * Edits customer types, either one existing type or a batch of new ones. m_rows holds the types
 * and m_current the one in the fields; a negative m_current means there is none. takeFields moves
 * the fields into the current row and showRow does the reverse, so takeFields has to run before
 * m_current changes or the rows are saved.
 */
#include "customers/ui/TFEditType.h"

#include "core/Database.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"

#include <QDoubleValidator>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFEditType::TFEditType(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFEditType"));
    setWindowTitle(QStringLiteral("客户类型编辑"));
    auto *form = new QFormLayout;
    DBE_NationFrom = FormKit::row(form, QStringLiteral("客户类型"), FormKit::edit(this, "DBE_NationFrom"));
    DBE_NationFrom->setMaxLength(16);
    DBEdit1 = FormKit::row(form, QStringLiteral("费用"), FormKit::edit(this, "DBEdit1"));
    DBEdit1->setValidator(new QDoubleValidator(DBEdit1));
    DBE_remark = FormKit::row(form, QStringLiteral("备注"), FormKit::edit(this, "DBE_remark"));
    DBE_remark->setMaxLength(255);
    BB_append = FormKit::button(this, "BB_append", QStringLiteral("新增(&A)"));
    BB_Save = FormKit::button(this, "BB_Save", QStringLiteral("保存(&S)"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(FormKit::buttonRow({BB_append, BB_Save, BB_exit}));
    connect(BB_append, &QPushButton::clicked, this, &TFEditType::startNew);
    connect(BB_Save, &QPushButton::clicked, this, &TFEditType::BB_SaveClick);
    // Closes with m_result instead of a plain reject, so the opener hears of an earlier save.
    connect(BB_exit, &QPushButton::clicked, this, [this] { done(m_result); });
    showRow();
}

// Text that is not a number becomes id 0. On success the single loaded row replaces all rows, and
// hiding the new button keeps it the only one.
bool TFEditType::EditState(const QString &typeId)
{
    const Fetched<CustomerTypes::Type> type = CustomerTypes::find(Database::connection(), typeId.toInt());
    if (type.isFailed())
        Prompt::error(this, type.error());
    if (!type)
        return false;
    m_rows = {type.value()};
    m_current = 0;
    BB_append->hide();
    showRow();
    return true;
}

void TFEditType::takeFields()
{
    if (m_current < 0)
        return;
    CustomerTypes::Type &row = m_rows[m_current];
    row.name = DBE_NationFrom->text();
    // An empty fee becomes 0.
    row.fee = DBEdit1->text().toDouble();
    row.remark = DBE_remark->text();
}

void TFEditType::showRow()
{
    const bool editing = m_current >= 0;
    for (QLineEdit *edit : {DBE_NationFrom, DBEdit1, DBE_remark})
        edit->setEnabled(editing);
    if (!editing)
        return;
    const CustomerTypes::Type &row = m_rows.at(m_current);
    DBE_NationFrom->setText(row.name);
    // A new row, with type id 0, shows an empty fee box rather than 0, while a stored type that
    // costs nothing shows "0".
    DBEdit1->setText(row.typeId == 0 && row.fee == 0 ? QString() : QString::number(row.fee));
    DBE_remark->setText(row.remark);
    DBE_NationFrom->setFocus();
}

// Keeps the typed row before adding the next: with two rows present, the new one gets index 2 and
// the fields turn to it.
void TFEditType::startNew()
{
    takeFields();
    m_rows.append(CustomerTypes::Type{});
    m_current = int(m_rows.size()) - 1;
    showRow();
}

void TFEditType::BB_SaveClick()
{
    takeFields();
    // Passes the whole batch, not just the row on screen. After a failure the rows and fields stay
    // for another try.
    const SqlResult saved = CustomerTypes::save(Database::connection(), m_rows);
    if (!saved) {
        Prompt::error(this, QStringLiteral("无法保存。\n\r\n\r保存出错。"));
        return;
    }
    m_result = QDialog::Accepted;
    Prompt::info(this, QStringLiteral("保存完成！"));
}

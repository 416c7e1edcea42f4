/*
 * Edits one expense item: number, name, default amount and memo. EditState loads a stored item and
 * BB_appendClick starts a blank one; both set m_editing, and until then BB_SaveClick returns at
 * once. A save works on a copy of m_item that replaces it only after it was stored, and the window
 * stays open for further changes. Closing reports through done whether a save succeeded.
 */
#include "TFEditPayoutName.h"

#include "BookWindowKit.h"
#include "core/Database.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"
#include "customers/ui/CardNumberEdit.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFEditPayoutName::TFEditPayoutName(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFEditPayoutName"));
    setWindowTitle(QStringLiteral("支出项目名称编辑"));

    auto *form = new QFormLayout;
    DBE_PayoutNo = FormKit::row(form, QStringLiteral("编号"), FormKit::edit(this, "DBE_PayoutNo"));
    DBE_PayoutNo->setMaxLength(10);
    DBE_PayoutName = FormKit::row(form, QStringLiteral("项目名称"), FormKit::edit(this, "DBE_PayoutName"));
    DBE_PayoutName->setMaxLength(100);
    DBE_PayoutMoney = FormKit::row(form, QStringLiteral("默认金额"), new CardNumberEdit(this, "DBE_PayoutMoney", 2));
    DBE_Memo = new QPlainTextEdit(this);
    DBE_Memo->setObjectName(QStringLiteral("DBE_Memo"));
    form->addRow(QStringLiteral("备注"), DBE_Memo);

    BB_append = FormKit::button(this, "BB_append", QStringLiteral("新增(&A)"));
    BB_Save = FormKit::button(this, "BB_Save", QStringLiteral("保存(&S)"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));
    for (QPushButton *b : {BB_append, BB_Save, BB_exit})
        b->setAutoDefault(false);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(FormKit::buttonRow({BB_append, BB_Save, BB_exit}));
    BookWindowKit::enterMovesOn({DBE_PayoutNo, DBE_PayoutName, DBE_PayoutMoney});

    connect(BB_append, &QPushButton::clicked, this, &TFEditPayoutName::BB_appendClick);
    connect(BB_Save, &QPushButton::clicked, this, &TFEditPayoutName::BB_SaveClick);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::close);
}

bool TFEditPayoutName::EditState(const QString &payoutTypeId)
{
    const auto loaded = ExpenseBook::loadItem(Database::connection(), payoutTypeId.toInt());
    if (loaded.isFailed())
        Prompt::error(this, loaded.error());
    // When nothing was loaded, the item shown before, if any, stays in place and the caller gets
    // false.
    if (!loaded)
        return false;
    m_item = loaded.value();
    DBE_PayoutNo->setText(m_item.payoutNo);
    DBE_PayoutName->setText(m_item.payoutName);
    // An item without a default amount shows an empty box, not 0.00.
    DBE_PayoutMoney->setStored(m_item.payoutMoney ? m_item.payoutMoney->toText(2) : QString());
    DBE_Memo->setPlainText(m_item.memo);
    BB_append->hide();
    m_editing = true;
    return true;
}

void TFEditPayoutName::BB_appendClick()
{
    // Starting from an empty item keeps values of the row shown before out of the next save.
    m_item = ExpenseBook::PayoutItem{};
    // The cast is needed because the braced list of a range-for must have one element type, and
    // DBE_PayoutMoney is a CardNumberEdit pointer.
    for (QLineEdit *edit : {DBE_PayoutNo, DBE_PayoutName, static_cast<QLineEdit *>(DBE_PayoutMoney)})
        edit->clear();
    DBE_Memo->clear();
    m_editing = true;
    DBE_PayoutNo->setFocus();
}

void TFEditPayoutName::BB_SaveClick()
{
    if (!m_editing)
        return;
    if (DBE_PayoutName->text().isEmpty()) {
        Prompt::warn(this, QStringLiteral("请填写项目名称。"));
        DBE_PayoutName->setFocus();
        return;
    }
    const ExpenseBook::Amount money = ExpenseBook::parseAmount(DBE_PayoutMoney->plainText());
    // Begins with m_item so that whatever the four boxes do not cover reaches saveItem unchanged.
    ExpenseBook::PayoutItem item = m_item;
    item.payoutNo = DBE_PayoutNo->text();
    item.payoutName = DBE_PayoutName->text();
    item.payoutMoney = money.value;
    item.memo = DBE_Memo->toPlainText();
    // The order matters: an invalid amount stops the test before saveItem is called. After either
    // failure the typed texts stay, ready to be corrected and saved again.
    if (!money.valid || !ExpenseBook::saveItem(Database::connection(), item)) {
        Prompt::error(this, BookWindowKit::saveFailedText());
        return;
    }
    m_item = item;
    m_resultCode = Saved;
    Prompt::info(this, QStringLiteral("保存完成！"));
}

// Replaces the code passed in by Esc or 关闭 with m_resultCode. After one good save the result stays
// 1, whatever is typed later.
void TFEditPayoutName::done(int)
{
    QDialog::done(m_resultCode);
}

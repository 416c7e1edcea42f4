/*
 * Edits one receipt of a sale in a small dialog. A caller fills it through newReceipt or
 * openReceipt first; both put the record in m_receipt and then into the widgets. BB_SaveClick
 * merges the widgets into a copy of that record, writes it and closes. The result code lives in
 * m_resultCode, which done reports whatever way the dialog closes.
 */
#include "TFEditRecieveList.h"

#include "BookWindowKit.h"
#include "common/Clock.h"
#include "core/Database.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"
#include "customers/ui/CardNumberEdit.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFEditRecieveList::TFEditRecieveList(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFEditRecieveList"));
    setWindowTitle(QStringLiteral("收款"));

    auto *form = new QFormLayout;
    DE_RecieveDate = new QDateEdit(this);
    DE_RecieveDate->setObjectName(QStringLiteral("DE_RecieveDate"));
    DE_RecieveDate->setCalendarPopup(true);
    DE_RecieveDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    form->addRow(QStringLiteral("收款日期"), DE_RecieveDate);
    DBE_RecieveMoney = FormKit::row(form, QStringLiteral("收款金额"), new CardNumberEdit(this, "DBE_RecieveMoney", 2));
    DBE_Memo = FormKit::row(form, QStringLiteral("备注"), FormKit::edit(this, "DBE_Memo"));
    DBE_Memo->setMaxLength(255);

    BB_Save = FormKit::button(this, "BB_Save", QStringLiteral("保存(&S)"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));
    // Buttons in a QDialog are auto-default, so Enter in a field would otherwise press one of them
    // instead of moving on to the next field.
    for (QPushButton *b : {BB_Save, BB_exit})
        b->setAutoDefault(false);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(FormKit::buttonRow({BB_Save, BB_exit}));
    BookWindowKit::enterMovesOn({DE_RecieveDate, DBE_RecieveMoney, DBE_Memo});

    connect(BB_Save, &QPushButton::clicked, this, &TFEditRecieveList::BB_SaveClick);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::close);
}

void TFEditRecieveList::newReceipt(const QString &saleNo)
{
    m_receipt = ExpenseBook::Receipt{};
    m_receipt.saleNo = saleNo;
    m_receipt.recieveDate = Clock::today();
    DE_RecieveDate->setDate(m_receipt.recieveDate);
    DBE_RecieveMoney->setStored(QString());
    DBE_Memo->clear();
}

bool TFEditRecieveList::openReceipt(int recieveListId)
{
    const auto loaded = ExpenseBook::loadReceipt(Database::connection(), recieveListId);
    if (loaded.isFailed())
        Prompt::error(this, loaded.error());
    if (!loaded)
        return false;
    m_receipt = loaded.value();
    // A receipt stored without a valid date is shown with today's, and a later save writes the
    // date shown.
    DE_RecieveDate->setDate(m_receipt.recieveDate.isValid() ? m_receipt.recieveDate : Clock::today());
    DBE_RecieveMoney->setStored(m_receipt.money ? m_receipt.money->toText(2) : QString());
    DBE_Memo->setText(m_receipt.memo);
    return true;
}

void TFEditRecieveList::BB_SaveClick()
{
    // Without a sale number, as before newReceipt or openReceipt has run, there is nothing to
    // attach the receipt to.
    if (m_receipt.saleNo.isEmpty())
        return;
    const ExpenseBook::Amount money = ExpenseBook::parseAmount(DBE_RecieveMoney->plainText());
    if (!money.valid) {
        Prompt::error(this, BookWindowKit::saveFailedText());
        return;
    }
    // Works on a copy, so a failed write leaves m_receipt as loaded and the typed text stays for
    // another try.
    ExpenseBook::Receipt receipt = m_receipt;
    receipt.recieveDate = DE_RecieveDate->date();
    receipt.money = money.value;
    receipt.memo = DBE_Memo->text();
    const ExpenseBook::ReceiptWrite written = ExpenseBook::saveReceipt(Database::connection(), receipt, Clock::today());
    if (!written.result) {
        Prompt::error(this, written.result.error);
        return;
    }
    m_receipt = receipt;
    // Has to be set before done, which ignores its argument and passes this on.
    m_resultCode = Saved;
    Prompt::info(this, QStringLiteral("保存完成！"));
    done(Saved);
}

void TFEditRecieveList::done(int)
{
    QDialog::done(m_resultCode);
}

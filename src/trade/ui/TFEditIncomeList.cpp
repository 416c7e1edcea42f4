/*
 * Enters or changes one row of other income: date, item, amount and memo. EditState or
 * BB_appendClick puts a row into m_income, shows it and sets m_editing, without which saving does
 * nothing. BB_SaveClick writes the boxes over a copy of m_income and takes the copy back only once
 * it is stored. The window stays open after a save and keeps the coming modal result in
 * m_resultCode.
 */
#include "TFEditIncomeList.h"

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

TFEditIncomeList::TFEditIncomeList(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFEditIncomeList"));
    setWindowTitle(QStringLiteral("其它收入登记"));

    auto *form = new QFormLayout;
    DE_IncomeDate = new QDateEdit(this);
    DE_IncomeDate->setObjectName(QStringLiteral("DE_IncomeDate"));
    DE_IncomeDate->setCalendarPopup(true);
    DE_IncomeDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    form->addRow(QStringLiteral("收入日期"), DE_IncomeDate);
    DBE_IncomeName = FormKit::row(form, QStringLiteral("收入项目"), FormKit::edit(this, "DBE_IncomeName"));
    DBE_IncomeName->setMaxLength(100);
    DBE_IncomeMoney = FormKit::row(form, QStringLiteral("收入金额"), new CardNumberEdit(this, "DBE_IncomeMoney", 2, true));
    DBE_Memo = FormKit::row(form, QStringLiteral("备注"), FormKit::edit(this, "DBE_Memo"));
    DBE_Memo->setMaxLength(255);

    BB_append = FormKit::button(this, "BB_append", QStringLiteral("新增(&A)"));
    BB_Save = FormKit::button(this, "BB_Save", QStringLiteral("保存(&S)"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));
    for (QPushButton *b : {BB_append, BB_Save, BB_exit})
        b->setAutoDefault(false);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(FormKit::buttonRow({BB_append, BB_Save, BB_exit}));
    BookWindowKit::enterMovesOn({DE_IncomeDate, DBE_IncomeName, DBE_IncomeMoney, DBE_Memo});

    connect(BB_append, &QPushButton::clicked, this, &TFEditIncomeList::BB_appendClick);
    connect(BB_Save, &QPushButton::clicked, this, &TFEditIncomeList::BB_SaveClick);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::close);
}

bool TFEditIncomeList::EditState(const QString &incomeListId)
{
    const auto loaded = ExpenseBook::loadIncome(Database::connection(), incomeListId.toInt());
    if (loaded.isFailed())
        Prompt::error(this, loaded.error());
    // Without a row the boxes and m_income are left alone, and false tells the caller that there
    // is nothing to show.
    if (!loaded)
        return false;
    m_income = loaded.value();
    showIncome();
    // A window opened on a stored row offers no 新增, so a click cannot swap that row for a blank
    // one.
    BB_append->hide();
    m_editing = true;
    return true;
}

void TFEditIncomeList::BB_appendClick()
{
    m_income = ExpenseBook::Income{};
    m_income.incomeDate = Clock::today();
    showIncome();
    m_editing = true;
    DE_IncomeDate->setFocus();
}

void TFEditIncomeList::showIncome()
{
    // A row without a valid date shows today, and the next save writes the date shown.
    DE_IncomeDate->setDate(m_income.incomeDate.isValid() ? m_income.incomeDate : Clock::today());
    DBE_IncomeName->setText(m_income.incomeName);
    // An absent amount gives an empty box, not 0.00.
    DBE_IncomeMoney->setStored(m_income.incomeMoney ? m_income.incomeMoney->toText(2) : QString());
    DBE_Memo->setText(m_income.memo);
}

void TFEditIncomeList::BB_SaveClick()
{
    if (!m_editing)
        return;
    if (DBE_IncomeName->text().isEmpty()) {
        Prompt::warn(this, QStringLiteral("请填写收入项目。"));
        DBE_IncomeName->setFocus();
        return;
    }
    const ExpenseBook::Amount money = ExpenseBook::parseAmount(DBE_IncomeMoney->plainText());
    ExpenseBook::Income income = m_income;
    income.incomeDate = DE_IncomeDate->date();
    income.incomeName = DBE_IncomeName->text();
    income.incomeMoney = money.value;
    income.memo = DBE_Memo->text();
    // The amount is tested first, so text that is no valid amount never reaches saveIncome. Both
    // failures give the same message and leave m_income and the boxes as they are.
    if (!money.valid || !ExpenseBook::saveIncome(Database::connection(), income)) {
        Prompt::error(this, BookWindowKit::saveFailedText());
        return;
    }
    m_income = income;
    m_resultCode = Saved;
    Prompt::info(this, QStringLiteral("保存完成！"));
}

// The argument is ignored: Esc, 关闭 and the title bar all end with m_resultCode, so one good save
// gives 1 even when later changes are given up.
void TFEditIncomeList::done(int)
{
    QDialog::done(m_resultCode);
}

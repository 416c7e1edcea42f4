/*
 * Enters or changes one expense and keeps the list of expense items in step with the names used.
 * EditState or BB_appendClick fills m_expense and the boxes, sets m_editing and then records the
 * boxes in m_shown. BB_SaveClick stores a copy of m_expense with the texts of the boxes and
 * records them anew; reject compares the boxes with m_shown to decide whether to ask before
 * closing. Whatever way the window closes, done returns m_resultCode, which turns to Saved at the
 * first good save.
 */
#include "TFEditPayoutList.h"

#include "BookWindowKit.h"
#include "TFManPayoutName.h"
#include "common/Clock.h"
#include "core/Database.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"
#include "customers/ui/CardNumberEdit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFEditPayoutList::TFEditPayoutList(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFEditPayoutList"));
    setWindowTitle(QStringLiteral("支出登记"));

    auto *form = new QFormLayout;
    DE_PayoutDate = new QDateEdit(this);
    DE_PayoutDate->setObjectName(QStringLiteral("DE_PayoutDate"));
    DE_PayoutDate->setCalendarPopup(true);
    DE_PayoutDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    form->addRow(QStringLiteral("支出日期"), DE_PayoutDate);
    cbbPayoutName = FormKit::comboBox(this, "cbbPayoutName");
    cbbPayoutName->setEditable(true);
    // Enter in the box must not add the typed text to the list: the entries come from loadItems
    // alone.
    cbbPayoutName->setInsertPolicy(QComboBox::NoInsert);
    cbbPayoutName->lineEdit()->setMaxLength(100);
    const QString noItemsYet = QStringLiteral("还没有支出项目。\r\n请先点右边的“支出项目”按钮添加支出项目，也可以直接输入项目名称。");
    btnPayoutName = FormKit::button(this, "btnPayoutName", QStringLiteral("支出项目"));
    btnPayoutName->setAutoDefault(false);
    auto *itemRow = new QHBoxLayout;
    itemRow->addWidget(cbbPayoutName, 1);
    itemRow->addWidget(btnPayoutName);
    form->addRow(QStringLiteral("支出项目"), itemRow);
    // The hint stands under the box, no message in the way: keys typed next go to the box.
    form->addRow(QString(), FormKit::emptyListHint(cbbPayoutName, noItemsYet));
    DBE_PayoutMoney = FormKit::row(form, QStringLiteral("支出金额"), new CardNumberEdit(this, "DBE_PayoutMoney", 2));
    DBM_Memo = new QPlainTextEdit(this);
    DBM_Memo->setObjectName(QStringLiteral("DBM_Memo"));
    form->addRow(QStringLiteral("备注"), DBM_Memo);
    cbbPayState = FormKit::comboBox(this, "cbbPayState");
    cbbPayState->addItems({ExpenseBook::paidText(), ExpenseBook::unpaidText()});
    // Starts with neither state picked; addItems has just made the first entry current.
    cbbPayState->setCurrentIndex(-1);
    form->addRow(QStringLiteral("如果未完成付款请标识"), cbbPayState);

    BB_append = FormKit::button(this, "BB_append", QStringLiteral("新增(&A)"));
    BB_Save = FormKit::button(this, "BB_Save", QStringLiteral("保存(&S)"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));
    for (QPushButton *b : {BB_append, BB_Save, BB_exit})
        b->setAutoDefault(false);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(FormKit::buttonRow({BB_append, BB_Save, BB_exit}));
    BookWindowKit::enterMovesOn({DE_PayoutDate, cbbPayoutName, DBE_PayoutMoney, cbbPayState});

    connect(BB_append, &QPushButton::clicked, this, &TFEditPayoutList::BB_appendClick);
    connect(btnPayoutName, &QPushButton::clicked, this, &TFEditPayoutList::btnPayoutNameClick);
    connect(BB_Save, &QPushButton::clicked, this, &TFEditPayoutList::BB_SaveClick);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::close);

    loadItems();
    // Lets the list open at full length without scrolling. With no items the default count stays.
    if (!m_items.isEmpty())
        cbbPayoutName->setMaxVisibleItems(int(m_items.size()));
}

void TFEditPayoutList::loadItems()
{
    const auto names = ExpenseBook::itemNames(Database::connection());
    if (names.isFailed()) {
        Prompt::error(this, names.error());
        return;
    }
    m_items = names.value();
    // clear and addItems both change the text of an editable box, so what was typed is kept aside
    // and put back last.
    const QString typed = cbbPayoutName->currentText();
    cbbPayoutName->clear();
    cbbPayoutName->addItems(m_items);
    cbbPayoutName->setEditText(typed);
}

bool TFEditPayoutList::EditState(const QString &payoutListId)
{
    const auto loaded = ExpenseBook::loadExpense(Database::connection(), payoutListId.toInt());
    if (loaded.isFailed())
        Prompt::error(this, loaded.error());
    if (!loaded)
        return false;
    m_expense = loaded.value();
    showExpense();
    BB_append->hide();
    m_editing = true;
    // Taken from the filled boxes, not from m_expense, so a value that a box shows differently
    // does not count as an edit. For example, a missing date appears as today and still causes no
    // question on closing.
    m_shown = shownTexts();
    return true;
}

void TFEditPayoutList::BB_appendClick()
{
    m_expense = ExpenseBook::Expense{};
    m_expense.payoutDate = Clock::today();
    // The sale number is fixed here; BB_SaveClick does not read m_saleNo again, and a row loaded
    // by EditState keeps its own.
    m_expense.saleNo = m_saleNo;
    showExpense();
    m_editing = true;
    m_shown = shownTexts();
    DE_PayoutDate->setFocus();
}

void TFEditPayoutList::showExpense()
{
    DE_PayoutDate->setDate(m_expense.payoutDate.isValid() ? m_expense.payoutDate : Clock::today());
    cbbPayoutName->setEditText(m_expense.payoutName);
    DBE_PayoutMoney->setStored(m_expense.payoutMoney ? m_expense.payoutMoney->toText(2) : QString());
    DBM_Memo->setPlainText(m_expense.memo);
    // findText gives -1 for a state that is neither entry; the box is then blank and BB_SaveClick
    // keeps the stored state.
    cbbPayState->setCurrentIndex(cbbPayState->findText(m_expense.state.toString()));
}

void TFEditPayoutList::btnPayoutNameClick()
{
    TFManPayoutName items(this);
    if (items.exec() == TFManPayoutName::Changed)
        loadItems();
}

bool TFEditPayoutList::BB_SaveClick()
{
    if (!m_editing)
        return false;
    const QString name = cbbPayoutName->currentText();
    if (name.isEmpty()) {
        Prompt::warn(this, QStringLiteral("请选择支出项目。"));
        cbbPayoutName->setFocus();
        return false;
    }
    QSqlDatabase db = Database::connection();
    const ExpenseBook::Amount money = ExpenseBook::parseAmount(DBE_PayoutMoney->plainText());
    // Changes go into a copy, so a failed save leaves m_expense, and with it expense(), as it was.
    ExpenseBook::Expense expense = m_expense;
    expense.payoutDate = DE_PayoutDate->date();
    expense.payoutName = name;
    expense.payoutMoney = money.value;
    expense.memo = DBM_Memo->toPlainText();
    // A stored state outside the two entries stays as it was unless one is picked.
    if (cbbPayState->currentIndex() >= 0)
        expense.state = cbbPayState->currentText();
    // An invalid amount skips the database call and is reported like a failed save.
    const bool saved = money.valid && ExpenseBook::saveExpense(db, expense);
    if (saved) {
        m_expense = expense;
        m_resultCode = Saved;
        // The saved texts are now the ones to compare with, so closing right after a save asks
        // nothing.
        m_shown = shownTexts();
        Prompt::info(this, QStringLiteral("保存完成！"));
    } else {
        Prompt::error(this, BookWindowKit::saveFailedText());
    }
    // The name becomes an item even when the expense could not be saved.
    if (!m_items.contains(name, Qt::CaseInsensitive)) {
        // The list is searched without regard to case: with "Rent" in it, "rent" adds nothing. A
        // failure here is reported but does not change the returned result, which speaks for the
        // expense alone.
        const auto added = ExpenseBook::addMissingItem(db, name);
        if (added.isFailed())
            Prompt::error(this, added.error());
    }
    return saved;
}

// Gives the five boxes as texts for the comparison with m_shown. The state goes in as its index,
// so a blank choice is "-1" and picking the first entry makes it "0", which counts as an edit.
QStringList TFEditPayoutList::shownTexts() const
{
    return {DE_PayoutDate->date().toString(Qt::ISODate), cbbPayoutName->currentText(), DBE_PayoutMoney->plainText(),
            DBM_Memo->toPlainText(), QString::number(cbbPayState->currentIndex())};
}

void TFEditPayoutList::reject()
{
    // Esc, 关闭 and the title bar's close all come here: typed figures are not dropped unasked.
    if (m_editing && shownTexts() != m_shown) {
        switch (Prompt::ask(this, QStringLiteral("支出资料已经被修改，是否保存？"), Prompt::defaultCaption(), Prompt::YesNoCancel)) {
        case Prompt::Yes:
            // A refused or failed save keeps the window open with the typed figures still in it.
            if (!BB_SaveClick())
                return;
            break;
        case Prompt::No:
            break;
        // Cancel leaves the window open and the boxes untouched.
        default:
            return;
        }
    }
    QDialog::reject();
}

void TFEditPayoutList::done(int)
{
    QDialog::done(m_resultCode);
}

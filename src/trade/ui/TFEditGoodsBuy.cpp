/*
 * Runs the window in which a purchase is entered and saved, or a stored one is viewed and
 * corrected. newBuy and EditState each put a PurchaseDraft into m_draft and set the controls for
 * their mode; the grid model, the header fields and the totals all work on that one draft. Typed
 * cells come back through the model's edit handler, while picked goods and key presses go through
 * GoodsEntry. A new order stays in memory until saveBuy, which then shows the stored order through
 * EditState. Line changes to a stored order go straight to the database, and the order is loaded
 * again.
 */
#include "TFEditGoodsBuy.h"

#include "GoodsEntry.h"
#include "PurchaseLinesModel.h"
#include "SaleBillPrinter.h"
#include "TFManProvider.h"
#include "TFModiBuyDetail.h"

#include "common/AppPaths.h"
#include "common/Clock.h"
#include "core/Database.h"
#include "core/RecordNumbers.h"
#include "core/Session.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridColumnFit.h"
#include "core/ui/Prompt.h"
#include "trade/ProviderBook.h"
#include "trade/PurchaseBill.h"
#include "trade/PurchaseSaver.h"
#include "trade/RetailConfig.h"
#include "trade/SaleDraft.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace {

constexpr const char *dateFormat = "yyyy-MM-dd";

QLabel *hint(QWidget *parent, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #606060;"));
    return label;
}

} // namespace

// buildWindow comes first because GoodsEntry is given the grid it creates, and the
// application-wide event filter comes last because eventFilter uses m_entry. The model gets the
// address of m_draft, so newBuy and EditState assign to that member and the model goes on reading
// the same object.
TFEditGoodsBuy::TFEditGoodsBuy(QWidget *owner)
    : QDialog(owner)
    , m_model(new PurchaseLinesModel(&m_draft, this))
{
    setWindowTitle(QStringLiteral("商品入库登记"));
    buildWindow();
    m_model->setAmountFormat(SaleDraft::amountFormat(RetailConfig::load().amountDec));

    // GoodsEntry reaches the draft through these functions. The two that change the number of
    // lines reload the model right after, so that the grid's rows and the draft agree.
    GoodsEntry::Host host;
    host.fillLine = [this](int row, const QSqlRecord &goods) { return fillLineFromGoods(row, goods); };
    host.hasGoods = [this](int row) { return m_draft.lines[row].hasGoods(); };
    host.lineCount = [this] { return int(m_draft.lines.size()); };
    host.appendLine = [this] {
        const int row = m_draft.appendLine();
        m_model->reload();
        return row;
    };
    host.removeLine = [this](int row) {
        m_draft.removeLine(row);
        m_model->reload();
        showTotals();
    };
    host.isOpen = [this] { return isNewBuy(); };
    host.isEditable = &PurchaseLinesModel::isEditable;
    // Dates are typed, never scanned.
    host.keysUnchecked = [this](QWidget *widget) {
        // The date edit holds a line edit of its own, so a widget whose parent is the date edit
        // counts as part of it.
        return widget == DBDE_BuyDate || widget->parentWidget() == DBDE_BuyDate || widget == DBE_PayDate;
    };
    GoodsEntry::Rules rules;
    rules.exactNamesListed = true;
    m_entry = new GoodsEntry(this, DBGE_Slave, KeyBurstDetector::Variant::purchase(),
                             {PurchaseLinesModel::GoodsNo, PurchaseLinesModel::GoodsName, PurchaseLinesModel::Amount,
                              PurchaseLinesModel::Spacer},
                             host, rules);
    // Set once m_entry exists, as cellEdited hands typed goods numbers and names to it.
    m_model->setEditHandler([this](int row, int column, const QString &text) { cellEdited(row, column, text); });
    // Every key of this window passes the scanner check first, also those of the grid's editors.
    qApp->installEventFilter(this);
}

// Both steps run before the base class deletes the child widgets. By then m_draft, which m_model
// points to, is already gone, so a late signal or key event must not reach this class.
TFEditGoodsBuy::~TFEditGoodsBuy()
{
    FormKit::detachChildren(this);
    qApp->removeEventFilter(this);
}

// Creates the controls and connects them, with nothing to edit, save or print yet; the data and
// the mode come later, from newBuy or EditState.
void TFEditGoodsBuy::buildWindow()
{
    DBE_BuyNo = FormKit::edit(this, "DBE_BuyNo");
    DBE_BuyNo->setReadOnly(true);
    DBDE_BuyDate = new QDateEdit(this);
    DBDE_BuyDate->setObjectName(QStringLiteral("DBDE_BuyDate"));
    DBDE_BuyDate->setDisplayFormat(QString::fromLatin1(dateFormat));
    DBDE_BuyDate->setCalendarPopup(true);
    DBCB_PID = FormKit::comboBox(this, "DBCB_PID");
    SB_Provider = FormKit::button(this, "SB_Provider", QStringLiteral("供应商"));
    SB_Provider->setToolTip(QStringLiteral("点击这里进行维护"));
    DBE_BuySubject = FormKit::edit(this, "DBE_BuySubject");
    DBE_BuyRemark = FormKit::edit(this, "DBE_BuyRemark");
    DBE_PayDate = FormKit::edit(this, "DBE_PayDate");
    lblIsPay = new QLabel(this);
    lblIsPay->setObjectName(QStringLiteral("lblIsPay"));
    SB_Edit = FormKit::button(this, "SB_Edit", QStringLiteral("修改"));
    SB_EditSave = FormKit::button(this, "SB_EditSave", QStringLiteral("保存修改"));
    SB_Edit->setEnabled(false);
    SB_EditSave->setEnabled(false);

    auto *header = new QGridLayout;
    // Each field takes two grid columns: col 1 gives column 2 for the label and 3 for the control.
    // The provider has a button in place of a label, so it is put into columns 4 and 5 directly.
    auto place = [&](int row, int col, const QString &label, QWidget *w) {
        header->addWidget(new QLabel(label, this), row, col * 2);
        header->addWidget(w, row, col * 2 + 1);
    };
    place(0, 0, QStringLiteral("入库单号"), DBE_BuyNo);
    place(0, 1, QStringLiteral("入库日期"), DBDE_BuyDate);
    header->addWidget(SB_Provider, 0, 4);
    header->addWidget(DBCB_PID, 0, 5);
    place(1, 0, QStringLiteral("摘要描述"), DBE_BuySubject);
    place(1, 1, QStringLiteral("备注"), DBE_BuyRemark);
    place(2, 0, QStringLiteral("付款日期"), DBE_PayDate);
    header->addWidget(lblIsPay, 2, 2);
    header->addWidget(SB_Edit, 2, 4);
    header->addWidget(SB_EditSave, 2, 5);

    DBGE_Slave = new QTableView(this);
    DBGE_Slave->setObjectName(QStringLiteral("DBGE_Slave"));
    DBGE_Slave->setModel(m_model);
    // With every trigger on, a cell opens its editor as soon as it becomes current, so moving
    // through the grid leads straight into typing.
    DBGE_Slave->setEditTriggers(QAbstractItemView::AllEditTriggers);
    DBGE_Slave->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGE_Slave->setContextMenuPolicy(Qt::CustomContextMenu);
    DBGE_Slave->verticalHeader()->hide();
    lblFooter = new QLabel(this);
    lblFooter->setObjectName(QStringLiteral("lblFooter"));

    Pjq = new QFrame(this);
    Pjq->setObjectName(QStringLiteral("Pjq"));
    RadioButton1 = new QRadioButton(QStringLiteral("加权平均"), Pjq);
    RadioButton2 = new QRadioButton(QStringLiteral("进货单价"), Pjq);
    RadioButton3 = new QRadioButton(QStringLiteral("上次成本单价"), Pjq);
    RadioButton4 = new QRadioButton(QStringLiteral("手工输入"), Pjq);
    m_rules = new QButtonGroup(this);
    auto *rules = new QHBoxLayout(Pjq);
    rules->addWidget(new QLabel(QStringLiteral("成本单价的计算规则："), Pjq));
    // The ids run from 1 to 4 in the order of the buttons and are the numbers exchanged with
    // CostRule: ruleOf turns a clicked id into a rule, and setCostStyle finds the button by
    // int(rule). A button added or moved here must keep to that numbering.
    int id = 1;
    for (QRadioButton *button : {RadioButton1, RadioButton2, RadioButton3, RadioButton4}) {
        button->setObjectName(QStringLiteral("RadioButton%1").arg(id));
        m_rules->addButton(button, id++);
        rules->addWidget(button);
    }
    rules->addStretch();
    Pjq->hide();

    BB_Save = FormKit::button(this, "BB_Save", QStringLiteral("保存(&S)"));
    btnPrnPreview = FormKit::button(this, "btnPrnPreview", QStringLiteral("打印预览"));
    btnPrintOK = FormKit::button(this, "btnPrintOK", QStringLiteral("打印(&P)"));
    btnReportSetup = FormKit::button(this, "btnReportSetup", QStringLiteral("打印设置"));
    bb_exit = FormKit::button(this, "bb_exit", QStringLiteral("关闭(&X)"));
    // Only a saved order has a bill.
    for (QPushButton *button : {btnPrnPreview, btnPrintOK, btnReportSetup})
        button->setEnabled(false);
    // Push buttons in a QDialog are auto-default, so Enter in a field would press one of them.
    // Here Enter has to stay free for taking a typed or scanned value and moving on.
    for (QPushButton *button : {BB_Save, btnPrnPreview, btnPrintOK, btnReportSetup, bb_exit, SB_Provider, SB_Edit, SB_EditSave})
        button->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(new QLabel(QStringLiteral("入库商品明细表："), this));
    layout->addWidget(DBGE_Slave, 1);
    layout->addWidget(lblFooter);
    layout->addWidget(Pjq);
    layout->addWidget(hint(this, QStringLiteral("小提示：在入库明细表中按回车键，焦点移到下一单元格。最后一单元格按回车，插入一新记录。")));
    layout->addWidget(hint(this, QStringLiteral("下箭头也可插入一新记录。或者在上面的入库明细表中，按右键，在弹出菜单中选择删除或新增记录。")));
    layout->addWidget(hint(this, QStringLiteral("【小提示：支持条码扫描】")));
    layout->addWidget(hint(this, QStringLiteral("小提示：付款日期为空，即为未付款。后期付款时，点修改按钮，填写付款日期，然后点保存修改按钮即可。")));
    layout->addLayout(FormKit::buttonRow({BB_Save, btnPrnPreview, btnPrintOK, btnReportSetup, bb_exit}));

    connect(BB_Save, &QPushButton::clicked, this, [this] { saveBuy(); });
    connect(btnPrnPreview, &QPushButton::clicked, this, [this] { printBill(true); });
    connect(btnPrintOK, &QPushButton::clicked, this, [this] { printBill(false); });
    connect(btnReportSetup, &QPushButton::clicked, this,
            [this] { SaleBillPrinter::editTemplate(this, PurchaseBill::templateName()); });
    connect(bb_exit, &QPushButton::clicked, this, &TFEditGoodsBuy::reject);
    connect(SB_Provider, &QPushButton::clicked, this, &TFEditGoodsBuy::SB_ProviderClick);
    connect(SB_Edit, &QPushButton::clicked, this, &TFEditGoodsBuy::SB_EditClick);
    connect(SB_EditSave, &QPushButton::clicked, this, &TFEditGoodsBuy::SB_EditSaveClick);
    connect(DBE_PayDate, &QLineEdit::textChanged, this, [this](const QString &text) { lblIsPay->setText(PurchaseDraft::payLabel(text)); });
    // idClicked comes from a click only. setCostStyle uses setChecked, which does not send it, so
    // the two do not call each other in a loop.
    connect(m_rules, &QButtonGroup::idClicked, this, [this](int rule) { setCostStyle(PurchaseDraft::ruleOf(rule)); });
    connect(DBGE_Slave, &QWidget::customContextMenuRequested, this, &TFEditGoodsBuy::gridMenu);

    // Opens wide enough for every column: price, cost and amount are what a purchase is about,
    // and a scanned barcode must be seen in 货号 beside its ellipsis before Enter takes it.
    const int gridWidth = GoodsEntry::fitColumns(DBGE_Slave, PurchaseLinesModel::GoodsNo, PurchaseLinesModel::GoodsName,
                                                  PurchaseLinesModel::Spacer);
    const QMargins margins = layout->contentsMargins();
    // The larger width wins: with a size hint of 700, a grid of 820 and margins of 9 on each side,
    // the window opens 838 wide.
    resize(qMax(sizeHint().width(), gridWidth + margins.left() + margins.right()), sizeHint().height());
}

// The enabled state of BB_Save is the mode of the window: on while a new order is entered, off
// once a stored one is shown. The menu, the totals, printing and saving all ask this, so the
// button must not be switched for any other reason.
bool TFEditGoodsBuy::isNewBuy() const
{
    return BB_Save->isEnabled();
}

KeyBurstDetector &TFEditGoodsBuy::scanner()
{
    return m_entry->scanner();
}

// Refills the box from the database and selects the provider with that id. An id that is not in
// the list makes findData return -1, which leaves the box without a choice, and readHeader turns
// that into 0. If the list cannot be read, the error is shown and the box stays empty.
void TFEditGoodsBuy::loadProviders(int selectId)
{
    DBCB_PID->clear();
    const auto choices = ProviderBook::choices(Database::connection());
    if (choices.isFailed())
        Prompt::error(this, choices.error());
    for (const auto &choice : choices.valueOr({}))
        DBCB_PID->addItem(choice.second, choice.first);
    DBCB_PID->setCurrentIndex(DBCB_PID->findData(selectId));
}

// Replaces whatever the window showed with a fresh order. The draft is assigned first, since the
// later steps read from it, and BB_Save is enabled before showTotals, which asks isNewBuy whether
// to sum the lines or show the stored amount.
void TFEditGoodsBuy::newBuy()
{
    QSqlDatabase db = Database::connection();
    const QDate today = Clock::today();
    // Only a proposal: the number is drawn again when the order is saved.
    const RecordNumbers::Drawn proposed = RecordNumbers::nextOrderNumber(db, RecordNumbers::Book::Purchases, today);
    const QString costFile = AppPaths::file(PurchaseDraft::costConfigFileName());
    m_draft = PurchaseDraft::start(today, PurchaseDraft::loadCostRule(costFile), proposed.number);
    loadProviders(0);
    BB_Save->setEnabled(true);
    for (QPushButton *button : {btnPrnPreview, btnPrintOK, btnReportSetup})
        button->setEnabled(false);
    m_model->setReadOnly(false);
    lockHeader(false);
    SB_Edit->setEnabled(false);
    SB_EditSave->setEnabled(false);
    // Checks the button of the rule just loaded; this also writes the same rule back to its file.
    setCostStyle(m_draft.rule);
    Pjq->show();
    showHeader();
    m_model->reload();
    showTotals();
    goToCell(0, PurchaseLinesModel::GoodsNo);
}

// Shows a stored order, locked. When it cannot be read or does not exist, that is reported and
// false returned before anything changes, so the order shown so far stays. It is also the way to
// refresh: saveBuy and the line operations call it to show what the database now holds.
bool TFEditGoodsBuy::EditState(const QString &buyNo)
{
    const auto saved = PurchaseDraft::loadSaved(Database::connection(), buyNo);
    if (!saved) {
        Prompt::error(this, saved.isFailed() ? saved.error() : QStringLiteral("入库单 %1 不存在。").arg(buyNo));
        return false;
    }
    m_draft = saved.value();
    loadProviders(m_draft.providerId);
    // From here on isNewBuy is false, so showTotals below takes the stored amount.
    BB_Save->setEnabled(false);
    for (QPushButton *button : {btnPrnPreview, btnPrintOK, btnReportSetup})
        button->setEnabled(true);
    SB_Edit->setEnabled(true);
    SB_EditSave->setEnabled(false);
    Pjq->hide();
    showHeader();
    lockHeader(true);
    lockLines();
    showTotals();
    return true;
}

// The provider is not set here, since loadProviders has already selected it. An order without a
// valid date shows today's. The pay label is set explicitly because textChanged is not sent when
// the new text equals the old.
void TFEditGoodsBuy::showHeader()
{
    DBE_BuyNo->setText(m_draft.buyNo);
    DBDE_BuyDate->setDate(m_draft.buyDate.isValid() ? m_draft.buyDate : Clock::today());
    DBE_BuySubject->setText(m_draft.subject);
    DBE_BuyRemark->setText(m_draft.remark);
    DBE_PayDate->setText(m_draft.payDate);
    lblIsPay->setText(PurchaseDraft::payLabel(m_draft.payDate));
}

// Header edits live only in the controls until this copies them into the draft, so it has to run
// before each check or write. A box without a choice gives provider 0. The order number is not
// read back, as its field is read-only.
void TFEditGoodsBuy::readHeader()
{
    m_draft.buyDate = DBDE_BuyDate->date();
    m_draft.providerId = DBCB_PID->currentIndex() >= 0 ? DBCB_PID->currentData().toInt() : 0;
    m_draft.subject = DBE_BuySubject->text();
    m_draft.remark = DBE_BuyRemark->text();
    m_draft.payDate = DBE_PayDate->text();
}

// A new order is summed from its lines, while a stored one shows the amount saved with it.
// Quantities use the decimals of the configured amount format, money has two.
void TFEditGoodsBuy::showTotals()
{
    const int places = SaleDraft::decimalsOf(m_model->amountFormat());
    const Decimal money = isNewBuy() ? m_draft.total() : m_draft.buyMoney;
    lblFooter->setText(QStringLiteral("总计  入库数量 %1  入库金额 %2").arg(m_draft.amountSum().toText(places), money.toText(2)));
}

// The line edits and the date become read-only, which keeps their text selectable; the combo box
// has no such state and is disabled. The grey shows the lock, and an empty style sheet takes it
// away again.
void TFEditGoodsBuy::lockHeader(bool locked)
{
    for (QLineEdit *edit : {DBE_BuySubject, DBE_BuyRemark, DBE_PayDate})
        edit->setReadOnly(locked);
    DBDE_BuyDate->setReadOnly(locked);
    DBCB_PID->setEnabled(!locked);
    const QString grey = locked ? QStringLiteral("background: #e8e8e8;") : QString();
    for (QWidget *w : std::initializer_list<QWidget *>{DBE_BuySubject, DBE_BuyRemark, DBE_PayDate, DBDE_BuyDate})
        w->setStyleSheet(grey);
}

// Stored lines are not typed over in the grid; they change through the line dialog or by deletion,
// each of which writes to the database.
void TFEditGoodsBuy::lockLines()
{
    m_model->setReadOnly(true);
}

// Keeps three places in step: the draft, the checked button and the file from which newBuy reads
// the rule for the next order. Lines already entered are not touched here.
void TFEditGoodsBuy::setCostStyle(CostRule rule)
{
    m_draft.rule = rule;
    if (QAbstractButton *button = m_rules->button(int(rule)); button && !button->isChecked())
        button->setChecked(true);
    PurchaseDraft::saveCostRule(AppPaths::file(PurchaseDraft::costConfigFileName()), rule);
}

int TFEditGoodsBuy::currentRow() const
{
    return m_entry->currentRow();
}

void TFEditGoodsBuy::goToCell(int row, int column)
{
    m_entry->goToCell(row, column);
}

void TFEditGoodsBuy::editCell(int row, int column, const QString &text)
{
    m_entry->editCell(row, column, text);
}

void TFEditGoodsBuy::afterLineChange(int row)
{
    m_model->lineChanged(row);
    showTotals();
}

// Takes each edit from the model into the draft. Goods numbers and names go to GoodsEntry instead,
// as they have to be looked up first; a goods found comes back through fillLineFromGoods, which
// refreshes the line itself, hence the early return. Edits in columns not named here are ignored.
void TFEditGoodsBuy::cellEdited(int row, int column, const QString &text)
{
    switch (column) {
    case PurchaseLinesModel::GoodsNo:
    case PurchaseLinesModel::GoodsName:
        m_entry->textTyped(row, column, text);
        return;
    case PurchaseLinesModel::Amount:
    case PurchaseLinesModel::Price:
    case PurchaseLinesModel::Cost: {
        // The setters return the reason for a refusal, or empty text when they took the value.
        const QString refused = column == PurchaseLinesModel::Amount  ? m_draft.setAmount(row, text)
                                : column == PurchaseLinesModel::Price ? m_draft.setPrice(row, text)
                                                                      : m_draft.setCost(row, text);
        // After a refusal the row is drawn again, so that the cell shows what the draft holds and
        // not the rejected text, and the cursor goes back to the cell.
        if (!refused.isEmpty()) {
            Prompt::warn(this, refused);
            m_model->lineChanged(row);
            m_entry->goToCell(row, column);
            return;
        }
        break;
    }
    case PurchaseLinesModel::Remark:
        m_draft.setRemark(row, text);
        break;
    default:
        return;
    }
    afterLineChange(row);
}

// Called through the host when a goods has been chosen for a line. A row outside the draft is
// turned down with false; otherwise the line is filled, the totals follow, and the cursor goes to
// the amount as the next thing to type.
bool TFEditGoodsBuy::fillLineFromGoods(int row, const QSqlRecord &goods)
{
    if (row < 0 || row >= m_draft.lines.size())
        return false;
    m_draft.fillLine(row, goods);
    m_model->reload();
    afterLineChange(row);
    goToCell(row, PurchaseLinesModel::Amount);
    return true;
}

void TFEditGoodsBuy::setPickedGoodsId(const QString &goodsLibId)
{
    m_entry->setPickedGoodsId(goodsLibId.toInt());
}

// Only notes the choice; SB_ProviderClick acts on it after the provider list has closed. Text that
// is no number becomes 0, which there means no choice.
void TFEditGoodsBuy::setPickedProviderId(const QString &providerId)
{
    m_pickedProviderId = providerId.toInt();
}

void TFEditGoodsBuy::printBill(bool preview)
{
    if (isNewBuy())
        return;
    SaleBillPrinter::printPurchase(this, m_draft.buyNo, preview ? ReportPrinter::Mode::Preview : ReportPrinter::Mode::Print);
}

// Stores a new order and turns the window to viewing it. False means nothing was saved: the order
// is already a stored one, the check refused it or the database failed, and what was typed stays
// open for correction. The header must be read and the open cell committed before the check, which
// sees only the draft.
bool TFEditGoodsBuy::saveBuy()
{
    if (!isNewBuy())
        return false;
    readHeader();
    QWidget *focused = QApplication::focusWidget();
    if (focused && focused != DBGE_Slave && DBGE_Slave->isAncestorOf(focused))
        DBGE_Slave->setFocus(); // commits the cell being edited
    if (const auto refusal = PurchaseSaver::check(m_draft)) {
        Prompt::warn(this, refusal->message);
        using Field = PurchaseSaver::Refusal::Field;
        // A refusal about the provider belongs to the header, so there is no line to go to. For
        // the others the field picks the column, with GoodsNo for whatever is not price, cost or
        // amount.
        if (refusal->field == Field::Provider) {
            DBCB_PID->setFocus();
            return false;
        }
        const int column = refusal->field == Field::Price    ? PurchaseLinesModel::Price
                           : refusal->field == Field::Cost   ? PurchaseLinesModel::Cost
                           : refusal->field == Field::Amount ? PurchaseLinesModel::Amount
                                                             : PurchaseLinesModel::GoodsNo;
        goToCell(refusal->row, column);
        DBGE_Slave->setFocus();
        return false;
    }
    const PurchaseSaver::Saved saved = PurchaseSaver::save(Database::connection(), m_draft, Clock::today());
    if (!saved) {
        Prompt::error(this, PurchaseSaver::failureText(saved.error));
        return false;
    }
    Prompt::info(this, QStringLiteral("保存完成！"));
    // This becomes the dialog's return value. It is not set back, so one successful save counts
    // even if later steps store nothing.
    m_result = Stored;
    Session::instance()->setDataChanged(true);
    // Uses the number returned by the save, as it can differ from the one proposed in m_draft.
    EditState(saved.buyNo);
    return true;
}

// Opens the header alone; the lines stay read-only.
void TFEditGoodsBuy::SB_EditClick()
{
    lockHeader(false);
    SB_EditSave->setEnabled(true);
}

// Takes the fields into the draft and writes them. If that fails, they stay unlocked with what was
// typed, so the user can try again.
void TFEditGoodsBuy::SB_EditSaveClick()
{
    readHeader();
    const SqlResult written = m_draft.saveHeaderChange(Database::connection());
    if (!written) {
        Prompt::error(this, QStringLiteral("修改出错！\n\r\n\r") + written.error);
        return;
    }
    Prompt::info(this, QStringLiteral("修改生效。"));
    SB_EditSave->setEnabled(false);
    lockHeader(true);
    m_result = Stored;
}

// m_pickedProviderId is cleared first, so that only a choice made while the list is open counts.
// With provider 7 remembered, a pick of 12 selects 12 and no pick selects 7 again in the refilled
// box. If the list reports no change, the box is left as it is, whatever was picked.
void TFEditGoodsBuy::SB_ProviderClick()
{
    const int remembered = DBCB_PID->currentIndex() >= 0 ? DBCB_PID->currentData().toInt() : 0;
    m_pickedProviderId = 0;
    TFManProvider list(this);
    if (remembered > 0)
        list.locateProvider(QString::number(remembered));
    if (list.exec() != TFManProvider::Changed)
        return;
    loadProviders(m_pickedProviderId > 0 ? m_pickedProviderId : remembered);
}

void TFEditGoodsBuy::deleteSavedLine()
{
    // The line is found by position: row 2 of the grid takes the third id. This holds only while
    // lineIds returns the lines in the order the grid shows them.
    const int row = currentRow();
    const auto ids = PurchaseSaver::lineIds(Database::connection(), m_draft.buyNo);
    if (!ids || row < 0 || row >= ids.value().size())
        return;
    if (Prompt::ask(this, QStringLiteral("确定要删除该条记录？")) != Prompt::Yes)
        return;
    const SqlResult removed = PurchaseSaver::deleteSavedLine(Database::connection(), ids.value().at(row));
    if (removed)
        Prompt::info(this, QStringLiteral("删除完成，库存改变。"));
    else
        Prompt::error(this, QStringLiteral("删除出错。\n\r\n\r") + removed.error);
    m_result = Stored;
    EditState(m_draft.buyNo);
    // The deleted row may have been the last. With 3 lines and row 2 deleted, 2 remain and the
    // cursor goes to row 1; with none left the inner value is -1 and is raised to 0.
    goToCell(qMax(0, qMin(row, int(m_draft.lines.size()) - 1)), PurchaseLinesModel::GoodsNo);
}

void TFEditGoodsBuy::appendSavedLine()
{
    if (isNewBuy())
        return;
    TFModiBuyDetail window(this);
    window.setWindowTitle(QStringLiteral("追加入库商品"));
    window.addLine(m_draft.buyNo);
    if (window.exec() == TFModiBuyDetail::Stored)
        showSavedLine(window.savedLineId());
}

// Finds the line by position, as deleteSavedLine does. Nothing opens for a new order, for a row
// without a stored line, or when editLine returns false.
void TFEditGoodsBuy::changeSavedLine()
{
    const int row = currentRow();
    const auto ids = PurchaseSaver::lineIds(Database::connection(), m_draft.buyNo);
    if (isNewBuy() || !ids || row < 0 || row >= ids.value().size())
        return;
    TFModiBuyDetail window(this);
    window.setWindowTitle(QStringLiteral("修改已入库商品"));
    if (!window.editLine(QString::number(ids.value().at(row))))
        return;
    if (window.exec() == TFModiBuyDetail::Stored)
        showSavedLine(ids.value().at(row));
}

// The order as stored now, on the line just stored.
void TFEditGoodsBuy::showSavedLine(int buySlaveId)
{
    m_result = Stored;
    EditState(m_draft.buyNo);
    // Read again after the reload, so that a line just appended is included. If its id is not
    // found, row is -1 and the cursor is left alone.
    const auto ids = PurchaseSaver::lineIds(Database::connection(), m_draft.buyNo);
    const int row = ids ? int(ids.value().indexOf(buySlaveId)) : -1;
    if (row >= 0)
        goToCell(row, PurchaseLinesModel::GoodsNo);
}

// Offers one menu for each mode: for a new order the actions go to GoodsEntry and change the
// draft, for a stored one they change the database. Changing and deleting are greyed while the
// grid has no lines.
void TFEditGoodsBuy::gridMenu(const QPoint &pos)
{
    QMenu PM_detail(this);
    PM_detail.setObjectName(QStringLiteral("PM_detail"));
    const bool hasLines = m_model->rowCount() > 0;
    if (isNewBuy()) {
        PM_detail.addAction(QStringLiteral("新增"), m_entry, &GoodsEntry::appendLine)->setObjectName(QStringLiteral("N_Add"));
        QAction *remove = PM_detail.addAction(QStringLiteral("删除"), m_entry, &GoodsEntry::deleteLine);
        remove->setObjectName(QStringLiteral("N_Delete"));
        remove->setEnabled(hasLines);
        const QModelIndex at = DBGE_Slave->indexAt(pos);
        if (at.isValid() && (at.column() == PurchaseLinesModel::GoodsNo || at.column() == PurchaseLinesModel::GoodsName))
            PM_detail.addAction(QStringLiteral("选择商品..."), m_entry, &GoodsEntry::pickForCell);
    } else {
        PM_detail.addAction(QStringLiteral("追加入库商品"), this, &TFEditGoodsBuy::appendSavedLine)
            ->setObjectName(QStringLiteral("N_appendBuy"));
        QAction *change = PM_detail.addAction(QStringLiteral("修改已入库商品"), this, &TFEditGoodsBuy::changeSavedLine);
        change->setObjectName(QStringLiteral("N_changeBuy"));
        change->setEnabled(hasLines);
        QAction *remove = PM_detail.addAction(QStringLiteral("删除已入库商品"), this, &TFEditGoodsBuy::deleteSavedLine);
        remove->setObjectName(QStringLiteral("N_deleteBuy"));
        remove->setEnabled(hasLines);
    }
    // A scroll area reports the position in viewport coordinates, so the viewport does the
    // mapping. exec returns only after the choice, which lets the menu live on the stack.
    PM_detail.exec(DBGE_Slave->viewport()->mapToGlobal(pos));
}

// Esc, the window's close button and bb_exit all arrive here, so the dialog ends with Stored or
// Unchanged instead of QDialog's own 0.
void TFEditGoodsBuy::reject()
{
    // An unsaved order is discarded without a question.
    done(m_result);
}

// The filter sits on the application and so sees the events of every window. Only key presses sent
// to widgets of this window go on to GoodsEntry; prompts and popups have a window of their own and
// are left alone. Returning true swallows the key, so the field never gets it.
bool TFEditGoodsBuy::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != this)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (m_entry->filterKey(watched, key))
        return true;
    return QDialog::eventFilter(watched, event);
}

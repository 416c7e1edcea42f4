/*
 * Runs the window in which a sale is entered, saved and afterwards viewed or changed. The grid
 * model and the header boxes share one SaleDraft, m_draft: cell edits reach it through cellEdited,
 * header text through readHeader, and the show methods write it back to the screen. newSale and
 * EditState are the two ways in; both fill the draft and the customer, set the mode and then
 * redraw. A successful save goes through EditState too, so the window then shows the sale as it
 * was stored. The mode has to be set before totals are shown, and readHeader has to run before
 * showHeader wherever typed header text should survive.
 */
#include "TFEditGoodsSale.h"

#include "BillStyleBox.h"
#include "GoodsEntry.h"
#include "SaleBillPrinter.h"
#include "SaleLinesModel.h"
#include "SavedLineCommands.h"
#include "TFBillStyle.h"
#include "TFCalDiscount.h"
#include "TFManGoodsLib.h"
#include "TFPrintExpress.h"
#include "TFRecieveList.h"
#include "TFRetailSetup.h"
#include "TFSaleList.h"
#include "TFSalePay.h"
#include "TFSaveConfirm.h"
#include "trade/ExpenseBook.h"

#include "trade/SavedSaleLines.h"
#include "common/AppPaths.h"
#include "common/Clock.h"
#include "common/PickList.h"
#include "core/AppIdentity.h"
#include "core/Database.h"
#include "devices/CardBlocks.h"
#include "devices/ui/TFSaleDec.h"
#include "core/RecordNumbers.h"
#include "core/Session.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"
#include "core/ui/TFHowSendList.h"
#include "customers/ui/TFEditHis.h"
#include "customers/ui/TFEditPerson.h"
#include "customers/ui/TFSearchPerson.h"
#include "trade/SaleGoodsLookup.h"
#include "trade/SaleSaver.h"
#include "messaging/ui/TFSendOneSms.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString sendFile = QStringLiteral("saleSend.ini");
const QString payFile = QStringLiteral("salePay.ini");
// These two texts are compared whole with the draft's cardType, to show the card panel and to
// allow a manual deduction. They have to stay identical to the stored card types, character for
// character.
const QString cardManual = QStringLiteral("销售时手动扣卡金额和次数");
const QString cardManualNoCard = QStringLiteral("销售时手动扣金额和次数(无卡)");
// Serves for display and for parsing, so a date written by showHeader is read back unchanged by
// readHeader. Text in another form, such as 2024/03/05, parses to an invalid date.
constexpr const char *dateFormat = "yyyy-MM-dd";

QStringList loadList(const QString &file)
{
    return PickList::load(PickList::resolve(AppPaths::file(file)));
}

// Replaces the items but keeps what the user typed. The text is taken first because clear() also
// empties the edit line of an editable combo, and it is put back last because adding items to an
// empty combo selects the first one.
void fillCombo(QComboBox *combo, const QStringList &items, bool sorted = false)
{
    const QString text = combo->currentText();
    QStringList list = items;
    if (sorted)
        list.sort();
    combo->clear();
    combo->addItems(list);
    combo->setEditText(text);
}

QStringList comboItems(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// A box that only shows a value is drawn grey, as the program's locked boxes are, so it does
// not look like one to type into; unlocked again it is white.
void setReadOnly(QLineEdit *edit, bool readOnly)
{
    edit->setReadOnly(readOnly);
    if (!readOnly) {
        edit->setPalette(QPalette()); // the inherited colours again
        return;
    }
    // Only the Base colour is overridden, with the Button colour of the same palette, so a locked
    // box follows the desktop's grey. Unlocking assigns an empty palette, which drops the override
    // instead of setting a fixed white.
    QPalette colours = edit->palette();
    colours.setColor(QPalette::Base, colours.color(QPalette::Button));
    edit->setPalette(colours);
}

QLineEdit *readOnlyEdit(QWidget *parent, const char *name)
{
    QLineEdit *edit = FormKit::edit(parent, name);
    setReadOnly(edit, true);
    return edit;
}

} // namespace

// The model is handed the address of m_draft, so newSale and EditState assign into that member
// rather than create another draft, and call reload afterwards. The order here matters:
// buildWindow makes the grid that GoodsEntry is given, and the application-wide filter goes on
// last because eventFilter uses m_entry.
TFEditGoodsSale::TFEditGoodsSale(QWidget *owner)
    : QDialog(owner)
    , m_model(new SaleLinesModel(&m_draft, this))
{
    setWindowTitle(QStringLiteral("商品销售登记"));
    buildWindow();
    // GoodsEntry reaches the draft only through these callbacks, which keeps the model in step
    // with it. A callback that adds or removes a line has to reload the model before it returns,
    // or the view would still have the old row count.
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
    host.isOpen = [this] { return isNewSale(); };
    host.isEditable = &SaleLinesModel::isEditable;
    // The date edits take keys unchecked: their digits come fast from auto-repeat.
    host.keysUnchecked = [this](QWidget *widget) {
        // The parent test covers the line edit inside the date box, which is a separate widget and
        // receives the keys itself.
        return widget == DE_SaleDate || widget->parentWidget() == DE_SaleDate || widget == E_SendDate || widget == DBEdit2;
    };
    // A repeated scan is one more piece on the goods' line.
    host.scanAgain = [this](int goodsLibId) {
        // Only goods that are not yet on the sale give -1. When one more piece is refused, the
        // user is warned but the row is still returned, so the caller sees that the goods were
        // found.
        const int existing = m_draft.lineOfGoods(goodsLibId);
        if (existing < 0)
            return -1;
        const SaleDraft::Edit added = m_draft.addOne(existing);
        if (added == SaleDraft::Edit::TooLarge || added == SaleDraft::Edit::BeyondLimits)
            Prompt::warn(this, added == SaleDraft::Edit::TooLarge ? SaleDraft::tooLargeText() : m_draft.refusal());
        afterLineChange(existing);
        return existing;
    };
    m_entry = new GoodsEntry(this, DBGE_Slave, KeyBurstDetector::Variant::sale(),
                             {SaleLinesModel::GoodsNo, SaleLinesModel::GoodsName, SaleLinesModel::Amount, SaleLinesModel::LastPrice},
                             host, GoodsEntry::Rules());
    loadPickLists();
    m_model->setEditHandler([this](int row, int column, const QString &text) { cellEdited(row, column, text); });
    // Every key of this window passes the scanner check first, also those of the grid's editors.
    qApp->installEventFilter(this);
}

TFEditGoodsSale::~TFEditGoodsSale()
{
    FormKit::detachChildren(this);
    // The filter sits on the application object and not on a child of this window, so it is taken
    // off explicitly here.
    qApp->removeEventFilter(this);
}

// Creates the widgets, lays them out and connects them, in that order; the connections come late
// so that setting start values does not run the handlers. It leaves the window without data, which
// newSale or EditState supplies.
void TFEditGoodsSale::buildWindow()
{
    E_SaleNo = readOnlyEdit(this, "E_SaleNo");
    DE_SaleDate = new QDateEdit(this);
    DE_SaleDate->setObjectName(QStringLiteral("DE_SaleDate"));
    DE_SaleDate->setDisplayFormat(QString::fromLatin1(dateFormat));
    DE_SaleDate->setCalendarPopup(true);
    btnCustom = FormKit::button(this, "btnCustom", QStringLiteral("客户"));
    btnCustom->setStyleSheet(QStringLiteral("color: blue;"));
    DBCB_PID = readOnlyEdit(this, "DBCB_PID");
    btnSelectCustom = FormKit::button(this, "btnSelectCustom", QStringLiteral("选择客户..."));
    E_NowPoint = readOnlyEdit(this, "E_NowPoint");
    E_ClassName = readOnlyEdit(this, "E_ClassName");
    cbbSend = FormKit::comboBox(this, "cbbSend");
    cbbPay = FormKit::comboBox(this, "cbbPay");
    cbbWhoSale = FormKit::comboBox(this, "cbbWhoSale");
    for (QComboBox *combo : {cbbSend, cbbPay, cbbWhoSale})
        combo->setEditable(true);
    btnSendList = FormKit::button(this, "btnSendList", QStringLiteral("送货方式"));
    btnPayList = FormKit::button(this, "btnPayList", QStringLiteral("付款方式"));
    btnNameList = FormKit::button(this, "btnNameList", QStringLiteral("业务归属"));
    E_InvoiceDate = FormKit::edit(this, "E_InvoiceDate");
    E_ContractNo = FormKit::edit(this, "E_ContractNo");
    DBEdit2 = FormKit::edit(this, "DBEdit2");
    E_SaleMoney = readOnlyEdit(this, "E_SaleMoney");
    E_RecieveMoney = readOnlyEdit(this, "E_RecieveMoney");
    E_NotRecieveMoney = readOnlyEdit(this, "E_NotRecieveMoney");
    E_SendDate = FormKit::edit(this, "E_SendDate");
    lblIsPay = new QLabel(this);
    lblIsPay->setObjectName(QStringLiteral("lblIsPay"));
    rbRetail = new QRadioButton(QStringLiteral("零售"), this);
    rbWhole = new QRadioButton(QStringLiteral("批发"), this);
    rbRetail->setObjectName(QStringLiteral("rbRetail"));
    rbWhole->setObjectName(QStringLiteral("rbWhole"));
    // The button ids are the draft's priceMode values, 0 for 零售 and 1 for 批发. showHeader looks the
    // button up by priceMode, so a new mode needs a button with its id here.
    Dbrg_retail = new QButtonGroup(this);
    Dbrg_retail->addButton(rbRetail, 0);
    Dbrg_retail->addButton(rbWhole, 1);
    rbRetail->setChecked(true);

    p_card = new QFrame(this);
    p_card->setObjectName(QStringLiteral("p_card"));
    E_CardType = readOnlyEdit(p_card, "E_CardType");
    E_RemainMoney = readOnlyEdit(p_card, "E_RemainMoney");
    E_RemainCount = readOnlyEdit(p_card, "E_RemainCount");
    E_DecMoney = readOnlyEdit(p_card, "E_DecMoney");
    E_DecCounter = readOnlyEdit(p_card, "E_DecCounter");
    btnDecMoney = FormKit::button(p_card, "btnDecMoney", QStringLiteral("扣款"));
    auto *cardLayout = new QHBoxLayout(p_card);
    cardLayout->addWidget(new QLabel(QStringLiteral("卡类型"), p_card));
    cardLayout->addWidget(E_CardType);
    cardLayout->addWidget(new QLabel(QStringLiteral("余额"), p_card));
    cardLayout->addWidget(E_RemainMoney);
    cardLayout->addWidget(new QLabel(QStringLiteral("余次"), p_card));
    cardLayout->addWidget(E_RemainCount);
    cardLayout->addWidget(new QLabel(QStringLiteral("已扣金额"), p_card));
    cardLayout->addWidget(E_DecMoney);
    cardLayout->addWidget(new QLabel(QStringLiteral("已扣次数"), p_card));
    cardLayout->addWidget(E_DecCounter);
    cardLayout->addWidget(btnDecMoney);
    connect(btnDecMoney, &QPushButton::clicked, this, &TFEditGoodsSale::btnDecMoneyClick);
    p_card->hide();

    auto *header = new QGridLayout;
    int r = 0;
    // Puts a label and its box side by side in the current row. Each logical column takes two grid
    // columns, so col 2 puts the label in grid column 4 and the box in 5. The row variable is
    // captured by reference, which is why the ++r between the groups moves later calls down.
    auto place = [&](int col, const QString &label, QWidget *w) {
        if (!label.isEmpty())
            header->addWidget(new QLabel(label, this), r, col * 2);
        header->addWidget(w, r, col * 2 + 1);
    };
    place(0, QStringLiteral("销售单号"), E_SaleNo);
    place(1, QStringLiteral("销售日期"), DE_SaleDate);
    header->addWidget(btnCustom, r, 4);
    header->addWidget(DBCB_PID, r, 5);
    header->addWidget(btnSelectCustom, r, 6);
    ++r;
    place(0, QStringLiteral("现有积分"), E_NowPoint);
    place(1, QStringLiteral("客户所属目录"), E_ClassName);
    header->addWidget(rbRetail, r, 4);
    header->addWidget(rbWhole, r, 5);
    ++r;
    header->addWidget(btnSendList, r, 0);
    header->addWidget(cbbSend, r, 1);
    header->addWidget(btnPayList, r, 2);
    header->addWidget(cbbPay, r, 3);
    header->addWidget(btnNameList, r, 4);
    header->addWidget(cbbWhoSale, r, 5);
    ++r;
    place(0, QStringLiteral("开票日期"), E_InvoiceDate);
    place(1, QStringLiteral("合同编号"), E_ContractNo);
    place(2, QStringLiteral("备注"), DBEdit2);
    ++r;
    place(0, QStringLiteral("销售金额"), E_SaleMoney);
    place(1, QStringLiteral("已收金额"), E_RecieveMoney);
    place(2, QStringLiteral("未收金额"), E_NotRecieveMoney);
    ++r;
    place(0, QStringLiteral("完成收款日期"), E_SendDate);
    header->addWidget(lblIsPay, r, 2);
    m_billStyle = new BillStyleBox(this);
    header->addWidget(m_billStyle, r, 3, 1, 4);

    DBGE_Slave = new QTableView(this);
    DBGE_Slave->setObjectName(QStringLiteral("DBGE_Slave"));
    DBGE_Slave->setModel(m_model);
    DBGE_Slave->setEditTriggers(QAbstractItemView::AllEditTriggers);
    DBGE_Slave->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGE_Slave->setContextMenuPolicy(Qt::CustomContextMenu);
    DBGE_Slave->verticalHeader()->hide();
    lblFooter = new QLabel(this);
    lblFooter->setObjectName(QStringLiteral("lblFooter"));

    PHelpMoney = new QFrame(this);
    PHelpMoney->setObjectName(QStringLiteral("PHelpMoney"));
    c1 = FormKit::edit(PHelpMoney, "c1");
    c2 = readOnlyEdit(PHelpMoney, "c2");
    c3 = readOnlyEdit(PHelpMoney, "c3");
    auto *help = new QHBoxLayout(PHelpMoney);
    help->addWidget(new QLabel(QStringLiteral("计算器："), PHelpMoney));
    help->addWidget(new QLabel(QStringLiteral("应收"), PHelpMoney));
    help->addWidget(c2);
    help->addWidget(new QLabel(QStringLiteral("收款"), PHelpMoney));
    help->addWidget(c1);
    help->addWidget(new QLabel(QStringLiteral("找零"), PHelpMoney));
    help->addWidget(c3);
    PHelpMoney->hide();

    BB_save = FormKit::button(this, "BB_save", QStringLiteral("保存(&S)"));
    BB_savePrint = FormKit::button(this, "BB_savePrint", QStringLiteral("保存并打印(F9)"));
    btnPreview = FormKit::button(this, "btnPreview", QStringLiteral("打印预览"));
    BB_print = FormKit::button(this, "BB_print", QStringLiteral("打印(&P)"));
    btnBatchDiscount = FormKit::button(this, "btnBatchDiscount", QStringLiteral("批量折扣"));
    btnModi = FormKit::button(this, "btnModi", QStringLiteral("修改"));
    btnSaveModi = FormKit::button(this, "btnSaveModi", QStringLiteral("保存修改"));
    SBPayout = FormKit::button(this, "SBPayout", QStringLiteral("费用"));
    btnRecieve = FormKit::button(this, "btnRecieve", QStringLiteral("收款明细"));
    btnDefaultReport = FormKit::button(this, "btnDefaultReport", QStringLiteral("默认报表"));
    btnRetail = FormKit::button(this, "btnRetail", QStringLiteral("设置"));
    btn1 = FormKit::button(this, "btn1", QStringLiteral("完成收款日期"));
    btnTools = FormKit::button(this, "btnTools", QStringLiteral("小工具"));
    bb_exit = FormKit::button(this, "bb_exit", QStringLiteral("关闭(&X)"));
    m_toolsMenu = new QMenu(this);
    connect(m_toolsMenu->addAction(QStringLiteral("打印快递单")), &QAction::triggered, this, [this] {
        if (m_draft.customId <= 0) {
            Prompt::warn(this, QStringLiteral("请选择客户！"));
            return;
        }
        TFPrintExpress::open(this, QString::number(m_draft.customId));
    });
    connect(m_toolsMenu->addAction(QStringLiteral("跟踪提醒")), &QAction::triggered, this, &TFEditGoodsSale::followUpClick);
    connect(m_toolsMenu->addAction(QStringLiteral("发短信")), &QAction::triggered, this, &TFEditGoodsSale::smsClick);
    btnTools->setMenu(m_toolsMenu);
    // QDialog presses an auto-default button when Enter is not consumed by the focused widget.
    // Enter ends scans and moves between boxes here, so without this loop it could trigger a
    // button by accident.
    for (QPushButton *b : {BB_save, BB_savePrint, btnPreview, BB_print, btnBatchDiscount, btnModi, btnSaveModi, SBPayout,
                           btnRecieve, btnDefaultReport, btnRetail, btn1, btnTools, bb_exit, btnCustom, btnSelectCustom,
                           btnSendList, btnPayList, btnNameList, btnDecMoney})
        b->setAutoDefault(false);
    // A bill prints and a card is charged once the sale is saved.
    for (QPushButton *b : {btnPreview, BB_print, btnDecMoney})
        b->setEnabled(false);
    // Fees belong to a stored sale number, so the button stays hidden until setNewSaleMode(false)
    // shows it.
    SBPayout->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(p_card);
    layout->addWidget(DBGE_Slave, 1);
    layout->addWidget(lblFooter);
    layout->addWidget(PHelpMoney);
    // Two rows of buttons, in their order: in one the window would not fit a 1024-pixel screen.
    const QList<QPushButton *> all{BB_save,    BB_savePrint,     btnPreview, BB_print, btnBatchDiscount,
                                   btnModi,    btnSaveModi,      SBPayout,   btnRecieve, btnDefaultReport,
                                   btnRetail,  btn1,             btnTools,   bb_exit};
    // Cuts the list into rows of seven: with 14 buttons the loop runs for first = 0 and first = 7.
    // mid() returns a shorter piece at the end, so another button would simply start a third row.
    for (qsizetype first = 0; first < all.size(); first += 7) {
        auto *buttons = new QHBoxLayout;
        for (QPushButton *b : all.mid(first, 7))
            buttons->addWidget(b);
        layout->addLayout(buttons);
    }
    // A scanned or typed barcode is seen whole in 货号 beside its ellipsis, at every size.
    const int gridWidth = GoodsEntry::fitColumns(DBGE_Slave, SaleLinesModel::GoodsNo, SaleLinesModel::GoodsName);
    const QMargins margins = layout->contentsMargins();
    // The width is the larger of 980 and what the fitted columns need with both margins, so wider
    // columns enlarge the window rather than get squeezed.
    resize(qMax(980, gridWidth + margins.left() + margins.right()), 620);

    connect(btnCustom, &QPushButton::clicked, this, &TFEditGoodsSale::customClick);
    connect(btnSelectCustom, &QPushButton::clicked, this, &TFEditGoodsSale::customClick);
    connect(BB_save, &QPushButton::clicked, this, &TFEditGoodsSale::btnSaveClick);
    connect(BB_savePrint, &QPushButton::clicked, this, &TFEditGoodsSale::savePrintClick);
    auto *f9 = new QShortcut(QKeySequence(Qt::Key_F9), this);
    connect(f9, &QShortcut::activated, this, [this] {
        if (BB_savePrint->isEnabled())
            BB_savePrint->click();
    });
    connect(btnPreview, &QPushButton::clicked, this, [this] { printSaleOrder(true); });
    connect(BB_print, &QPushButton::clicked, this, [this] { printSaleOrder(false); });
    connect(btnDefaultReport, &QPushButton::clicked, this, [this] {
        TFBillStyle styles(this);
        if (styles.exec() == 1)
            m_billStyle->loadPrintStyles();
    });
    // Saving the setup can change decimals and default styles, so the draft takes the new
    // configuration, the grid is redrawn and the print style is chosen again. Cancelling leaves
    // all three as they were.
    connect(btnRetail, &QPushButton::clicked, this, [this] {
        TFRetailSetup setup(this);
        if (setup.exec() != 1)
            return;
        m_draft.config = RetailConfig::load(); // quantities follow the new decimals
        m_model->reload();
        selectStyleOfPriceMode();
    });
    connect(btn1, &QPushButton::clicked, this, [this] {
        TFSaveConfirm payment(this);
        payment.exec();
    });
    connect(btnBatchDiscount, &QPushButton::clicked, this, &TFEditGoodsSale::btnBatchDiscountClick);
    connect(btnModi, &QPushButton::clicked, this, &TFEditGoodsSale::btnModiClick);
    connect(btnSaveModi, &QPushButton::clicked, this, &TFEditGoodsSale::btnSaveModiClick);
    connect(SBPayout, &QPushButton::clicked, this, &TFEditGoodsSale::SBPayoutClick);
    connect(btnRecieve, &QPushButton::clicked, this, &TFEditGoodsSale::btnRecieveClick);
    connect(bb_exit, &QPushButton::clicked, this, &TFEditGoodsSale::reject);
    connect(btnSendList, &QPushButton::clicked, this,
            [this] { editPickList(cbbSend, sendFile, QStringLiteral("编辑送货方式")); });
    connect(btnPayList, &QPushButton::clicked, this,
            [this] { editPickList(cbbPay, payFile, QStringLiteral("编辑付款方式")); });
    connect(btnNameList, &QPushButton::clicked, this, &TFEditGoodsSale::editSalespeople);
    // idClicked comes only from a user's click. showHeader checks a button in code to display the
    // stored mode, and that must not run the handler, which would apply the price mode to the
    // lines again.
    connect(Dbrg_retail, &QButtonGroup::idClicked, this, &TFEditGoodsSale::applyPriceModeClick);
    // textEdited reports typing only, so the setText in showHeader does not come back here. Since
    // this handler keeps sendDate current on each keystroke, readHeader does not read the box.
    connect(E_SendDate, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!isNewSale())
            return;
        // A valid sendDate is what marks the sale as paid. Empty text gives an invalid date and so
        // unpaid, a full 2024-05-06 gives that day, and a half-typed 2024-0 counts as today until
        // the rest is entered.
        m_draft.sendDate = text.trimmed().isEmpty() ? QDate() : QDate::fromString(text.trimmed(), QString::fromLatin1(dateFormat));
        if (!text.trimmed().isEmpty() && !m_draft.sendDate.isValid())
            m_draft.sendDate = Clock::today(); // a date typed another way still means paid
        showTotals();
    });
    connect(DBGE_Slave, &QWidget::customContextMenuRequested, this, &TFEditGoodsSale::gridMenu);
    connect(c1, &QLineEdit::textChanged, this, &TFEditGoodsSale::showChange);
    DBGE_Slave->installEventFilter(this);
}

void TFEditGoodsSale::loadPickLists()
{
    fillCombo(cbbSend, loadList(sendFile));
    fillCombo(cbbPay, loadList(payFile));
    fillCombo(cbbWhoSale, loadList(TFSaleList::fileName()), true);
}

// The enabled state of BB_save is the only record of the mode. Disabling that button for another
// purpose, for instance during a long save, would make the whole window behave as if a stored sale
// were open.
bool TFEditGoodsSale::isNewSale() const
{
    return BB_save->isEnabled();
}

// Starts an empty sale, for the given customer if there is one. A blank id, or one for which no
// customer can be loaded, leaves the sale without a customer, and saveSale asks for one later. The
// mode is set before showTotals, which takes its figures from the draft only for a new sale.
void TFEditGoodsSale::newSale(const QString &customId)
{
    QSqlDatabase db = Database::connection();
    const RetailConfig config = RetailConfig::load();
    m_customer.reset();
    if (!customId.trimmed().isEmpty()) {
        const auto customer = SaleCustomer::load(db, customId.trimmed().toInt());
        if (customer)
            m_customer = customer.value();
    }
    const QDate today = Clock::today();
    // The number is only a proposal for display and for the draft. After saving, the window goes
    // on with the number the save returns, so nothing should rely on this one before then.
    const RecordNumbers::Drawn proposed = RecordNumbers::nextOrderNumber(db, RecordNumbers::Book::Sales, today);
    // Only the presence of this file counts here: when it exists, the new draft is started as
    // unpaid.
    const bool unpaid = QFile::exists(AppPaths::file(SaleDraft::defaultPayFileName()));
    m_draft = SaleDraft::start(config, today, unpaid, m_customer, proposed.number);
    m_saved = false;
    setNewSaleMode(true);
    showHeader();
    selectStyleOfPriceMode();
    showCustomer();
    m_model->reload();
    showTotals();
    goToCell(0, SaleLinesModel::GoodsNo);
}

// Loads a stored sale and switches the window to viewing it. Returns false without touching the
// window when the sale can't be loaded; a failed read is reported, a missing sale is not, so a
// caller that wants a message for that case has to give it.
bool TFEditGoodsSale::EditState(const QString &saleNo)
{
    QSqlDatabase db = Database::connection();
    const auto saved = SaleDraft::loadSaved(db, saleNo, RetailConfig::load());
    if (!saved) {
        if (saved.isFailed())
            Prompt::error(this, saved.error());
        return false;
    }
    m_draft = saved.value();
    m_customer.reset();
    if (m_draft.customId > 0) {
        const auto customer = SaleCustomer::load(db, m_draft.customId);
        if (customer)
            m_customer = customer.value();
    }
    // The number and the saved flag have to be set before setNewSaleMode, which reads the fees by
    // this number and looks at the flag for the title. The draft has to be loaded by then as well,
    // because refreshFees writes the fee sum into it.
    m_currentSaleNo = saleNo;
    m_saved = true;
    setNewSaleMode(false);
    showHeader();
    selectStyleOfPriceMode();
    showCustomer();
    m_model->reload();
    showTotals();
    return true;
}

// Switches the controls between entering a new sale and viewing a stored one. BB_save comes first
// because isNewSale reads it. With a stored sale the grid and header are locked, btnSaveModi stays
// off until btnModi is clicked, and the fees are read from the database.
void TFEditGoodsSale::setNewSaleMode(bool isNew)
{
    BB_save->setEnabled(isNew);
    btnPreview->setEnabled(!isNew);
    BB_print->setEnabled(!isNew);
    btnDecMoney->setEnabled(!isNew);
    btnBatchDiscount->setVisible(isNew);
    btnModi->setEnabled(!isNew);
    btnSaveModi->setEnabled(false);
    m_model->setReadOnly(!isNew);
    lockHeader(!isNew);
    rbRetail->setEnabled(isNew);
    rbWhole->setEnabled(isNew);
    setReadOnly(E_SendDate, !isNew);
    btnRecieve->setEnabled(!isNew);
    if (!isNew) {
        SBPayout->show();
        refreshFees();
        // Once this window has stored something, it keeps the title it has, so a reload after a
        // line change does not rename it. A sale that was merely opened has m_saved set but a
        // result other than Stored, and gets the viewing title.
        setWindowTitle(m_saved && m_result == Stored ? windowTitle() : QStringLiteral("查看销售登记单"));
    }
}

// Covers only the header fields that btnModi may open again. The price mode buttons and E_SendDate
// are left out, so callers switch the former themselves, and the latter follows setNewSaleMode
// alone.
void TFEditGoodsSale::lockHeader(bool locked)
{
    DE_SaleDate->setReadOnly(locked);
    for (QComboBox *combo : {cbbSend, cbbPay, cbbWhoSale})
        combo->setEnabled(!locked);
    for (QLineEdit *edit : {DBEdit2, E_InvoiceDate, E_ContractNo})
        setReadOnly(edit, locked);
    for (QPushButton *b : {btnSendList, btnPayList, btnNameList})
        b->setEnabled(!locked);
}

// Writes the draft into the header boxes and overwrites whatever they hold. Invalid invoice and
// send dates become empty text, but the sale date box can't be empty, so an invalid date is shown
// as today.
void TFEditGoodsSale::showHeader()
{
    E_SaleNo->setText(m_draft.saleNo);
    DE_SaleDate->setDate(m_draft.saleDate.isValid() ? m_draft.saleDate : Clock::today());
    cbbSend->setEditText(m_draft.howSend);
    cbbPay->setEditText(m_draft.howPay);
    cbbWhoSale->setEditText(m_draft.salesperson);
    E_InvoiceDate->setText(m_draft.invoiceDate.isValid() ? m_draft.invoiceDate.toString(QString::fromLatin1(dateFormat)) : QString());
    E_ContractNo->setText(m_draft.contractNo);
    DBEdit2->setText(m_draft.remark);
    E_SendDate->setText(m_draft.sendDate.isValid() ? m_draft.sendDate.toString(QString::fromLatin1(dateFormat)) : QString());
    Dbrg_retail->button(m_draft.priceMode)->setChecked(true);
    DBGE_Slave->setColumnHidden(SaleLinesModel::No, false);
}

// Copies the header boxes into the draft, except for sendDate and priceMode, which their own
// handlers maintain. An invoice date that does not parse becomes invalid, so the next showHeader
// empties that box.
void TFEditGoodsSale::readHeader()
{
    m_draft.saleDate = DE_SaleDate->date();
    m_draft.howSend = cbbSend->currentText();
    m_draft.howPay = cbbPay->currentText();
    m_draft.salesperson = cbbWhoSale->currentText();
    m_draft.invoiceDate = QDate::fromString(E_InvoiceDate->text().trimmed(), QString::fromLatin1(dateFormat));
    m_draft.contractNo = E_ContractNo->text();
    m_draft.remark = DBEdit2->text();
}

// For a new sale the amounts are computed from the draft; for a stored one they come from the
// database, as receipts are recorded there and not in the lines. If that read gives nothing, the
// sale amount falls back to the draft's total and the two receipt boxes keep their previous text.
void TFEditGoodsSale::showTotals()
{
    Decimal saleMoney = m_draft.total();
    if (isNewSale()) {
        E_RecieveMoney->setText(m_draft.received().toText(2));
        E_NotRecieveMoney->setText(m_draft.notReceived().toText(2));
    } else {
        const auto payment = ExpenseBook::salePayment(Database::connection(), m_draft.saleNo);
        if (payment) {
            saleMoney = payment.value().saleMoney;
            E_RecieveMoney->setText(payment.value().received.toText(2));
            E_NotRecieveMoney->setText(payment.value().open.toText(2));
        }
    }
    E_SaleMoney->setText(saleMoney.toText(2));
    // The change calculator follows a saved sale whose lines were changed since.
    if (!PHelpMoney->isHidden())
        setDue(saleMoney);
    lblIsPay->setText(m_draft.sendDate.isValid() ? QStringLiteral("已完成") : QStringLiteral("未完成"));
    lblFooter->setText(QStringLiteral("总计  数量 %1  金额 %2  积分 %3")
                           .arg(m_draft.amountSum().toText(SaleDraft::decimalsOf(m_draft.amountFormat())),
                                m_draft.moneySum().toText(2), m_draft.pointsSum().toText(2)));
}

// Shows the customer, the card and what was already deducted for this sale. Without a customer the
// boxes are emptied, so nothing of a previous one remains. It relies on m_saved and
// m_currentSaleNo, which is why EditState sets both beforehand.
void TFEditGoodsSale::showCustomer()
{
    DBCB_PID->setText(m_customer ? m_customer->show : QString());
    E_NowPoint->setText(m_customer ? m_customer->nowPoint : QString());
    E_ClassName->setText(m_customer ? m_customer->className : QString());
    E_CardType->setText(m_draft.cardType);
    E_RemainMoney->setText(m_customer ? m_customer->remainMoney : QString());
    E_RemainCount->setText(m_customer ? m_customer->remainCount : QString());
    // Deductions exist only for a stored sale, so an unsaved one skips the query and takes the
    // not-found result, which leaves both boxes blank.
    const auto deducted = m_saved ? SaleDeducted::load(Database::connection(), m_currentSaleNo)
                                  : Fetched<SaleDeducted>::notFound();
    E_DecMoney->setText(deducted ? deducted.value().decMoney.toText(2) : QString());
    E_DecCounter->setText(deducted ? QString::number(deducted.value().decCounter) : QString());
    p_card->setVisible(m_draft.cardType == cardManual || m_draft.cardType == cardManualNoCard);
}

// Charges the customer's card for a stored sale, in steps that each may stop it: card type,
// customer, password, open amount, then the deduction dialog. The type is tested again although
// showCustomer hides the panel for other types.
void TFEditGoodsSale::btnDecMoneyClick()
{
    if (m_draft.cardType != cardManual && m_draft.cardType != cardManualNoCard) {
        Prompt::info(this, QStringLiteral("会员卡类型是“销售时手动扣卡金额和次数”或者“销售时手动扣金额和次数(无卡)”才可以扣款！"),
                     getAppTitle());
        return;
    }
    // The customer is read again rather than taken from m_customer, so the password is checked
    // against the record as it is now and not as it was when the sale was opened.
    const auto customer = SaleCustomer::load(Database::connection(), m_draft.customId);
    if (!customer) {
        Prompt::error(this, customer.isFailed() ? customer.error() : QStringLiteral("没有客户记录！"));
        return;
    }
    // An empty stored password means that none is asked for. Otherwise the typed text is first
    // converted by CardBlocks::passwordText, because the comparison is made in that form;
    // cancelling the prompt ends the deduction.
    if (!customer.value().cardPass.isEmpty()) {
        const std::optional<QString> typed =
            Prompt::askPassword(this, QStringLiteral("请输入密码："), QStringLiteral("密码验证"));
        if (!typed)
            return;
        if (CardBlocks::passwordText(*typed) != customer.value().cardPass) {
            Prompt::info(this, QStringLiteral("密码错误！"), getAppTitle());
            return;
        }
    }
    const auto deducted = SaleDeducted::load(Database::connection(), m_currentSaleNo);
    if (!deducted) {
        Prompt::error(this, deducted.isFailed() ? deducted.error() : QStringLiteral("没有销售单：") + m_currentSaleNo);
        return;
    }
    TFSaleDec deduction(this);
    deduction.setSaleDeduction(m_draft.cardType, m_draft.customId, deducted.value().remaining().toDouble(),
                               m_currentSaleNo);
    if (deduction.exec() != 1)
        return;
    m_result = Stored;
    // The balance the deduction left, and the sale's deducted columns.
    const auto reread = SaleCustomer::load(Database::connection(), m_draft.customId);
    if (reread)
        m_customer = reread.value();
    showCustomer();
}

// Gives the sale another customer; an unknown id changes nothing. The header is read first because
// showHeader redraws it from the draft, and a remark typed a moment ago would otherwise be
// replaced by the older one.
void TFEditGoodsSale::setCustom(const QString &customId)
{
    const auto customer = SaleCustomer::load(Database::connection(), customId.trimmed().toInt());
    if (!customer) {
        if (customer.isFailed())
            Prompt::error(this, customer.error());
        return;
    }
    readHeader();
    m_customer = customer.value();
    m_draft.setCustomer(*m_customer);
    showHeader();
    showCustomer();
}

// Applies a clicked price mode to the draft, with the mode equal to the button's id. The
// configuration is loaded again first, so the change works with the present settings, and typed
// header text is saved into the draft before showHeader redraws it.
void TFEditGoodsSale::applyPriceModeClick(int mode)
{
    readHeader();
    m_draft.config = RetailConfig::load();
    m_draft.applyPriceMode(mode);
    showHeader();
    m_model->reload();
    selectStyleOfPriceMode();
}

// Goes by the checked button and not by the draft, so showHeader has to run before it when a sale
// is opened. A negative default style means no preference, and the user's current selection stays.
void TFEditGoodsSale::selectStyleOfPriceMode()
{
    const RetailConfig config = RetailConfig::load();
    const int style = (Dbrg_retail->checkedId() == 1 ? config.whole : config.retail).defaultStyle;
    if (style >= 0)
        m_billStyle->selectStyle(style);
}

void TFEditGoodsSale::customClick()
{
    // For a new sale this opens the customer picker, and its exec result is not used. Whoever
    // needs to know whether a customer was chosen, as saveSale does, looks at m_draft.customId
    // afterwards. For a stored sale the customer can only be viewed or edited, not exchanged.
    if (isNewSale()) {
        TFSearchPerson picker(this);
        if (m_draft.customId > 0)
            picker.selectCustomer(QString::number(m_draft.customId));
        picker.exec();
        return;
    }
    if (m_draft.customId > 0) {
        TFEditPerson editor(this);
        if (editor.EditState(QString::number(m_draft.customId)))
            editor.exec();
    }
}

int TFEditGoodsSale::currentRow() const
{
    return m_entry->currentRow();
}

void TFEditGoodsSale::goToCell(int row, int column)
{
    m_entry->goToCell(row, column);
}

KeyBurstDetector &TFEditGoodsSale::scanner()
{
    return m_entry->scanner();
}

void TFEditGoodsSale::editCell(int row, int column, const QString &text)
{
    m_entry->editCell(row, column, text);
}

void TFEditGoodsSale::afterLineChange(int row)
{
    m_model->lineChanged(row);
    showTotals();
}

// Takes the text of an edited grid cell to the matching setter of the draft. The two goods columns
// are handed to GoodsEntry and return at once; the others end in afterLineChange, since one
// changed figure can alter the rest of the line and the totals.
void TFEditGoodsSale::cellEdited(int row, int column, const QString &text)
{
    switch (column) {
    case SaleLinesModel::GoodsNo:
    case SaleLinesModel::GoodsName:
        m_entry->textTyped(row, column, text);
        return;
    case SaleLinesModel::Amount:
    case SaleLinesModel::Price:
    case SaleLinesModel::Discount:
    case SaleLinesModel::Money:
    case SaleLinesModel::Points: {
        const SaleDraft::Edit edit = column == SaleLinesModel::Amount     ? m_draft.setAmount(row, text)
                                     : column == SaleLinesModel::Price    ? m_draft.setPrice(row, text)
                                     : column == SaleLinesModel::Discount ? m_draft.setDiscount(row, text)
                                     : column == SaleLinesModel::Money    ? m_draft.setMoney(row, text)
                                                                          : m_draft.setPoints(row, text);
        // These three outcomes are refusals: the row is redrawn to drop the typed text, the cursor
        // returns to the cell and the totals are left alone.
        if (edit == SaleDraft::Edit::DiscountRange || edit == SaleDraft::Edit::TooLarge
            || edit == SaleDraft::Edit::BeyondLimits) {
            Prompt::warn(this, edit == SaleDraft::Edit::TooLarge       ? SaleDraft::tooLargeText()
                               : edit == SaleDraft::Edit::BeyondLimits ? m_draft.refusal()
                                                                       : QStringLiteral("折扣必须是0和1之间的小数！"));
            m_model->lineChanged(row);
            goToCell(row, column);
            return;
        }
        // Unlike the refusals above, this one only warns. The code goes on to afterLineChange, so
        // the row and the totals are redrawn with what the draft now holds.
        if (edit == SaleDraft::Edit::MoneyDiscountRange)
            Prompt::warn(this, QStringLiteral("根据您输入的金额计算的折扣已超出范围。\r\n\r\n折扣必须是0和1之间的小数。"));
        break;
    }
    case SaleLinesModel::Remark:
        m_draft.setRemark(row, text);
        break;
    default:
        return;
    }
    afterLineChange(row);
}

bool TFEditGoodsSale::fillLineFromGoods(int row, const QSqlRecord &goods)
{
    if (row < 0 || row >= m_draft.lines.size())
        return false;
    const int goodsLibId = goods.value(QStringLiteral("GoodsLibId")).toInt();
    QString lastPrice;
    // The price this customer last paid is looked up only when a customer is set. Without one, or
    // when the lookup gives nothing, fillLine receives an empty text.
    if (m_draft.customId > 0) {
        const auto paid = SaleDraft::lastPrice(Database::connection(), m_draft.customId, goodsLibId);
        if (paid)
            lastPrice = paid.value();
    }
    m_draft.fillLine(row, goods, lastPrice);
    m_model->reload();
    afterLineChange(row);
    return true;
}

void TFEditGoodsSale::setPickedGoodsId(const QString &goodsLibId)
{
    m_entry->setPickedGoodsId(goodsLibId.toInt());
}

// Spreads a new total over the lines through the draft. When the draft declines the total, nothing
// is redrawn because nothing is taken over.
void TFEditGoodsSale::setNewTotal(const Decimal &total)
{
    if (m_draft.applyBatchTotal(total)) {
        m_model->reload();
        showTotals();
    }
}

bool TFEditGoodsSale::eventFilter(QObject *watched, QEvent *event)
{
    // As a filter on the application this sees the events of every widget, so everything but key
    // presses is passed on first. The window test below then leaves alone the keys typed into
    // dialogs opened on top of this one.
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != this)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // The scanner check comes before the handling of Enter, because the Enter that ends a scan
    // must not also move the focus.
    if (m_entry->filterKey(watched, key))
        return true;
    // Enter moves through the header's boxes.
    const bool inGrid = widget == DBGE_Slave || DBGE_Slave->isAncestorOf(widget);
    // Applies to line edits and combos of a new sale only; the parent test catches the line edit
    // inside an editable combo. Buttons are not matched, and the grid, E_SendDate and DBEdit2 are
    // excluded, so Enter keeps its usual meaning there.
    if (!inGrid && isNewSale() && widget != E_SendDate && widget != DBEdit2 && KeyBurstDetector::characterOf(key->key(), key->text()) == QLatin1Char('\r')
        && (qobject_cast<QLineEdit *>(widget) || qobject_cast<QComboBox *>(widget->parentWidget())
            || qobject_cast<QComboBox *>(widget))) {
        focusNextChild();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFEditGoodsSale::gridMenu(const QPoint &pos)
{
    QMenu menu(this);
    if (isNewSale()) {
        menu.addAction(QStringLiteral("新增"), m_entry, &GoodsEntry::appendLine);
        menu.addAction(QStringLiteral("删除"), m_entry, &GoodsEntry::deleteLine)->setEnabled(m_model->rowCount() > 0);
        const QModelIndex at = DBGE_Slave->indexAt(pos);
        if (at.isValid() && (at.column() == SaleLinesModel::GoodsNo || at.column() == SaleLinesModel::GoodsName))
            menu.addAction(QStringLiteral("选择商品..."), m_entry, &GoodsEntry::pickForCell);
    } else {
        // Each change of a stored sale's lines is stored at once; the sale is then read again.
        const int row = currentRow();
        // The stored line ids are matched to the grid by position, which holds only while both
        // list the lines in the same order. With three ids, row 1 takes the second; row 3, no row
        // or a failed read gives 0, and the commands that need a line are disabled.
        const auto ids = SavedSaleLines::lineIds(Database::connection(), m_currentSaleNo);
        const int lineId = ids && row >= 0 && row < ids.value().size() ? ids.value().at(row) : 0;
        // Rereads the sale after a stored change and puts the cursor back on the given line. The
        // id is looked up again because its row may have moved; an id that is not found, such as
        // the 0 passed after a deletion, leads to row 0.
        const auto reopenAt = [this](int id) {
            m_result = Stored;
            EditState(m_currentSaleNo);
            const auto shown = SavedSaleLines::lineIds(Database::connection(), m_currentSaleNo);
            const int at = shown ? int(shown.value().indexOf(id)) : -1;
            goToCell(at >= 0 ? at : 0, SaleLinesModel::GoodsNo);
        };
        menu.addAction(QStringLiteral("追加销售商品"), this, [this, reopenAt] {
            if (const int added = SavedLineCommands::appendLine(this, m_currentSaleNo, m_draft.priceMode))
                reopenAt(added);
        });
        menu.addAction(QStringLiteral("修改已销售商品"), this, [this, lineId, reopenAt] {
            if (SavedLineCommands::changeLine(this, lineId, m_draft.priceMode))
                reopenAt(lineId);
        })->setEnabled(lineId > 0);
        menu.addAction(QStringLiteral("删除已销售商品"), this, [this, lineId, row, reopenAt] {
            if (SavedLineCommands::deleteLine(this, lineId)) {
                reopenAt(0);
                // Stays near the deleted line. Deleting row 2 of three leaves two lines, so min(2,
                // 1) gives row 1; when no line is left, the -1 is raised to 0.
                goToCell(qMax(0, qMin(row, int(m_draft.lines.size()) - 1)), SaleLinesModel::GoodsNo);
            }
        })->setEnabled(lineId > 0);
    }
    // For a scroll area such as the table, the menu position is given in viewport coordinates, so
    // it is mapped from the viewport. Mapping from the table itself would shift the menu by the
    // header's height.
    menu.exec(DBGE_Slave->viewport()->mapToGlobal(pos));
}

void TFEditGoodsSale::editPickList(QComboBox *combo, const QString &file, const QString &caption)
{
    TFHowSendList list(this);
    list.setWindowTitle(caption);
    list.loadList(AppPaths::file(file));
    // The combo is filled again only after an accepted edit and when the list file is there;
    // otherwise it keeps the items it has. fillCombo preserves the chosen text even if it was
    // removed from the list.
    if (list.exec() == QDialog::Accepted && QFile::exists(PickList::resolve(AppPaths::file(file))))
        fillCombo(combo, loadList(file));
}

void TFEditGoodsSale::editSalespeople()
{
    TFSaleList list(this);
    if (list.exec() == 1 && QFile::exists(PickList::resolve(AppPaths::file(TFSaleList::fileName()))))
        fillCombo(cbbWhoSale, loadList(TFSaleList::fileName()), true);
}

void TFEditGoodsSale::btnBatchDiscountClick()
{
    if (m_draft.total().isZero()) {
        Prompt::warn(this, QStringLiteral("您没有添加销售商品！"));
        return;
    }
    TFCalDiscount dialog(this);
    // The dialog starts from the present total and only returns a new one; the lines change when
    // setNewTotal hands it to the draft.
    dialog.setOldMoney(m_draft.total());
    if (dialog.exec() == 1)
        setNewTotal(dialog.newTotal());
}

void TFEditGoodsSale::btnSaveClick()
{
    saveSale(false);
}

void TFEditGoodsSale::savePrintClick()
{
    // The F9 shortcut calls click(), which does not move the focus, so a grid cell may still be
    // open. Taking the focus closes its editor and delivers the text before anything is saved or
    // printed.
    BB_savePrint->setFocus();
    // A new sale has to be saved before it prints, and a refused save ends here. A stored sale
    // skips the save and is printed again as it is.
    if (isNewSale() && !saveSale(true))
        return;
    if (!m_currentSaleNo.isEmpty())
        SaleBillPrinter::printSale(this, m_currentSaleNo, m_billStyle->selectedTemplate(), ReportPrinter::Mode::Print);
}

void TFEditGoodsSale::printSaleOrder(bool preview)
{
    if (m_currentSaleNo.isEmpty())
        return;
    SaleBillPrinter::printSale(this, m_currentSaleNo, m_billStyle->selectedTemplate(),
                               preview ? ReportPrinter::Mode::Preview : ReportPrinter::Mode::PrintWithDialog);
}

// Checks and stores a new sale, then reopens it as a stored one. With quiet set, only the message
// about success is dropped; warnings and errors still appear. Until the save succeeds the window
// stays in new mode, so after a false result the user can correct the sale and try again.
bool TFEditGoodsSale::saveSale(bool quiet)
{
    if (!isNewSale())
        return false;
    // Typed values join their lists before any check, so a refused sale still keeps them.
    fillCombo(cbbSend, SaleSaver::growPickList(AppPaths::file(sendFile), comboItems(cbbSend), cbbSend->currentText()));
    fillCombo(cbbPay, SaleSaver::growPickList(AppPaths::file(payFile), comboItems(cbbPay), cbbPay->currentText()));
    fillCombo(cbbWhoSale,
              SaleSaver::growPickList(AppPaths::file(TFSaleList::fileName()), comboItems(cbbWhoSale), cbbWhoSale->currentText()),
              true);
    readHeader();

    // A missing customer opens the picker right away and is then tested again, so choosing one
    // there lets the same save continue.
    if (m_draft.customId <= 0) {
        Prompt::warn(this, QStringLiteral("请选择客户！"));
        customClick();
        if (m_draft.customId <= 0) {
            Prompt::warn(this, QStringLiteral("请点击左边蓝色的“客户”选择客户。"));
            return false;
        }
    }
    // An open cell editor holds text that the draft does not know yet. Moving the focus to the
    // grid sends it through cellEdited; without this the checks and the save would use the cell's
    // old value.
    QWidget *focused = QApplication::focusWidget();
    if (focused && focused != DBGE_Slave && DBGE_Slave->isAncestorOf(focused))
        DBGE_Slave->setFocus(); // commits the cell being edited
    if (const auto refusal = SaleSaver::checkLines(m_draft)) {
        Prompt::warn(this, refusal->message);
        using Cell = SaleSaver::LineRefusal::Cell;
        // Translates the refused field into a grid column so the cursor lands on the cell to
        // correct. A refusal that names none of these fields goes to the goods number.
        const int column = refusal->cell == Cell::Price      ? SaleLinesModel::Price
                           : refusal->cell == Cell::Amount   ? SaleLinesModel::Amount
                           : refusal->cell == Cell::Discount ? SaleLinesModel::Discount
                           : refusal->cell == Cell::Money    ? SaleLinesModel::Money
                           : refusal->cell == Cell::Points   ? SaleLinesModel::Points
                                                             : SaleLinesModel::GoodsNo;
        goToCell(refusal->row, column);
        return false;
    }
    // Cost warnings inform the user but do not stop the save.
    for (const QString &warning : SaleSaver::costWarnings(m_draft))
        Prompt::warn(this, warning);

    QSqlDatabase db = Database::connection();
    const SaleSaver::Saved saved = SaleSaver::save(db, m_draft);
    if (!saved) {
        Prompt::error(this, SaleSaver::failureText(saved.error));
        return false;
    }
    if (!quiet)
        Prompt::info(this, QStringLiteral("保存完成！"));
    // Set before EditState below, so that setNewSaleMode finds a stored result and does not switch
    // to the viewing title. The result also tells the caller later, through reject, that something
    // was written.
    m_result = Stored;
    m_saved = true;
    m_currentSaleNo = saved.saleNo;
    Session::instance()->setDataChanged(true);

    // Noted now because EditState replaces the draft; the calculator is to open for what the user
    // marked as paid before saving.
    const bool paid = m_draft.sendDate.isValid();
    // Compares the amount the save reported with the stored totals. The sale is already written at
    // this point, so an error or a mismatch is only announced at the end and the method still
    // returns true.
    const SaleSaver::TotalsCheck check = SaleSaver::checkStoredTotals(db, saved.saleNo, saved.saleMoney, Clock::today());
    EditState(saved.saleNo);
    setWindowTitle(QStringLiteral("商品销售登记"));
    if (paid)
        showChangeCalculator(check.due);
    if (!check.error.isEmpty())
        Prompt::error(this, check.error);
    else if (check.mismatch)
        Prompt::warn(this, QStringLiteral("销售金额计算出错，请核对！"));
    return true;
}

void TFEditGoodsSale::showChangeCalculator(const Decimal &due)
{
    // The window grows by 48 only when the panel is first shown; without this test each call would
    // make it taller.
    if (PHelpMoney->isHidden()) {
        PHelpMoney->show();
        resize(width(), height() + 48);
    }
    c1->clear();
    setDue(due);
}

// c2 has no signal connected, unlike c1, so the change has to be recomputed here explicitly
// whenever the due amount is set.
void TFEditGoodsSale::setDue(const Decimal &due)
{
    c2->setText(due.toText(2));
    showChange();
}

// Shows the amount paid less the amount due: 100 paid against 87.50 gives 12.50, and a negative
// result means that money is still missing. Text that can't be parsed falls back to a default
// Decimal, so a half-typed amount raises no message.
void TFEditGoodsSale::showChange()
{
    const Decimal paid = SaleDraft::parseCurrency(c1->text()).value_or(Decimal());
    const Decimal due = SaleDraft::parseCurrency(c2->text()).value_or(Decimal());
    c3->setText((paid - due).toText(2));
}

// Opens the header of a stored sale for changes. BB_save stays disabled, so isNewSale remains
// false and the lines are still changed only through the grid's menu.
void TFEditGoodsSale::btnModiClick()
{
    lockHeader(false);
    rbRetail->setEnabled(true);
    rbWhole->setEnabled(true);
    btnSaveModi->setEnabled(true);
}

void TFEditGoodsSale::btnSaveModiClick()
{
    readHeader();
    // The checked button decides, reduced to 0 or 1. If no button were checked, checkedId would be
    // -1 and the mode would become 0.
    m_draft.priceMode = Dbrg_retail->checkedId() == 1 ? 1 : 0;
    const SqlResult written = m_draft.saveHeaderChange(Database::connection());
    // On failure the header stays open with the typed values, so the user can save again; it is
    // locked only after the change is written.
    if (!written) {
        Prompt::error(this, QStringLiteral("修改出错！\n\r\n\r") + written.error);
        return;
    }
    Prompt::info(this, QStringLiteral("修改生效。"));
    lockHeader(true);
    rbRetail->setEnabled(false);
    rbWhole->setEnabled(false);
    btnSaveModi->setEnabled(false);
    m_result = Stored;
}

// Reads the fees of the current sale and updates both the button's caption and the draft's fee
// sum. After a failed read both keep their old values and an empty Decimal is returned, so the
// return value alone does not tell failure from no fees.
Decimal TFEditGoodsSale::refreshFees()
{
    const auto fees = ExpenseBook::saleFees(Database::connection(), m_currentSaleNo);
    if (!fees) {
        Prompt::error(this, QStringLiteral("更新费用出错！"));
        return {};
    }
    SBPayout->setText(ExpenseBook::feesCaption(fees.value()));
    m_draft.fees = fees.value().sum;
    return fees.value().sum;
}

// The fee and receipt lists write the sale's header with each change; the window only shows it.
void TFEditGoodsSale::SBPayoutClick()
{
    TFSalePay fees(this);
    fees.setSale(m_currentSaleNo);
    if (fees.exec() != TFSalePay::Changed)
        return;
    m_result = Stored;
    refreshFees();
}

void TFEditGoodsSale::btnRecieveClick()
{
    QSqlDatabase db = Database::connection();
    // The payment is read before and after the receipt list, so that the closing message can tell
    // what this visit changed.
    const auto before = ExpenseBook::salePayment(db, m_currentSaleNo);
    if (!before) {
        if (before.isFailed())
            Prompt::error(this, before.error());
        return;
    }
    TFRecieveList receipts(this);
    receipts.setSale(m_currentSaleNo, before.value().saleMoney.toDouble());
    if (receipts.exec() != TFRecieveList::Changed)
        return;
    m_result = Stored;
    const auto after = ExpenseBook::salePayment(db, m_currentSaleNo);
    if (!after) {
        if (after.isFailed())
            Prompt::error(this, after.error());
        return;
    }
    // The list may have set or cleared the payment date, so the draft takes it over first;
    // showHeader and showTotals both read it from there.
    m_draft.sendDate = after.value().sendDate;
    showHeader();
    showTotals();
    // The message needs a change as well as a settled sale. With 60 of 100 received before and 100
    // after, it appears; opening the list of a sale that was already paid and leaving the received
    // sum alone shows nothing.
    if (after.value().received != before.value().received && after.value().open.isZero())
        Prompt::info(this, QStringLiteral("收款完成，完成收款日期已自动填写为今天。"));
}

// Escape and the window's close button end here too, so the question about an unsaved sale can't
// be bypassed that way. Closing with done(m_result) instead of QDialog::reject lets the caller
// learn whether anything was stored.
void TFEditGoodsSale::reject()
{
    bb_exit->setFocus();
    if (isNewSale()
        && Prompt::ask(this, QStringLiteral("销售单没有保存，确定要退出吗？")) != Prompt::Yes)
        return;
    done(m_result);
}

// Checks the configured default customer and returns its id as text, or an empty text when there
// is none to use. An empty setting and an id that matches no record are silent; a non-numeric
// setting or a failed query also fills error, which may be null. Returning the parsed number
// normalises the text, so 007 becomes 7.
QString TFEditGoodsSale::quickSaleCustomer(QSqlDatabase db, const QString &defaultCustom, QString *error)
{
    const QString value = defaultCustom.trimmed();
    if (value.isEmpty())
        return QString();
    // The stored value is a customer id; anything else names no customer.
    bool numeric = false;
    const qlonglong id = value.toLongLong(&numeric);
    if (!numeric) {
        if (error)
            *error = QStringLiteral("%1 不是客户编号。").arg(value);
        return QString();
    }
    const auto count = Sql::value(db, QStringLiteral("SELECT count(*) FROM S_CustomInfo WHERE CustomId = ?"), {id});
    if (count.isFailed()) {
        if (error)
            *error = count.error();
        return QString();
    }
    return count.value().toInt() == 1 ? QString::number(id) : QString();
}

// Opens a new sale with the default customer already set. A faulty default only causes a warning,
// and the sale then starts without a customer.
void TFEditGoodsSale::quickSale(QWidget *owner)
{
    QString error;
    const QString customId = quickSaleCustomer(Database::connection(), RetailConfig::load().defaultCustom, &error);
    if (!error.isEmpty())
        Prompt::warn(owner, error);
    TFEditGoodsSale editor(owner);
    editor.setWindowTitle(QStringLiteral("商品销售登记"));
    editor.newSale(customId);
    editor.exec();
}

void TFEditGoodsSale::followUpClick()
{
    // The loaded record is tested and not the id in the draft, because the record is what the code
    // below reads from. A customer whose record could not be loaded therefore counts as not
    // chosen.
    if (!m_customer) {
        Prompt::warn(this, QStringLiteral("请选择客户！"));
        return;
    }
    TFEditHis his(this);
    his.setWindowTitle(QStringLiteral("添加客户跟踪记录"));
    his.setCustomId(m_customer->customId);
    his.startNew();
    his.exec();
}

void TFEditGoodsSale::smsClick()
{
    if (!m_customer) {
        Prompt::warn(this, QStringLiteral("请选择客户！"));
        return;
    }
    // The message is composed from the template file and the present draft before the dialog
    // opens, and is passed to it together with the customer's mobile number.
    const QString text
        = m_draft.thankYouText(SaleDraft::loadSmsTemplate(AppPaths::file(SaleDraft::smsTemplateFileName())), *m_customer);
    TFSendOneSms sms(this);
    sms.setWindowTitle(QStringLiteral("发送短信"));
    sms.addressTo(m_customer->mobile, text);
    sms.exec();
}

/*
 * Edits one goods record in a dialog, either a new one or one loaded by EditState. The record
 * lives in m_row, keyed by column name: fillFromRow copies it into the fields, and the change
 * handlers write edits back through setValue, which marks the row unsaved. m_filling tells those
 * handlers that the program is setting the fields, so that rounded display text does not overwrite
 * the row. saveGoods checks and writes the row and keeps the stored state in m_loaded. Closing
 * goes through reject, which asks about unsaved changes.
 */
#include "TFEditGoodsLib.h"

#include "TFSearchGoodsBuy.h"
#include "TFSearchGoodsSale.h"

#include "common/Clock.h"
#include "common/Pinyin.h"
#include "common/PickList.h"
#include "core/Database.h"
#include "core/TDM_ADOConn.h"
#include "core/ui/FileDialog.h"
#include "core/ui/FormKit.h"
#include "trade/GoodsTypes.h"
#include "core/ui/Prompt.h"
#include "core/ui/RightsApplier.h"
#include "core/ui/ShellOpen.h"
#include "core/ui/TFHowSendList.h"
#include "trade/GoodsPickLists.h"
#include "trade/GoodsRules.h"
#include "trade/RetailConfig.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QSqlRecord>
#include <QVBoxLayout>

namespace {

// Prices keep up to six decimals.
constexpr int storedDecimals = 6;

const QString pictureFilter = QStringLiteral(
    "ALL (*.jpg *.jpeg *.bmp *apf *.emf *.wmf *.ico);;JPEG Image File (*.jpeg);;JPEG Image File (*.jpg);;"
    "Bitmaps (*.bmp);;APRO APF Format (*.apf);;Enhanced Metafiles (*.emf);;Metafiles (*.wmf);;Icons (*.ico)");

// NoInsert keeps Enter from adding the typed text to the list; new entries are handed to
// GoodsPickLists::remember when the goods is saved.
QComboBox *editableCombo(QWidget *parent, const char *name)
{
    QComboBox *combo = FormKit::comboBox(parent, name);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

QLabel *label(QWidget *parent, const char *name, const QString &text)
{
    auto *out = new QLabel(text, parent);
    out->setObjectName(QString::fromLatin1(name));
    return out;
}

// A field with the button that edits its pick list.
QHBoxLayout *withButton(QWidget *field, QPushButton *button)
{
    auto *row = new QHBoxLayout;
    row->addWidget(field, 1);
    row->addWidget(button);
    return row;
}

} // namespace

// The order matters: handlers need the fields that buildForm makes, and the rights and decimals
// are set before the first row is shown. The window starts with a new row, which EditState
// replaces when a stored goods is to be edited.
TFEditGoodsLib::TFEditGoodsLib(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFEditGoodsLib"));
    setWindowTitle(QStringLiteral("编辑商品信息"));
    // The Enter that opened this window must not act in it.
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease, QEvent::ShortcutOverride})
        QCoreApplication::removePostedEvents(nullptr, type);

    buildForm();
    connectFields();

    const auto types = GoodsRepository::goodsTypes(Database::connection());
    if (types.isFailed())
        Prompt::error(this, types.error());
    // The first column is the id, kept as item data, and the second the name shown. Adding the
    // first item selects it and runs the handler from connectFields; whatever that leaves in m_row
    // is replaced by startNewGoods below.
    for (const QSqlRecord &type : types.value())
        DBLookupComboBox1->addItem(type.value(1).toString(), type.value(0));
    loadPickList(cbbUnit, GoodsPickLists::unitFile());
    loadPickList(cbbWhereput, GoodsPickLists::placeFile());
    applyRights();
    applyAmountDecimals();

    // The search also finds children of children, such as the line edits inside the combo boxes. A
    // widget created later would need the filter set on its own.
    const auto children = findChildren<QWidget *>();
    for (QWidget *child : children)
        child->installEventFilter(this);
    startNewGoods();
    // startNewGoods marks its row as changed. That is taken back here, so that a window opened and
    // closed untouched does not ask about saving.
    m_dirty = false;
    showPicture();
}

// Done while the members still exist: the base class deletes the child widgets only after m_row
// and m_bindings are gone, and the handlers use both.
TFEditGoodsLib::~TFEditGoodsLib()
{
    FormKit::detachChildren(this);
}

// Fields made by bound are tied to a column through m_bindings. The type, unit, place, date and
// decimals controls have handlers of their own in connectFields, and CE_StockMoney is computed and
// belongs to no column.
void TFEditGoodsLib::buildForm()
{
    auto *left = new QFormLayout;
    auto *right = new QFormLayout;
    DBLookupComboBox1 = FormKit::row(left, QStringLiteral("所属类别："), FormKit::comboBox(this, "DBLookupComboBox1"));
    FormKit::explainWhenEmpty(DBLookupComboBox1, GoodsTypes::noneYetText());
    dbedtGoodsNo = FormKit::row(left, QStringLiteral("货号："), bound("dbedtGoodsNo", QStringLiteral("GoodsNo"), Kind::Text));
    DBE_GoosName = FormKit::row(left, QStringLiteral("产品名称："), bound("DBE_GoosName", QStringLiteral("GoodsName"), Kind::Text));
    DBEdit1 = FormKit::row(left, QStringLiteral("拼音简称："), bound("DBEdit1", QStringLiteral("GOODSPY"), Kind::Text));
    DBEdit2 = FormKit::row(left, QStringLiteral("规格型号："), bound("DBEdit2", QStringLiteral("StrDef1"), Kind::Text));
    DBE_Bar = FormKit::row(left, QStringLiteral("条码："), bound("DBE_Bar", QStringLiteral("GoodsBar"), Kind::Text));
    cbbUnit = editableCombo(this, "cbbUnit");
    SB_Unit = FormKit::button(this, "SB_Unit", QStringLiteral("单位"));
    left->addRow(QStringLiteral("单位："), withButton(cbbUnit, SB_Unit));
    DBE_price = FormKit::row(left, QStringLiteral("默认零售价："), bound("DBE_price", QStringLiteral("GoodsPrice"), Kind::Price));
    DBNumberEditEh1 = FormKit::row(left, QStringLiteral("默认批发价："),
                                   bound("DBNumberEditEh1", QStringLiteral("RealDef1"), Kind::Money));
    DBE_LastPrice = FormKit::row(left, QStringLiteral("进货单价："), bound("DBE_LastPrice", QStringLiteral("LastPrice"), Kind::Price));
    DBE_BuyNowPrice = FormKit::row(left, QStringLiteral("成本单价："),
                                   bound("DBE_BuyNowPrice", QStringLiteral("BuyNowPrice"), Kind::Price));

    cxDBSpinEdit1 = new QSpinBox(this);
    cxDBSpinEdit1->setObjectName(QStringLiteral("cxDBSpinEdit1"));
    // The upper end equals storedDecimals, so no more places can be chosen than displayText keeps.
    cxDBSpinEdit1->setRange(2, 6);
    // Spin buttons only: the decimals are never typed.
    if (auto *spinText = cxDBSpinEdit1->findChild<QLineEdit *>())
        spinText->setReadOnly(true);
    FormKit::row(right, QStringLiteral("销售价小数位数："), cxDBSpinEdit1);
    DBE_stockNum = FormKit::row(right, QStringLiteral("目前库存："), bound("DBE_stockNum", QStringLiteral("GoodsStock"), Kind::Amount));
    DBNumberEditEh3 = FormKit::row(right, QStringLiteral("已销数量："),
                                   bound("DBNumberEditEh3", QStringLiteral("SaleAmount"), Kind::Number));
    DBNumberEditEh3->setReadOnly(true);
    CE_StockMoney = FormKit::row(right, QStringLiteral("库存金额："), FormKit::edit(this, "CE_StockMoney"));
    CE_StockMoney->setEnabled(false);
    DBNumberEditEh2 = FormKit::row(right, QStringLiteral("每件送积分："),
                                   bound("DBNumberEditEh2", QStringLiteral("GoodsPoint"), Kind::Number));
    DBNumberEditEh4 = FormKit::row(right, QStringLiteral("预警库存数："),
                                   bound("DBNumberEditEh4", QStringLiteral("riskyStock"), Kind::Number));
    cxDBDateEdit1 = new QDateEdit(this);
    cxDBDateEdit1->setObjectName(QStringLiteral("cxDBDateEdit1"));
    cxDBDateEdit1->setCalendarPopup(true);
    cxDBDateEdit1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // The lowest date stands for "none", as an old goods may have no listing date.
    cxDBDateEdit1->setMinimumDate(QDate(1899, 12, 30));
    // The blank is shown in place of the lowest date. It cannot be empty text, which Qt takes as
    // no special text at all and would then show the date itself.
    cxDBDateEdit1->setSpecialValueText(QStringLiteral(" "));
    FormKit::row(right, QStringLiteral("上架日期："), cxDBDateEdit1);
    cbbWhereput = editableCombo(this, "cbbWhereput");
    SB_wherePut = FormKit::button(this, "SB_wherePut", QStringLiteral("陈列位置"));
    right->addRow(QStringLiteral("陈列位置："), withButton(cbbWhereput, SB_wherePut));

    auto *columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addSpacing(12);
    columns->addLayout(right);

    auto *below = new QFormLayout;
    DBEdit4 = bound("DBEdit4", QStringLiteral("StrDef2"), Kind::Text);
    auto *remarkRow = new QHBoxLayout;
    remarkRow->addWidget(DBEdit4, 1);
    remarkRow->addWidget(label(this, "lblSaleRemarkNote", QStringLiteral("（注：销售明细的备注栏默认使用该项）")));
    below->addRow(QStringLiteral("销售单备注："), remarkRow);
    DBEdit11 = FormKit::row(below, QStringLiteral("备注："), bound("DBEdit11", QStringLiteral("GoodsRemark"), Kind::Text));
    DBE_Photo = bound("DBE_Photo", QStringLiteral("GoodsPic"), Kind::Text);
    btnBrowse = FormKit::button(this, "btnBrowse", QStringLiteral("浏览"));
    below->addRow(QStringLiteral("产品图片："), withButton(DBE_Photo, btnBrowse));

    m_picturePanel = new QWidget(this);
    m_picturePanel->setObjectName(QStringLiteral("pnlPicture"));
    auto *pictureRow = new QHBoxLayout(m_picturePanel);
    pictureRow->setContentsMargins(0, 0, 0, 0);
    imgPhoto = label(m_picturePanel, "imgPhoto", {});
    imgPhoto->setFixedHeight(pictureHeight);
    imgPhoto->setCursor(Qt::PointingHandCursor);
    lblNoPic = label(m_picturePanel, "lblNoPic", QStringLiteral("无图片"));
    lblShowTrue = label(m_picturePanel, "lblShowTrue", QStringLiteral("点击图片可查看实际大小"));
    pictureRow->addWidget(imgPhoto);
    pictureRow->addWidget(lblNoPic);
    pictureRow->addWidget(lblShowTrue);
    pictureRow->addStretch();

    BB_append = FormKit::button(this, "BB_append", QStringLiteral("新增(&A)"));
    BB_Save = FormKit::button(this, "BB_Save", QStringLiteral("保存(&S)"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));
    SBSaleList = FormKit::button(this, "SBSaleList", QStringLiteral("销售明细"));
    SBBuyList = FormKit::button(this, "SBBuyList", QStringLiteral("进货明细"));
    // The sale and purchase details open for a stored goods.
    SBSaleList->setEnabled(false);
    SBBuyList->setEnabled(false);
    // The id is read from m_row at the click, so the list belongs to the goods shown at that
    // moment.
    connect(SBSaleList, &QPushButton::clicked, this, [this] {
        TFSearchGoodsSale lines(this);
        lines.showGoodsSales(m_row.value(QStringLiteral("GoodsLibId")).toInt());
        lines.exec();
    });
    connect(SBBuyList, &QPushButton::clicked, this, [this] {
        TFSearchGoodsBuy lines(this);
        lines.showGoodsBuys(m_row.value(QStringLiteral("GoodsLibId")).toString());
        lines.exec();
    });
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {SBSaleList, SBBuyList})
        buttons->addWidget(button);
    buttons->addStretch();
    for (QPushButton *button : {BB_append, BB_Save, BB_exit})
        buttons->addWidget(button);
    // Without default buttons, Enter in a field cannot press one; eventFilter uses that key to go
    // to the next field.
    for (QPushButton *button : findChildren<QPushButton *>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    auto *layout = new QVBoxLayout(this);
    // The layout then leaves the window size alone, so showPicture can set the height itself as
    // the picture panel comes and goes.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addLayout(columns);
    layout->addLayout(below);
    layout->addWidget(m_picturePanel);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(640, heightWithoutPicture);
}

// Creates a line edit and records its column and kind. connectFields, fillFromRow and the two
// methods that set decimals walk this list, so a field made here needs no code of its own in them.
QLineEdit *TFEditGoodsLib::bound(const char *name, const QString &column, Kind kind)
{
    QLineEdit *edit = FormKit::edit(this, name);
    m_bindings.append({edit, column, kind});
    return edit;
}

// Must run after buildForm, when m_bindings is complete, as a field bound later would get no
// handler. The handlers that write to the row do nothing while m_filling is set.
void TFEditGoodsLib::connectFields()
{
    for (const Binding &binding : std::as_const(m_bindings)) {
        // The binding is captured by value, because the loop's reference does not outlive the
        // loop.
        connect(binding.edit, &QLineEdit::textChanged, this, [this, binding](const QString &text) {
            if (!m_filling)
                setValue(binding.column, valueOf(text, binding.kind));
        });
    }
    connect(DBLookupComboBox1, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            setValue(QStringLiteral("GoodsTypeId"), DBLookupComboBox1->currentData());
    });
    connect(cbbUnit, &QComboBox::editTextChanged, this, [this](const QString &text) {
        if (!m_filling)
            setValue(QStringLiteral("GoodsUnit"), text);
    });
    connect(cbbWhereput, &QComboBox::editTextChanged, this, [this](const QString &text) {
        if (!m_filling)
            setValue(QStringLiteral("StrDef3"), text);
    });
    // The lowest date means "none" and goes into the row as null.
    connect(cxDBDateEdit1, &QDateEdit::dateChanged, this, [this](const QDate &date) {
        if (!m_filling)
            setValue(QStringLiteral("BeginUpDate"),
                     date == cxDBDateEdit1->minimumDate() ? QVariant() : DbValue::date(date));
    });
    // Only a change in the open window counts; a value set while a row is filled in must not be
    // written back.
    connect(cxDBSpinEdit1, &QSpinBox::valueChanged, this, [this](int decimals) {
        if (m_filling || !isVisible())
            return;
        setValue(QStringLiteral("IntDef1"), decimals);
        applyPriceDecimals();
    });

    connect(DBE_GoosName, &QLineEdit::textChanged, this, &TFEditGoodsLib::DBE_GoosNameChange);
    connect(dbedtGoodsNo, &QLineEdit::editingFinished, this, &TFEditGoodsLib::dbedtGoodsNoExit);
    connect(DBEdit1, &QLineEdit::editingFinished, this, &TFEditGoodsLib::dbedtGoodsNoExit);
    connect(DBE_stockNum, &QLineEdit::textChanged, this, &TFEditGoodsLib::showStockMoney);
    connect(DBE_LastPrice, &QLineEdit::textChanged, this, &TFEditGoodsLib::showStockMoney);
    connect(DBE_LastPrice, &QLineEdit::editingFinished, this, &TFEditGoodsLib::DBE_LastPriceExit);
    connect(DBE_Photo, &QLineEdit::textChanged, this, &TFEditGoodsLib::showPicture);

    connect(SB_Unit, &QPushButton::clicked, this, &TFEditGoodsLib::SB_UnitClick);
    connect(SB_wherePut, &QPushButton::clicked, this, &TFEditGoodsLib::SB_wherePutClick);
    connect(btnBrowse, &QPushButton::clicked, this, &TFEditGoodsLib::btnBrowseClick);
    connect(BB_append, &QPushButton::clicked, this, &TFEditGoodsLib::BB_appendClick);
    connect(BB_Save, &QPushButton::clicked, this, &TFEditGoodsLib::BB_SaveClick);
    // close leads to reject through QDialog's close event, so this button asks about unsaved
    // changes just as Esc does.
    connect(BB_exit, &QPushButton::clicked, this, &TFEditGoodsLib::close);
}

// Disabled fields are still filled and their values stay in the row, so saving does not lose what
// the user cannot change.
void TFEditGoodsLib::applyRights()
{
    RightsApplier::apply(this);
    // Beyond the masks of the rights table: the stock and both purchase prices are greyed.
    if (DM_ADOConn().getRightFlag(QStringLiteral("L6"))) {
        for (QLineEdit *edit : {DBE_stockNum, DBE_LastPrice, DBE_BuyNowPrice})
            edit->setEnabled(false);
    }
}

// Sets the decimals that hold for all goods. Price fields are left out, since theirs depend on the
// goods and are set by applyPriceDecimals. It has to run before the first row is shown, as
// displayText uses m_amountDecimals.
void TFEditGoodsLib::applyAmountDecimals()
{
    m_amountDecimals = GoodsRules::amountDecimals(RetailConfig::load().amountDec);
    for (const Binding &binding : std::as_const(m_bindings)) {
        if (binding.kind != Kind::Text && binding.kind != Kind::Price)
            setTypedDecimals(binding.edit, decimalsOf(binding.kind));
    }
}

// Digits, a sign and at most that many decimals (-1: as many as a stored value keeps).
void TFEditGoodsLib::setTypedDecimals(QLineEdit *edit, int decimals)
{
    // With 2 decimals, 12.34 and -5 can be typed but 12.345 cannot. Every part of the pattern is
    // optional, so a field may also be emptied.
    const QString most = decimals < 0 ? QString::number(storedDecimals) : QString::number(decimals);
    // A line edit does not delete its former validator when given a new one, so each change of the
    // decimals would leave one more behind. Deleting null, as on the first call, does nothing.
    delete edit->validator();
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?\\d*\\.?\\d{0,%1}").arg(most)), edit));
}

// Refreshes the choices without changing what the field holds: its text is put back after clear,
// and m_filling stops the handlers from writing the empty text in between to the row. The former
// value of m_filling is restored rather than false, so that a caller which is filling the form
// itself is not cut short. Without a file the list stays as it is.
void TFEditGoodsLib::loadPickList(QComboBox *combo, const QString &path)
{
    // Each box other than cbbUnit counts as the place list, so a further pick list would need its
    // own case here.
    QStringList &items = combo == cbbUnit ? m_units : m_places;
    if (!QFile::exists(path))
        return;
    items = GoodsPickLists::sorted(PickList::load(path));
    const QString text = combo->currentText();
    const bool filling = m_filling;
    m_filling = true;
    combo->clear();
    combo->addItems(items);
    combo->setEditText(text);
    m_filling = filling;
}

// ---- the row and its fields ----

int TFEditGoodsLib::decimalsOf(Kind kind) const
{
    switch (kind) {
    case Kind::Price: return m_priceDecimals;
    case Kind::Money: return 2;
    case Kind::Amount: return m_amountDecimals;
    case Kind::Text:
    case Kind::Number: break;
    }
    // -1 stands for no fixed number of places: displayText then takes the shortest text, and
    // setTypedDecimals allows as many decimals as are stored.
    return -1;
}

// Null gives an empty field and not a 0. Numbers are first taken to six decimals, and then a price
// gets the places of its goods, money gets 2 and a Number its shortest text.
QString TFEditGoodsLib::displayText(const QVariant &value, Kind kind) const
{
    if (value.isNull())
        return {};
    if (kind == Kind::Text)
        return value.toString();
    const Decimal number = Decimal::fromReal(value.toDouble(), storedDecimals);
    const int decimals = decimalsOf(kind);
    return decimals < 0 ? number.shortestText() : number.toText(decimals);
}

// The way back from displayText. Text that does not parse as a number becomes null and not 0, so a
// field left open stays different from a zero.
QVariant TFEditGoodsLib::valueOf(const QString &text, Kind kind) const
{
    if (kind == Kind::Text)
        return text;
    const auto number = Decimal::parse(text);
    return number ? QVariant(number->toDouble()) : QVariant();
}

// User edits pass through here, so m_dirty is set even when the new value equals the old one.
void TFEditGoodsLib::setValue(const QString &column, const QVariant &value)
{
    m_row[column] = value;
    m_dirty = true;
}

// m_priceDecimals must be set before the prices are formatted, as displayText reads it. The stock
// value and the picture are refreshed again at the end, because a field whose text stays the same
// sends no signal. Those two run outside m_filling and do not touch the row.
void TFEditGoodsLib::fillFromRow()
{
    m_filling = true;
    m_priceDecimals = GoodsRules::priceDecimals(m_row.value(QStringLiteral("IntDef1")));
    for (const Binding &binding : std::as_const(m_bindings))
        binding.edit->setText(displayText(m_row.value(binding.column), binding.kind));
    // A type that is not in the list gives -1, which leaves the box without a choice.
    DBLookupComboBox1->setCurrentIndex(DBLookupComboBox1->findData(m_row.value(QStringLiteral("GoodsTypeId")).toInt()));
    cbbUnit->setEditText(m_row.value(QStringLiteral("GoodsUnit")).toString());
    cbbWhereput->setEditText(m_row.value(QStringLiteral("StrDef3")).toString());
    cxDBSpinEdit1->setValue(m_priceDecimals);
    const QDate listed = DbValue::toDate(m_row.value(QStringLiteral("BeginUpDate")));
    cxDBDateEdit1->setDate(listed.isValid() ? listed : cxDBDateEdit1->minimumDate());
    m_filling = false;
    showStockMoney();
    showPicture();
}

void TFEditGoodsLib::applyPriceDecimals()
{
    // A row without this setting gets 2 through setValue, which also marks the row as changed.
    if (m_row.value(QStringLiteral("IntDef1")).isNull())
        setValue(QStringLiteral("IntDef1"), 2);
    m_priceDecimals = GoodsRules::priceDecimals(m_row.value(QStringLiteral("IntDef1")));
    m_filling = true;
    for (const Binding &binding : std::as_const(m_bindings)) {
        if (binding.kind != Kind::Price)
            continue;
        setTypedDecimals(binding.edit, m_priceDecimals);
        binding.edit->setText(displayText(m_row.value(binding.column), binding.kind));
    }
    m_filling = false;
}

// Replaces the present row without asking, so callers must deal with unsaved changes first.
// m_loaded is emptied because a new goods has no stored state to hand to the save.
void TFEditGoodsLib::startNewGoods()
{
    m_row = GoodsRepository::newGoods(m_typeId, Clock::today());
    m_loaded.clear();
    fillFromRow();
    applyPriceDecimals();
    // A new row counts as changed, as its defaults are set.
    m_dirty = true;
    m_mode = Mode::Add;
    SBSaleList->setEnabled(false);
    SBBuyList->setEnabled(false);
}

// ---- interfaces ----

void TFEditGoodsLib::setTypeId(int goodsTypeId)
{
    // Used by the next startNewGoods; the row now in the form keeps its category.
    m_typeId = goodsTypeId;
}

// Turns the window from adding to editing. If the goods cannot be read or is not found, the
// present row stays. BB_append is hidden and not shown again, and saveGoods and BB_SaveClick later
// take its hidden state as the sign that an existing goods is being edited.
void TFEditGoodsLib::EditState(const QString &goodsLibId)
{
    const auto loaded = GoodsRepository::load(Database::connection(), goodsLibId.toInt());
    if (loaded.isFailed()) {
        Prompt::error(this, loaded.error());
        return;
    }
    if (!loaded)
        return;
    m_row = loaded.value();
    m_loaded = m_row;
    m_dirty = false;
    fillFromRow();
    applyPriceDecimals();
    m_typeId = m_row.value(QStringLiteral("GoodsTypeId")).toInt();
    BB_append->hide();
    SBSaleList->setEnabled(true);
    SBBuyList->setEnabled(true);
    m_mode = Mode::Edit;
    if (GoodsRules::costMissing(m_row))
        Prompt::warn(this, QStringLiteral("该商品没有填写成本单价，利润统计数据将不准确！"));
}

// ---- derived fields ----

void TFEditGoodsLib::DBE_GoosNameChange()
{
    // Runs only for a name changed in the open window, as stored initials must survive loading.
    // The text is set outside m_filling, so the handler of DBEdit1 writes it to the row. Initials
    // typed by hand are replaced by the next change of the name.
    if (!isVisible() || m_filling)
        return;
    DBEdit1->setText(getPinyinInitials(DBE_GoosName->text()));
}

// Computed from the texts and not from the row; the result is shown only and belongs to no column.
void TFEditGoodsLib::showStockMoney()
{
    CE_StockMoney->setText(GoodsRules::stockValue(DBE_stockNum->text(), DBE_LastPrice->text()).toText(2));
}

// Takes the purchase price as the cost while the goods has none. It goes through the field, whose
// handler then puts it into the row; a cost already present is left alone.
void TFEditGoodsLib::DBE_LastPriceExit()
{
    if (!isVisible() || !GoodsRules::costMissing(m_row) || DBE_LastPrice->text().isEmpty())
        return;
    DBE_BuyNowPrice->setText(DBE_LastPrice->text());
}

// Asks about a number already in use, but only for a new goods, and the user may keep it.
// m_checkingNumber is needed because the prompt takes the focus from the field, which can send
// editingFinished again and would open a second prompt.
void TFEditGoodsLib::dbedtGoodsNoExit()
{
    const QString number = dbedtGoodsNo->text();
    if (m_mode != Mode::Add || number.isEmpty() || m_checkingNumber)
        return;
    m_checkingNumber = true;
    const auto exists = GoodsRepository::numberExists(Database::connection(), number);
    if (exists.isFailed())
        Prompt::error(this, exists.error());
    else if (exists.value()
             && Prompt::ask(this, QStringLiteral("该货号已存在，是否继续？"), Prompt::defaultCaption(), Prompt::YesNo)
                    == Prompt::No)
        dbedtGoodsNo->setFocus();
    m_checkingNumber = false;
}

// ---- picture ----

void TFEditGoodsLib::showPicture()
{
    // Starts from the state without a picture, so that no early return below leaves anything of
    // the former one. An empty path hides the panel, a missing or unreadable file puts its message
    // into lblNoPic, and a picture that loads appears with the hint to click it.
    imgPhoto->clear();
    lblNoPic->show();
    lblShowTrue->hide();
    m_picturePanel->hide();
    resize(width(), heightWithoutPicture);
    const QString path = DBE_Photo->text().trimmed();
    if (path.isEmpty()) {
        lblNoPic->hide();
        return;
    }
    m_picturePanel->show();
    resize(width(), heightWithPicture);
    if (!QFile::exists(path)) {
        lblNoPic->setText(QStringLiteral("图片文件不存在"));
        return;
    }
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull()) {
        lblNoPic->setText(QStringLiteral("不支持的图片格式"));
        return;
    }
    QPixmap picture = QPixmap::fromImage(image);
    // Only pictures that are too tall are scaled; smaller ones keep their size. The width is
    // worked out here in whole pixels, so a picture twice too tall ends up half as wide, and
    // IgnoreAspectRatio takes both figures as they are.
    if (picture.height() > pictureHeight)
        picture = picture.scaled(picture.width() * pictureHeight / picture.height(), pictureHeight,
                                 Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    imgPhoto->setPixmap(picture);
    lblNoPic->hide();
    lblShowTrue->show();
}

void TFEditGoodsLib::btnBrowseClick()
{
    const QString chosen = FileDialog::getOpenFileName(this, QString(), QString(), pictureFilter);
    if (!chosen.isEmpty())
        DBE_Photo->setText(chosen);
}

// Called by eventFilter, since a QLabel has no click signal. It hands over the file itself and not
// the scaled picture.
void TFEditGoodsLib::imgPhotoClick()
{
    const QString path = DBE_Photo->text();
    if (!path.isEmpty())
        ShellOpen::openFile(path);
}

// ---- pick lists ----

void TFEditGoodsLib::editPickList(QComboBox *combo, const QString &path, const QString &caption)
{
    // The list is read again only after the editor was accepted. The field keeps its text even if
    // that entry was removed, as loadPickList puts it back.
    TFHowSendList editor(this);
    editor.loadList(path);
    editor.setWindowTitle(caption);
    if (editor.exec() == QDialog::Accepted && QFile::exists(path))
        loadPickList(combo, path);
}

void TFEditGoodsLib::SB_UnitClick()
{
    editPickList(cbbUnit, GoodsPickLists::unitFile(), QStringLiteral("编辑单位名称"));
}

void TFEditGoodsLib::SB_wherePutClick()
{
    editPickList(cbbWhereput, GoodsPickLists::placeFile(), QStringLiteral("编辑陈列位置列表"));
}

// ---- saving ----

bool TFEditGoodsLib::saveGoods()
{
    // The check with false may return a question instead of a refusal. Yes leads to the cost field
    // and ends the save; any other answer repeats the check with true, and a problem found then
    // does stop it.
    auto problem = GoodsRules::check(m_row, false);
    if (problem && problem->isQuestion) {
        if (Prompt::ask(this, problem->problem.text, Prompt::defaultCaption(), Prompt::YesNo) == Prompt::Yes) {
            DBE_BuyNowPrice->setFocus();
            return false;
        }
        problem = GoodsRules::check(m_row, true);
    }
    if (problem) {
        FormKit::showProblem(this, problem->problem);
        return false;
    }

    // A list that cannot be written leaves the goods to be saved all the same.
    if (GoodsPickLists::remember(GoodsPickLists::unitFile(), m_units, cbbUnit->currentText()))
        loadPickList(cbbUnit, GoodsPickLists::unitFile());
    if (GoodsPickLists::remember(GoodsPickLists::placeFile(), m_places, cbbWhereput->currentText()))
        loadPickList(cbbWhereput, GoodsPickLists::placeFile());

    // Saving works on a copy, so a failed write leaves m_row, m_loaded and m_dirty as they were
    // and can be tried again. After success the copy, with whatever the save changed in it,
    // becomes both the row and the stored state.
    GoodsRow written = m_row;
    if (!GoodsRepository::save(Database::connection(), written, m_loaded)) {
        Prompt::error(this, QStringLiteral("无法保存。\n\r\n\r保存出错。"));
        return false;
    }
    m_row = written;
    m_loaded = written;
    m_dirty = false;
    m_resultCode = Saved;
    Prompt::info(this, QStringLiteral("保存完成！"));
    // Also ends the check for a number already in use, which is meant for new goods.
    m_mode = Mode::Edit;
    // True for a window opened through EditState; a goods just added skips this step.
    if (BB_append->isHidden())
        applyCostToSales();
    return true;
}

// Without a cost, or with a cost of zero, nothing is passed on to the sales. An error of the whole
// step is shown first, then the message of each update that failed.
void TFEditGoodsLib::applyCostToSales()
{
    const auto cost = GoodsRules::priceOf(m_row.value(QStringLiteral("BuyNowPrice")));
    if (!cost || cost->isZero())
        return;
    QString error;
    const auto updates = GoodsRepository::applyCostToSales(Database::connection(),
                                                           m_row.value(QStringLiteral("GoodsLibId")).toInt(), *cost, &error);
    if (!error.isEmpty())
        Prompt::error(this, error);
    for (const SaleCostUpdate &update : updates) {
        if (!update.ok)
            Prompt::error(this, update.message);
    }
}

// After editing, a successful save closes the window; after adding, the user may go on with the
// next goods. done is called directly because the row has just been saved and there is nothing
// left to confirm.
void TFEditGoodsLib::BB_SaveClick()
{
    if (!saveGoods())
        return;
    if (BB_append->isHidden()) {
        QDialog::done(m_resultCode);
        return;
    }
    if (Prompt::ask(this, QStringLiteral("继续录入新记录吗？"), Prompt::defaultCaption(), Prompt::YesNo) == Prompt::Yes)
        BB_appendClick();
    else
        QDialog::done(m_resultCode);
}

// Changes must be saved before the row is replaced, so a refusal or a failed save keeps the
// present one. Coming from BB_SaveClick, m_dirty is already false and the question is passed over.
void TFEditGoodsLib::BB_appendClick()
{
    if (m_dirty) {
        if (Prompt::ask(this, QStringLiteral("商品资料已经被修改，保存后继续？"), Prompt::defaultCaption(), Prompt::OkCancel,
                        Prompt::Ok)
            != Prompt::Ok)
            return;
        if (!saveGoods())
            return;
    }
    startNewGoods();
    DBE_GoosName->setFocus();
}

// ---- closing ----

bool TFEditGoodsLib::confirmClose()
{
    // Moving the focus makes the field being edited finish first, so that handlers such as
    // DBE_LastPriceExit have run before m_dirty is read.
    BB_exit->setFocus();
    // While saving is disabled, changes could not be kept, so the window closes without asking.
    if (!BB_Save->isEnabled() || !m_dirty)
        return true;
    switch (Prompt::ask(this, QStringLiteral("商品资料已经被修改，是否保存？"), Prompt::defaultCaption(), Prompt::YesNoCancel)) {
    // A save that fails returns false and so keeps the window open with the changes in it.
    case Prompt::Yes: return saveGoods();
    case Prompt::No: return true;
    default: return false;
    }
}

// Returns m_resultCode, so a goods saved earlier in this window is still reported when the last
// row is discarded.
void TFEditGoodsLib::reject()
{
    if (confirmClose())
        QDialog::done(m_resultCode);
}

// Gives the picture its click and lets Enter go to the next field, while buttons keep their own
// Enter. Returning true keeps the key from the field and the dialog; a line edit still sends
// editingFinished, as it loses the focus.
bool TFEditGoodsLib::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == imgPhoto && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        imgPhotoClick();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !qobject_cast<QAbstractButton *>(watched)) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

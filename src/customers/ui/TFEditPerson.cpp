/*
 * Edits one customer record in a tabbed window. Two tables, m_bindings and m_cardNumbers, tie
 * boxes to columns of m_record: showColumn and showCardValues fill the boxes with m_filling set,
 * while valueEdited, valueCommitted and cardValueEdited carry typing back. Leaving a box can also
 * start lookups, such as area data for a city or a search for duplicates. EditState opens a stored
 * customer and BB_appendClick starts a new one; savePerson writes the record, and askClose stands
 * before closing with unsaved changes.
 */
#include "TFEditPerson.h"

#include "DockedRecorder.h"
#include "CustomerOpeners.h"
#include "customers/CustomerDeletion.h"

#include "CardNumberEdit.h"
#include "ContactHistoryTabs.h"
#include "CustomerEditorOwner.h"
#include "EditorLinks.h"
#include "DropDownComboBox.h"
#include "TFCnCal.h"
#include "TFDefaultArea.h"
#include "TFMyDefSetup.h"
#include "TFRepeatList.h"
#include "TFManType.h"
#include "TFSearchCompany.h"
#include "TFSelectBelongTree.h"
#include "TFCardLogQuery.h"
#include "TFBangShow.h"
#include "WifiPhoneAccess.h"
#include "customers/PhoneDialing.h"
#include "customers/CustomerCompanies.h"
#include "common/AppPaths.h"
#include "common/Clock.h"
#include "common/Gbk.h"
#include "common/Decimal.h"
#include "common/DialString.h"
#include "common/LunarCalendar.h"
#include "common/PhoneText.h"
#include "common/PickList.h"
#include "core/Database.h"
#include "core/GridColumn.h"
#include "core/MainWindowTexts.h"
#include "core/NoticeHook.h"
#include "core/RecordTableModel.h"
#include "core/Session.h"
#include "core/TDM_ADOConn.h"
#include "core/ui/DefaultNodePrompt.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "core/ui/RightsApplier.h"
#include "core/ui/TFHowSendList.h"
#include "core/ui/WindowRegistry.h"
#include "core/BelongList.h"
#include "customers/CategoryTree.h"
#include "customers/CheckQQ.h"
#include "customers/MyFields.h"
#include "customers/ScheduleDates.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace CustomerFieldRules;

namespace {

// Counted in GBK bytes, so a memo of ASCII letters may hold twice as many characters as one in
// Chinese.
constexpr int memoBytes = 4000;

// Serves both as the placeholder of the category box and as the category text while none is
// selected, so the two stay the same.
const QString &chooseCategory()
{
    static const QString text = QStringLiteral("请选择目录");
    return text;
}

// The reminder pop-ups stay away while the editor asks something.
class AlertPause
{
public:
    // Tied to a scope, so the pause is also lifted when a method returns early.
    AlertPause() { setPauseAlert(1); }
    ~AlertPause() { setPauseAlert(0); }
};

// Tries the three forms in turn and returns a null date if none fits: "2024/3/5" fails the two
// hyphen forms and matches the third, while "2024-2-30" fails all of them.
QDate parseDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    for (const char *format : {"yyyy-M-d", "yyyy-MM-dd", "yyyy/M/d"}) {
        const QDate date = QDate::fromString(trimmed, QLatin1String(format));
        if (date.isValid())
            return date;
    }
    return {};
}

// One logical column is two grid columns, caption then field: column 1 puts the caption into grid
// column 2 and the field into 3. The buddy link is more than keyboard access, because captionOf
// and buildPresenceImages find the caption of a box through it.
QLabel *addField(QGridLayout *grid, int row, int column, const QString &label, QWidget *field, int span = 1)
{
    auto *caption = new QLabel(label, field->parentWidget());
    caption->setBuddy(field);
    grid->addWidget(caption, row, column * 2);
    grid->addWidget(field, row, column * 2 + 1, 1, span);
    return caption;
}

} // namespace

// The order of the steps matters: the page builders collect m_bindings, buildLowerTabs connects
// them, connectExtraPages adds slots that must run after those, and the lists are loaded last,
// into boxes that exist by then.
TFEditPerson::TFEditPerson(QWidget *owner)
    : QDialog(owner)
    , m_categories(new CategoryTreeModel(this))
    , m_cityClick(new QTimer(this))
{
    setWindowTitle(QStringLiteral("编辑客户资料"));
    resize(820, 640);
    WindowRegistry::add(this);

    auto *layout = new QVBoxLayout(this);
    PC_editPerson = new QTabWidget(this);
    PC_editPerson->setObjectName(QStringLiteral("PC_editPerson"));
    const auto page = [this](const char *name, const QString &title) {
        auto *w = new QWidget(PC_editPerson);
        w->setObjectName(QLatin1String(name));
        PC_editPerson->addTab(w, title);
        return w;
    };
    TS_Base = page("TS_Base", QStringLiteral("基本信息"));
    TS_Other = page("TS_Other", QStringLiteral("其它信息"));
    TS_MEMO = page("TS_MEMO", QStringLiteral("客户备注"));
    TS_MyDef = page("TS_MyDef", QStringLiteral("自定义字段"));
    TS_Card = page("TS_Card", QStringLiteral("会员信息"));
    buildBasePage(TS_Base);
    buildOtherPage(TS_Other);
    buildMemoPage(TS_MEMO);
    buildMyDefPage(TS_MyDef);
    buildCardPage(TS_Card);
    layout->addWidget(PC_editPerson);

    buildLowerTabs();
    layout->addWidget(pgcOther, 1);
    tbwinRec = new QWidget(this);
    tbwinRec->setObjectName(QStringLiteral("tbwinRec"));
    (new QVBoxLayout(tbwinRec))->setContentsMargins(0, 0, 0, 0);
    tbwinRec->hide();
    layout->addWidget(tbwinRec);
    connectExtraPages();
    layout->insertWidget(0, m_history->countPanel());
    new EditorLinks(this);

    ST_showPrompt = new QLabel(this);
    ST_showPrompt->setObjectName(QStringLiteral("ST_showPrompt"));
    BB_append = FormKit::button(this, "BB_append", QStringLiteral("新增(&A)"));
    BB_save = FormKit::button(this, "BB_save", QStringLiteral("保存(&S)"));
    btnSaveClose = FormKit::button(this, "btnSaveClose", QStringLiteral("保存并关闭(&W)"));
    bb_exit = FormKit::button(this, "bb_exit", QStringLiteral("关闭(&X)"));
    btnSaleLog = FormKit::button(this, "btnSaleLog", QStringLiteral("销售登记(F9)"));
    btnDialUp = FormKit::button(this, "btnDialUp", QStringLiteral("拨号"));
    SB_NewSale = FormKit::button(this, "SB_NewSale", QString());
    SB_NewSale->hide(); // a new customer has no sales
    connect(SB_NewSale, &QPushButton::clicked, this, &TFEditPerson::SB_NewSaleClick);
    connect(btnSaleLog, &QPushButton::clicked, this, &TFEditPerson::btnSaleLogClick);
    connect(btnDialUp, &QPushButton::clicked, this, &TFEditPerson::btnDialUpClick);
    // Selling and dialling need a stored customer; EditState and savePerson switch them on.
    btnSaleLog->setEnabled(false);
    btnDialUp->setEnabled(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ST_showPrompt, 1);
    for (QPushButton *b : {SB_NewSale, btnSaleLog, btnDialUp, BB_append, BB_save, btnSaveClose, bb_exit})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    // Enter moves between fields; no button is pressed by it.
    for (QPushButton *b : findChildren<QPushButton *>()) {
        // QDialog gives its push buttons autoDefault, and findChildren sees just the buttons that
        // exist by now. Buttons added to the window after this loop would need the same treatment.
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    connect(BB_append, &QPushButton::clicked, this, &TFEditPerson::BB_appendClick);
    connect(BB_save, &QPushButton::clicked, this, &TFEditPerson::BB_saveClick);
    connect(btnSaveClose, &QPushButton::clicked, this, &TFEditPerson::btnSaveCloseClick);
    connect(bb_exit, &QPushButton::clicked, this, &TFEditPerson::reject);

    // Creation: lunar lists, categories, list files, the lower page of last time.
    for (int year = 1901; year <= 2099; ++year)
        cbbHzYear->addItem(QString::number(year));
    for (int month = 1; month <= 12; ++month)
        cbbHzMonth->addItem(QString::number(month));
    // A lunar month has at most 30 days. Whether the chosen month really has a day 30 is checked
    // in lunarToBirth.
    for (int day = 1; day <= 30; ++day)
        cbbHZDay->addItem(QString::number(day));
    // Adding the first entry to an empty combo box selects it, so the selection is cleared again
    // to show that no date is set.
    for (QComboBox *box : {static_cast<QComboBox *>(cbbHzYear), static_cast<QComboBox *>(cbbHzMonth),
                           static_cast<QComboBox *>(cbbHZDay)})
        box->setCurrentIndex(-1);
    loadCategories();
    loadLists();
    // The page storeFaceNum remembered. A number outside the present tabs is ignored and the first
    // tab stays in front.
    const int face = DM_ADOConn().getFaceNum();
    if (face >= 0 && face < pgcOther->count())
        pgcOther->setCurrentIndex(face);

    // A click on the city label opens its menu after the system's double-click time has passed,
    // not at once.
    m_cityClick->setSingleShot(true);
    m_cityClick->setInterval(QApplication::doubleClickInterval());
    connect(m_cityClick, &QTimer::timeout, this, &TFEditPerson::lblCityClicked);
}

// The body runs before QObject deletes the child widgets, so the children still exist for
// detachChildren.
TFEditPerson::~TFEditPerson()
{
    FormKit::detachChildren(this);
    WindowRegistry::remove(this);
}

// ---- building ----

QLineEdit *TFEditPerson::boundEdit(const char *name, const QString &column)
{
    // The parent is m_buildingPage, so a page builder has to set it before it creates its first
    // bound box.
    QLineEdit *edit = FormKit::edit(m_buildingPage, name);
    bind(edit, column);
    return edit;
}

// The selection is cleared after addItems, which selects the first entry of an empty box;
// otherwise that entry would look like a value of the record.
QComboBox *TFEditPerson::boundCombo(const char *name, const QString &column, const QStringList &items, bool editable)
{
    QComboBox *box = FormKit::comboBox(m_buildingPage, name);
    box->setEditable(editable);
    box->addItems(items);
    box->setCurrentIndex(-1);
    bind(box, column);
    return box;
}

// Notes the pair and nothing more. The signals are connected at the end of buildLowerTabs, so a
// box bound after that would show its column but not write typing back.
void TFEditPerson::bind(QWidget *widget, const QString &column)
{
    m_bindings.append({widget, column});
}

// Creates the boxes first and lays them out afterwards, two fields to a line: the left field uses
// row as it stands, and row++ at the right one moves on to the next line.
void TFEditPerson::buildBasePage(QWidget *page)
{
    m_buildingPage = page;
    auto *grid = new QGridLayout(page);
    E_className = FormKit::comboBox(page, "E_className");
    E_className->setPlaceholderText(chooseCategory());
    // Two hidden boxes with different duties: E_nodeId holds the category id the next new record
    // will start with, and DBE_nodeid is bound to the NodeId column. The user sees E_className
    // instead of either.
    E_nodeId = FormKit::edit(page, "E_nodeId");
    E_nodeId->hide();
    DBE_nodeid = FormKit::edit(page, "DBE_nodeid");
    DBE_nodeid->hide();
    bind(DBE_nodeid, QStringLiteral("NodeId"));
    addField(grid, 0, 0, QStringLiteral("所属目录"), E_className);
    // The activated signal comes from a choice of the user and not from setCurrentIndex, so
    // showCategory does not end up in E_classNameCloseUp.
    connect(E_className, &QComboBox::activated, this, &TFEditPerson::E_classNameCloseUp);

    DBLCB_customType = boundCombo("DBLCB_customType", QStringLiteral("customType"), {}, false);
    DBE_name = boundEdit("DBE_name", QStringLiteral("CustomName"));
    DBCB_sex = boundCombo("DBCB_sex", QStringLiteral("CustomSex"),
                          {QStringLiteral("女"), QStringLiteral("男"), QStringLiteral("未知")}, false);
    QLineEdit *DBE_birth = boundEdit("DBE_birth", QStringLiteral("CustomAge"));
    QLineEdit *nickname = boundEdit("dbedtMyField10", QStringLiteral("MyField10"));
    nickname->setToolTip(QStringLiteral("群发短信可以选择昵称"));
    cbbPart = boundCombo("cbbPart", QStringLiteral("CustomPart"), {}, true);
    cbbPosition = boundCombo("cbbPosition", QStringLiteral("CustomPosition"), {}, true);
    cxDBTE_City = boundEdit("cxDBTE_City", QStringLiteral("CustomCity"));
    DBE_province = boundEdit("DBE_province", QStringLiteral("CustomProvince"));
    cxDBTE_TelCode = boundEdit("cxDBTE_TelCode", QStringLiteral("userDefField3"));
    QLineEdit *DBEdit10 = boundEdit("DBEdit10", QStringLiteral("CUSTOMREGION"));
    DBE_PostCOde = boundEdit("DBE_PostCOde", QStringLiteral("postCode"));
    DBE_tel = boundEdit("DBE_tel", QStringLiteral("ContactTel"));
    DBE_mobilenum = boundEdit("DBE_mobilenum", QStringLiteral("mobileNo"));
    DBCB_type = boundCombo("DBCB_type", QStringLiteral("MobileType"),
                           {QStringLiteral("移动"), QStringLiteral("联通"), QStringLiteral("电信"), QStringLiteral("小灵通"),
                            QStringLiteral("未知")},
                           false);
    DBE_company = boundEdit("DBE_company", QStringLiteral("CustomCompany"));
    btnCompanyList = FormKit::button(page, "btnCompanyList", QStringLiteral("单位列表"));
    connect(btnCompanyList, &QPushButton::clicked, this, &TFEditPerson::btnCompanyListClick);
    DBE_address = boundEdit("DBE_address", QStringLiteral("CompanyAddress"));
    QLineEdit *DBE_web = boundEdit("DBE_web", QStringLiteral("customweb"));
    QLineEdit *DBE_QQ = boundEdit("DBE_QQ", QStringLiteral("userDefField1"));
    QLineEdit *DBEdit3 = boundEdit("DBEdit3", QStringLiteral("MyField11"));
    // Holds the encoded list of further categories. The box is hidden, but its textChanged signal
    // refreshes the names on btnBelong.
    DBE_Belong = boundEdit("DBE_Belong", QStringLiteral("MyDbField3"));
    DBE_Belong->hide();
    btnBelong = FormKit::button(page, "btnBelong", QString());

    int row = 1;
    lblCustomType = addField(grid, row, 0, QStringLiteral("客户类型"), DBLCB_customType);
    lblCustomType->setObjectName(QStringLiteral("lblCustomType"));
    addField(grid, row++, 1, QStringLiteral("姓名"), DBE_name)->setObjectName(QStringLiteral("lblName"));
    addField(grid, row, 0, QStringLiteral("性别"), DBCB_sex);
    addField(grid, row++, 1, QStringLiteral("年龄"), DBE_birth);
    addField(grid, row, 0, QStringLiteral("昵称"), nickname);
    lblPart = addField(grid, row++, 1, QStringLiteral("部门"), cbbPart);
    lblPart->setObjectName(QStringLiteral("lblPart"));
    lblPosition = addField(grid, row, 0, QStringLiteral("职务"), cbbPosition);
    lblPosition->setObjectName(QStringLiteral("lblPosition"));
    lblCity = addField(grid, row++, 1, QStringLiteral("城市"), cxDBTE_City);
    lblCity->setObjectName(QStringLiteral("lblCity"));
    lblCity->setToolTip(QStringLiteral("双击可以自动填充默认地区"));
    addField(grid, row, 0, QStringLiteral("省份"), DBE_province);
    addField(grid, row++, 1, QStringLiteral("区号"), cxDBTE_TelCode);
    addField(grid, row, 0, QStringLiteral("县/区"), DBEdit10);
    addField(grid, row++, 1, QStringLiteral("邮编"), DBE_PostCOde);
    lblTel = addField(grid, row, 0, QStringLiteral("联系电话"), DBE_tel);
    lblTel->setObjectName(QStringLiteral("lblTel"));
    lblMobileNo = addField(grid, row++, 1, QStringLiteral("手机号码"), DBE_mobilenum);
    lblMobileNo->setObjectName(QStringLiteral("lblMobileNo"));
    // Blue: a click dials the number through a phone.
    for (QLabel *label : {lblTel, lblMobileNo}) {
        QPalette colours = label->palette();
        colours.setColor(QPalette::WindowText, Qt::blue);
        label->setPalette(colours);
        label->setCursor(Qt::PointingHandCursor);
    }
    addField(grid, row, 0, QStringLiteral("号码类型"), DBCB_type);
    addField(grid, row++, 1, QStringLiteral("单位名称"), DBE_company);
    // row has already moved on, so row - 1 is the line of the company name, and grid column 4 lies
    // just after its field.
    grid->addWidget(btnCompanyList, row - 1, 4);
    addField(grid, row, 0, QStringLiteral("单位地址"), DBE_address);
    addField(grid, row++, 1, QStringLiteral("主页"), DBE_web);
    addField(grid, row, 0, QStringLiteral("QQ"), DBE_QQ);
    addField(grid, row++, 1, QStringLiteral("客户关注"), DBEdit3);
    addField(grid, row++, 0, QStringLiteral("其它目录"), btnBelong);

    // QLabel has no clicked signal; eventFilter turns mouse releases on these labels into actions.
    for (QLabel *label : {lblPart, lblPosition, lblCity, lblCustomType, lblTel, lblMobileNo})
        label->installEventFilter(this);
    pm1 = new QMenu(this);
    pm1->setObjectName(QStringLiteral("pm1"));
    QAction *N_defaultArea = pm1->addAction(QStringLiteral("设置默认地区"));
    N_defaultArea->setObjectName(QStringLiteral("N_defaultArea"));
    connect(N_defaultArea, &QAction::triggered, this, &TFEditPerson::N_defaultAreaClick);
    QAction *N_FillArea = pm1->addAction(QStringLiteral("填充默认地区"));
    N_FillArea->setObjectName(QStringLiteral("N_FillArea"));
    connect(N_FillArea, &QAction::triggered, this, &TFEditPerson::fillDefaultArea);
}

// The birthday appears twice on this page: as the bound solar date and as three unbound lunar
// boxes. birthdayShown fills the lunar boxes from the date, and lunarToBirth converts them back.
void TFEditPerson::buildOtherPage(QWidget *page)
{
    m_buildingPage = page;
    auto *grid = new QGridLayout(page);
    QLineEdit *DBE_taobao = boundEdit("DBE_taobao", QStringLiteral("StrDef3"));
    QLineEdit *DBE_fax = boundEdit("DBE_fax", QStringLiteral("contactFax"));
    DBE_personId = boundEdit("DBE_personId", QStringLiteral("PersonId"));
    DBE_contactEmail = boundEdit("DBE_contactEmail", QStringLiteral("ContactEmail"));
    QLineEdit *DBE_MSN = boundEdit("DBE_MSN", QStringLiteral("userDefField2"));
    QLineEdit *DBEdit2 = boundEdit("DBEdit2", QStringLiteral("StrDef1"));
    cxDBDE_birth = boundEdit("cxDBDE_birth", QStringLiteral("CustomBirth"));
    cbbBirhAlarm = boundCombo("cbbBirhAlarm", QStringLiteral("userDefField5"),
                              {QStringLiteral("不提醒"), QStringLiteral("公历提醒"), QStringLiteral("农历提醒")}, false);
    cxDBSE_preDay = new QSpinBox(page);
    cxDBSE_preDay->setObjectName(QStringLiteral("cxDBSE_preDay"));
    cxDBSE_preDay->setRange(0, 31);
    // Spin buttons only: the number is not typed.
    if (auto *typed = cxDBSE_preDay->findChild<QLineEdit *>())
        typed->setReadOnly(true);
    bind(cxDBSE_preDay, QStringLiteral("userDefField4"));
    cxDBCB_whoSale = boundCombo("cxDBCB_whoSale", QStringLiteral("CustomWork"), {}, true);
    cbbTradeType = boundCombo("cbbTradeType", QStringLiteral("CUSTOMNATION"), {}, true);
    DBDTE_curDate = boundEdit("DBDTE_curDate", QStringLiteral("curDate"));

    cbbHzYear = new DropDownComboBox(page);
    cbbHzYear->setObjectName(QStringLiteral("cbbHzYear"));
    cbbHzMonth = new DropDownComboBox(page);
    cbbHzMonth->setObjectName(QStringLiteral("cbbHzMonth"));
    cbbHZDay = new DropDownComboBox(page);
    cbbHZDay->setObjectName(QStringLiteral("cbbHZDay"));
    btnCnCal = FormKit::button(page, "btnCnCal", QStringLiteral("万年历"));
    sb_whoSale = FormKit::button(page, "sb_whoSale", QStringLiteral("归属业务员"));
    sb_whoSale->setEnabled(bool(CustomerOpeners::instance().editSalespeople));
    connect(sb_whoSale, &QPushButton::clicked, this, [this] {
        const auto &edit = CustomerOpeners::instance().editSalespeople;
        // The list is read again after the salespeople window returned true and the file exists.
        // The name in the box survives this, see reloadList.
        if (edit && edit(this) && QFile::exists(PickList::resolve(AppPaths::file(QStringLiteral("saleName.ini")))))
            reloadList(cxDBCB_whoSale, QStringLiteral("saleName.ini"));
    });

    int row = 0;
    addField(grid, row, 0, QStringLiteral("淘宝旺旺"), DBE_taobao);
    addField(grid, row++, 1, QStringLiteral("传真"), DBE_fax);
    addField(grid, row, 0, QStringLiteral("身份证号"), DBE_personId);
    addField(grid, row++, 1, QStringLiteral("邮箱"), DBE_contactEmail);
    addField(grid, row, 0, QStringLiteral("MSN"), DBE_MSN);
    addField(grid, row++, 1, QStringLiteral("家庭住址"), DBEdit2);
    addField(grid, row++, 0, QStringLiteral("公历生日"), cxDBDE_birth);
    auto *lunar = new QHBoxLayout;
    lunar->addWidget(cbbHzYear);
    lunar->addWidget(new QLabel(QStringLiteral("年"), page));
    lunar->addWidget(cbbHzMonth);
    lunar->addWidget(new QLabel(QStringLiteral("月"), page));
    lunar->addWidget(cbbHZDay);
    lunar->addWidget(new QLabel(QStringLiteral("日"), page));
    lunar->addWidget(btnCnCal);
    // The addField call for the solar birthday has already advanced row, so row - 1 puts the lunar
    // boxes on the same line.
    grid->addWidget(new QLabel(QStringLiteral("农历"), page), row - 1, 2);
    grid->addLayout(lunar, row - 1, 3);
    addField(grid, row, 0, QStringLiteral("生日提醒"), cbbBirhAlarm);
    auto *advance = new QHBoxLayout;
    advance->addWidget(cxDBSE_preDay);
    advance->addWidget(new QLabel(QStringLiteral("天提醒"), page));
    grid->addWidget(new QLabel(QStringLiteral("提前"), page), row, 2);
    grid->addLayout(advance, row++, 3);
    addField(grid, row, 0, QStringLiteral("归属业务员"), cxDBCB_whoSale);
    grid->addWidget(sb_whoSale, row, 2);
    lblTradeType = new QLabel(QStringLiteral("行业类型"), page);
    lblTradeType->setObjectName(QStringLiteral("lblTradeType"));
    lblTradeType->setBuddy(cbbTradeType);
    lblTradeType->installEventFilter(this);
    // The salesperson line above was filled without advancing row, hence the increment before use.
    grid->addWidget(lblTradeType, ++row, 0);
    grid->addWidget(cbbTradeType, row, 1);
    addField(grid, row++, 1, QStringLiteral("登记日期"), DBDTE_curDate);

    const std::pair<const char *, const char16_t *> dates[] = {
        {"AlarmDate", u"最近交流日期"}, {"LastSaleDate", u"最后销售日期"}, {"LastSmsDate", u"最后短信日期"},
        {"LastEmailDate", u"最后邮件日期"}, {"LastTraceDate", u"最后跟踪日期"}};
    // These boxes are named DBEdit4 to DBEdit8 and stand two to a line: n = 7 gives line (7 - 4) /
    // 2 = 1 and field (7 - 4) % 2 = 1, the right one of the second line.
    int n = 4;
    for (const auto &[column, label] : dates) {
        const QByteArray name = "DBEdit" + QByteArray::number(n);
        QLineEdit *edit = FormKit::edit(page, name);
        edit->setReadOnly(true);
        edit->setEnabled(false);
        bind(edit, QLatin1String(column));
        addField(grid, row + (n - 4) / 2, (n - 4) % 2, QString::fromUtf16(label), edit);
        ++n;
    }

    connect(btnCnCal, &QPushButton::clicked, this, &TFEditPerson::btnCnCalClick);
    for (DropDownComboBox *box : {cbbHzYear, cbbHzMonth, cbbHZDay}) {
        // A changed index raises the flag and nothing else. The conversion waits until a list
        // closes, so moving through the entries with the list open does not rewrite the birthday
        // at every step.
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            if (!m_filling && isVisible())
                m_lunarEdited = true;
        });
        connect(box, &DropDownComboBox::closedUp, this, [this] {
            if (!m_lunarEdited)
                return;
            // Cleared before the conversion, which may stop at a warning; the next list that
            // closes without a change then converts nothing.
            m_lunarEdited = false;
            lunarToBirth();
        });
    }
}

void TFEditPerson::buildMemoPage(QWidget *page)
{
    auto *grid = new QGridLayout(page);
    DBMemo1 = new QPlainTextEdit(page);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    bind(DBMemo1, QStringLiteral("customMemo"));
    // The memo column holds 4000 bytes (2000 Chinese characters): what goes beyond is cut.
    connect(DBMemo1, &QPlainTextEdit::textChanged, this, [this] {
        // This slot is connected before the one of the binding, so the cut happens first and
        // valueEdited stores the shortened text. setPlainText fires textChanged again; that inner
        // pass finds nothing to cut and returns.
        const QString text = DBMemo1->toPlainText();
        const QString kept = Gbk::leftBytes(text, memoBytes);
        if (kept.size() == text.size())
            return;
        // setPlainText puts the cursor at the start. The old position is restored, limited to the
        // new length: position 2001 in a text cut to 2000 characters becomes 2000.
        int position = DBMemo1->textCursor().position();
        DBMemo1->setPlainText(kept);
        QTextCursor cursor = DBMemo1->textCursor();
        cursor.setPosition(std::min<int>(position, int(kept.size())));
        DBMemo1->setTextCursor(cursor);
    });
    grid->addWidget(new QLabel(QStringLiteral("客户备注"), page), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("(2000字)"), page), 1, 0);
    grid->addWidget(DBMemo1, 0, 1, 2, 2);
    QLineEdit *DBE_Photo = FormKit::edit(page, "DBE_Photo");
    bind(DBE_Photo, QStringLiteral("StrDef2"));
    QPushButton *btnBrowse = FormKit::button(page, "btnBrowse", QStringLiteral("浏览"));
    grid->addWidget(new QLabel(QStringLiteral("照片文件"), page), 2, 0);
    grid->addWidget(DBE_Photo, 2, 1);
    grid->addWidget(btnBrowse, 2, 2);
}

// Nine fields, two to a line: field 4 lands in line (4 - 1) / 2 = 1 at position (4 - 1) % 2 = 1.
// The object names lblMyField1 to lblMyField9 and DB_MyField1 to DB_MyField9 must stay as they
// are, because loadMyFields finds the widgets by them.
void TFEditPerson::buildMyDefPage(QWidget *page)
{
    auto *grid = new QGridLayout(page);
    for (int n = 1; n <= 9; ++n) {
        const QString number = QString::number(n);
        QLineEdit *edit = FormKit::edit(page, "DB_MyField" + number.toLatin1());
        bind(edit, QStringLiteral("MyField") + number);
        QLabel *label = addField(grid, (n - 1) / 2, (n - 1) % 2, QStringLiteral("自定义字段") + number, edit);
        label->setObjectName(QStringLiteral("lblMyField") + number);
    }
    btnMyFieldSetup = FormKit::button(page, "btnMyFieldSetup", QStringLiteral("自定义字段设置"));
    grid->addWidget(btnMyFieldSetup, 5, 3);
    grid->setRowStretch(6, 1);
    connect(btnMyFieldSetup, &QPushButton::clicked, this, &TFEditPerson::btnMyFieldSetupClick);
}

void TFEditPerson::buildCardPage(QWidget *page)
{
    m_buildingPage = page;
    auto *grid = new QGridLayout(page);
    DBCB_CardSetup = boundCombo("DBCB_CardSetup", QStringLiteral("AlarmContent"), CardTypes::texts(), false);
    QLineEdit *begin = boundEdit("DBDTE_beginDate", QStringLiteral("beginDate"));
    DBDTE_endDate = boundEdit("DBDTE_endDate", QStringLiteral("endDate"));
    // The number boxes stay out of m_bindings and go into m_cardNumbers instead: cardValueEdited
    // has to compare them as numbers, and showCardValues fills them through setStored.
    const auto number = [&](const char *name, const QString &column, int decimals, bool currency = false) {
        auto *edit = new CardNumberEdit(page, name, decimals, currency);
        m_cardNumbers.append({edit, column});
        connect(edit, &QLineEdit::textEdited, this, [this, edit, column] { cardValueEdited(edit, column); });
        return edit;
    };
    CardNumberEdit *DBE_fee = number("DBE_fee", QStringLiteral("fee"), 2, true);
    DBCE_RemainMoney = number("DBCE_RemainMoney", QStringLiteral("RemainMoney"), 2);
    DBE_RemainCount = number("DBE_RemainCount", QStringLiteral("RemainCount"), 0);
    DBCE_DecMoney = number("DBCE_DecMoney", QStringLiteral("realDef1"), 2);
    DBE_DecCount = number("DBE_DecCount", QStringLiteral("intDef"), 0);
    CardNumberEdit *nowPoint = number("DBNumberEditEh1", QStringLiteral("NowPoint"), 2);
    CardNumberEdit *totalPoint = number("DBNumberEditEh2", QStringLiteral("totalPoint"), 2);
    QLineEdit *DBEdit1 = boundEdit("DBEdit1", QStringLiteral("CustomNo"));
    cxDBImageComboBox1 = FormKit::comboBox(page, "cxDBImageComboBox1");
    cxDBImageComboBox1->addItems({QStringLiteral("零售价"), QStringLiteral("批发价")});
    // The index itself is stored, 0 for the first price and 1 for the second. Clearing the box
    // gives -1 and writes nothing.
    connect(cxDBImageComboBox1, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_filling && index >= 0)
            m_record.setValue(QStringLiteral("MyInt1"), QString::number(index));
    });
    QLineEdit *DBEdit9 = boundEdit("DBEdit9", QStringLiteral("cardPass"));
    // Display only: the value changes through btnSetcardpassClick.
    DBEdit9->setEchoMode(QLineEdit::Password);
    DBEdit9->setReadOnly(true);
    DBEdit9->setEnabled(false);
    btnSaveMoney = FormKit::button(page, "btnSaveMoney", QStringLiteral("充值"));
    btnSetcardpass = FormKit::button(page, "btnSetcardpass", QStringLiteral("设置密码"));
    btnViewLog = FormKit::button(page, "btnViewLog", QStringLiteral("日志"));
    btnLogoff = FormKit::button(page, "btnLogoff", QStringLiteral("注销卡"));
    // The recharge and password windows hold the card reader: they come with the devices.
    btnSetcardpass->setEnabled(bool(CustomerOpeners::instance().setCardPassword));
    // showCardValues enables the button once the record has a value in MyField12.
    btnLogoff->setEnabled(false);

    int row = 0;
    addField(grid, row++, 0, QStringLiteral("会员卡类型"), DBCB_CardSetup, 3);
    addField(grid, row, 0, QStringLiteral("服务期自"), begin);
    addField(grid, row++, 1, QStringLiteral("至"), DBDTE_endDate);
    addField(grid, row, 0, QStringLiteral("服务费"), DBE_fee);
    addField(grid, row++, 1, QStringLiteral("客户编号"), DBEdit1);
    addField(grid, row, 0, QStringLiteral("目前金额"), DBCE_RemainMoney);
    addField(grid, row++, 1, QStringLiteral("目前次数"), DBE_RemainCount);
    addField(grid, row, 0, QStringLiteral("每次扣金额"), DBCE_DecMoney);
    addField(grid, row++, 1, QStringLiteral("每次扣次数"), DBE_DecCount);
    addField(grid, row, 0, QStringLiteral("目前积分"), nowPoint);
    addField(grid, row++, 1, QStringLiteral("历史总积分"), totalPoint);
    addField(grid, row, 0, QStringLiteral("销售价类型"), cxDBImageComboBox1);
    addField(grid, row++, 1, QStringLiteral("扣卡金额密码"), DBEdit9);
    grid->addWidget(new QLabel(QStringLiteral("提示：此密码仅对会员卡类型为“销售时手动扣卡金额和次数”有效，"), page), row++, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("不设置则扣款时不需要输入密码验证。"), page), row++, 0, 1, 4);
    grid->addLayout(FormKit::buttonRow({btnSaveMoney, btnSetcardpass, btnViewLog, btnLogoff}), row++, 0, 1, 4);
    grid->setRowStretch(row, 1);

    // The index also changes when showColumn fills the box, so the marks follow a loaded record as
    // well as a choice of the user.
    connect(DBCB_CardSetup, &QComboBox::currentIndexChanged, this, &TFEditPerson::applyCardMarks);
    connect(btnSaveMoney, &QPushButton::clicked, this, &TFEditPerson::btnSaveMoneyClick);
    connect(btnSetcardpass, &QPushButton::clicked, this, &TFEditPerson::btnSetcardpassClick);
    connect(btnViewLog, &QPushButton::clicked, this, &TFEditPerson::btnViewLogClick);
    connect(btnLogoff, &QPushButton::clicked, this, &TFEditPerson::btnLogoffClick);
}

void TFEditPerson::buildLowerTabs()
{
    pgcOther = new QTabWidget(this);
    pgcOther->setObjectName(QStringLiteral("pgcOther"));
    m_history = new ContactHistoryTabs(this, pgcOther);

    tsOtherSame = new QWidget(pgcOther);
    tsOtherSame->setObjectName(QStringLiteral("tsOtherSame"));
    auto *layout = new QVBoxLayout(tsOtherSame);
    m_same = new RecordTableModel(this);
    m_same->setColumns({GridColumn::text(QStringLiteral("CustomName"), QStringLiteral("姓名")),
                        GridColumn::text(QStringLiteral("CustomSex"), QStringLiteral("性别")),
                        GridColumn::text(QStringLiteral("CustomAge"), QStringLiteral("年龄")),
                        GridColumn::text(QStringLiteral("CustomPosition"), QStringLiteral("职务")),
                        GridColumn::text(QStringLiteral("CustomPart"), QStringLiteral("部门")),
                        GridColumn::text(QStringLiteral("customType"), QStringLiteral("客户类型")),
                        GridColumn::text(QStringLiteral("mobileNo"), QStringLiteral("手机号码")),
                        GridColumn::text(QStringLiteral("ContactTel"), QStringLiteral("联系电话")),
                        GridColumn::text(QStringLiteral("ContactEmail"), QStringLiteral("电子邮件"))});
    m_same->setKeyField(QStringLiteral("CustomId"));
    DBGE_Same = new GridView(tsOtherSame);
    DBGE_Same->setObjectName(QStringLiteral("DBGE_Same"));
    DBGE_Same->setRecordModel(m_same);
    layout->addWidget(DBGE_Same, 1);
    btnAddSame = FormKit::button(tsOtherSame, "btnAddSame", QStringLiteral("添加联系人"));
    btnEditSame = FormKit::button(tsOtherSame, "btnEditSame", QStringLiteral("修改联系人"));
    btnDeleteSame = FormKit::button(tsOtherSame, "btnDeleteSame", QStringLiteral("删除联系人"));
    layout->addLayout(FormKit::buttonRow({btnAddSame, btnEditSame, btnDeleteSame}));
    pgcOther->addTab(tsOtherSame, QStringLiteral("同单位联系人"));

    connect(btnAddSame, &QPushButton::clicked, this, &TFEditPerson::btnAddSameClick);
    connect(btnEditSame, &QPushButton::clicked, this, &TFEditPerson::btnEditSameClick);
    // A double click does the same as the edit button; btnEditSameClick then works on the current
    // row of the grid.
    connect(DBGE_Same, &QAbstractItemView::doubleClicked, this, &TFEditPerson::btnEditSameClick);
    connect(btnDeleteSame, &QPushButton::clicked, this, &TFEditPerson::btnDeleteSameClick);

    for (const Binding &binding : std::as_const(m_bindings))
        connectBinding(binding);
}

// The signal depends on the kind of box. Line edits use textEdited, which setText does not fire;
// the other boxes also signal changes made by code, and valueEdited sorts those out by m_filling.
void TFEditPerson::connectBinding(const Binding &binding)
{
    QWidget *w = binding.widget;
    if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        // Dates are read when the box is left, not while they are half typed.
        if (!CustomerEditorSave::isDateColumn(binding.column))
            connect(edit, &QLineEdit::textEdited, this, [this, binding] { valueEdited(binding); });
        // editingFinished fires on Enter as well as on leaving the box, even if nothing was typed,
        // so valueCommitted has to tell a new value from a repeat.
        connect(edit, &QLineEdit::editingFinished, this, [this, w] { valueCommitted(w); });
        // Raised by typing in the visible window and read by companyCommitted. A name put in by
        // code does not raise it and so starts no search for similar companies.
        if (binding.column == QLatin1String("CustomCompany"))
            connect(edit, &QLineEdit::textEdited, this, [this] {
                if (isVisible())
                    m_companyEdited = true;
            });
    } else if (auto *box = qobject_cast<QComboBox *>(w)) {
        if (box->isEditable())
            connect(box, &QComboBox::editTextChanged, this, [this, binding] { valueEdited(binding); });
        else
            connect(box, &QComboBox::currentIndexChanged, this, [this, binding] { valueEdited(binding); });
    } else if (auto *spin = qobject_cast<QSpinBox *>(w)) {
        connect(spin, &QSpinBox::valueChanged, this, [this, binding] { valueEdited(binding); });
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(w)) {
        connect(memo, &QPlainTextEdit::textChanged, this, [this, binding] { valueEdited(binding); });
    }
}

// The entries are indented by two blanks per level, so a depth of 2 gives four blanks, and they
// carry the category id as item data. categoryText therefore takes the name from the model and not
// from the entry.
void TFEditPerson::loadCategories()
{
    m_categories->reload(Database::connection());
    m_filling = true;
    E_className->clear();
    for (int id : m_categories->idsInTreeOrder())
        E_className->addItem(QString(m_categories->depthOf(id) * 2, QLatin1Char(' ')) + m_categories->nameOf(id), id);
    // From 8 to 30 entries the list opens without scrolling, for instance 12 entries allow 16
    // lines. Above 30 it scrolls, and below 8 Qt's own limit of 10 is enough.
    const int count = E_className->count();
    if (count > 30)
        E_className->setMaxVisibleItems(30);
    else if (count >= 8)
        E_className->setMaxVisibleItems(count + 4);
    E_className->setCurrentIndex(-1);
    m_filling = false;
}

// An id that has no entry gives index -1 and so the placeholder. savePerson refuses to save in
// that state.
void TFEditPerson::showCategory(int classId)
{
    m_filling = true;
    E_className->setCurrentIndex(E_className->findData(classId));
    m_filling = false;
}

QString TFEditPerson::categoryText() const
{
    const int id = E_className->currentData().toInt();
    return E_className->currentIndex() < 0 ? chooseCategory() : m_categories->nameOf(id);
}

void TFEditPerson::loadLists()
{
    reloadList(cxDBCB_whoSale, QStringLiteral("saleName.ini"));
    reloadList(cbbPosition, QStringLiteral("CustomPosition.ini"));
    reloadList(cbbPart, QStringLiteral("CustomPart.ini"));
    reloadList(cbbTradeType, QStringLiteral("TradeType.ini"));
    // Position and department lists are also kept outside their boxes, because savePerson hands
    // them to addToPickList along with the typed text.
    m_positions = PickList::load(PickList::resolve(AppPaths::file(QStringLiteral("CustomPosition.ini"))));
    m_parts = PickList::load(PickList::resolve(AppPaths::file(QStringLiteral("CustomPart.ini"))));
    m_filling = true;
    // The customer types come from the database instead of a list file. m_filling keeps the index
    // changes made here away from the record.
    DBLCB_customType->clear();
    DBLCB_customType->addItems(CustomerEditorSave::customTypes(Database::connection()));
    DBLCB_customType->setCurrentIndex(-1);
    m_filling = false;
}

// Keeps what the box shows: clear erases the edit text, so it is put back afterwards, even if the
// new list does not contain it. m_filling stops these steps from counting as typing.
void TFEditPerson::reloadList(QComboBox *box, const QString &fileName)
{
    const QString text = box->currentText();
    m_filling = true;
    box->clear();
    box->addItems(PickList::load(PickList::resolve(AppPaths::file(fileName))));
    box->setEditText(text);
    m_filling = false;
}

// ---- the record and its boxes ----

QString TFEditPerson::shown(QWidget *widget) const
{
    // Brings the supported kinds of box to one text form, so that valueCommitted can compare old
    // and new contents alike. Another kind of widget gives a null string.
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        return edit->text();
    if (auto *box = qobject_cast<QComboBox *>(widget))
        return box->currentText();
    if (auto *spin = qobject_cast<QSpinBox *>(widget))
        return QString::number(spin->value());
    if (auto *memo = qobject_cast<QPlainTextEdit *>(widget))
        return memo->toPlainText();
    return {};
}

// Copies one column of the record into the boxes bound to it, matching the name without regard to
// case. The previous m_filling is restored instead of being cleared, because this runs inside
// callers that have already set it.
void TFEditPerson::showColumn(const QString &column)
{
    const bool wasFilling = m_filling;
    m_filling = true;
    for (const Binding &b : std::as_const(m_bindings)) {
        if (b.column.compare(column, Qt::CaseInsensitive) != 0)
            continue;
        const QVariant v = m_record.value(column);
        const QString text = v.typeId() == QMetaType::QDate ? MainWindowTexts::shortDate(v.toDate()) : v.toString();
        if (auto *edit = qobject_cast<QLineEdit *>(b.widget)) {
            edit->setText(text);
        } else if (auto *box = qobject_cast<QComboBox *>(b.widget)) {
            // A list that cannot be typed into has no way to show a value it lacks: the index
            // becomes -1 and the box is blank, while the record keeps its value because m_filling
            // blocks the way back.
            const int index = box->findText(text);
            if (box->isEditable())
                box->setEditText(text);
            else
                box->setCurrentIndex(index);
        } else if (auto *spin = qobject_cast<QSpinBox *>(b.widget)) {
            spin->setValue(text.trimmed().toInt());
        } else if (auto *memo = qobject_cast<QPlainTextEdit *>(b.widget)) {
            memo->setPlainText(text);
        }
        // The shown text counts as committed, so merely passing through the box later starts no
        // lookup and no duplicate check.
        m_committed.insert(b.widget, shown(b.widget));
    }
    // The lunar boxes are not bound to a column, so they are refreshed here whenever the birthday
    // is shown.
    if (column.compare(QLatin1String("CustomBirth"), Qt::CaseInsensitive) == 0)
        birthdayShown();
    m_filling = wasFilling;
}

void TFEditPerson::showRecord()
{
    for (const Binding &b : std::as_const(m_bindings))
        showColumn(b.column);
    // The card numbers and the price type are not in m_bindings and need a pass of their own.
    showCardValues();
}

// Sets a value by code and shows it. In the visible window a new birthday or card end date is also
// flagged on the record; values set while the window is being prepared leave the flags alone, as
// presetColumn does in either case.
void TFEditPerson::setColumn(const QString &column, const QVariant &value)
{
    m_record.setValue(column, value);
    showColumn(column);
    if (!isVisible())
        return;
    if (column.compare(QLatin1String("CustomBirth"), Qt::CaseInsensitive) == 0)
        m_record.birthdayChanged = true;
    else if (column.compare(QLatin1String("endDate"), Qt::CaseInsensitive) == 0)
        m_record.endDateChanged = true;
}

void TFEditPerson::presetColumn(const QString &column, const QVariant &value)
{
    m_record.setValue(column, value);
    showColumn(column);
}

// Runs at each change of a box and writes its raw text into the record at once. Checks and lookups
// wait for valueCommitted, so that half-typed values do not start them. The telephone and the two
// reminder columns also raise a flag on the record.
void TFEditPerson::valueEdited(const Binding &binding)
{
    if (m_filling)
        return;
    const QString text = shown(binding.widget);
    m_record.setValue(binding.column, text);
    if (!isVisible())
        return;
    const QString &c = binding.column;
    if (c == QLatin1String("ContactTel"))
        m_record.telChanged = true;
    else if (c == QLatin1String("userDefField5") || c == QLatin1String("userDefField4"))
        m_record.birthdayChanged = true;
}

// Called when a line edit is left or Enter is pressed in it, and by askClose for the box still
// being typed in. A text equal to the last committed one returns early, so the questions below do
// not come again for the same value.
void TFEditPerson::valueCommitted(QWidget *widget)
{
    if (m_filling)
        return;
    const QString text = shown(widget);
    if (m_committed.value(widget) == text)
        return;
    // Noted before the handlers run: they open prompts, which take the focus and can bring the
    // same box here again. A handler that wants the text checked once more removes the entry.
    m_committed.insert(widget, text);

    const auto binding = std::find_if(m_bindings.cbegin(), m_bindings.cend(),
                                      [widget](const Binding &b) { return b.widget == widget; });
    if (binding != m_bindings.cend() && CustomerEditorSave::isDateColumn(binding->column)) {
        // An emptied box stores a null date, which clears the column. A text such as "2024-2-30"
        // is no date, so the record stays as it is.
        const QDate date = parseDate(text);
        if (date.isValid() || text.trimmed().isEmpty())
            setColumn(binding->column, date);
        else
            showColumn(binding->column); // not a date: the box shows the record again
        return;
    }
    if (!isVisible())
        return;
    // Name, telephone and email are compared with existing customers while a new one is entered,
    // and not for a stored one. The mobile number has its own rule in mobileCommitted.
    const bool adding = m_addMode;
    if (widget == cxDBTE_City)
        cityCommitted();
    else if (widget == cxDBTE_TelCode)
        areaCodeCommitted();
    else if (widget == DBE_personId)
        personIdCommitted();
    else if (widget == DBE_mobilenum)
        mobileCommitted();
    else if (widget == DBE_company)
        companyCommitted();
    else if (adding && widget == DBE_name)
        showRepeatList(twinsByName(text));
    else if (adding && widget == DBE_tel)
        showRepeatList(twinsByTelephone(text));
    else if (adding && widget == DBE_contactEmail)
        showRepeatList(twinsByEmail(text));
}

// ---- opening ----

bool TFEditPerson::EditState(const QString &customId)
{
    // Also used to load the row again after another window has changed the customer. A failed
    // query is reported here, but an id without a row returns false without a message, so a caller
    // that wants to tell the user has to do it itself.
    const Fetched<bool> loaded = m_record.load(customId.toInt());
    if (loaded.isFailed()) {
        Prompt::error(this, loaded.error());
        return false;
    }
    if (!loaded)
        return false;
    // Set before applyRights, which uses it to tell whether an existing customer is open.
    m_addMode = false;
    showRecord();
    const int nodeId = m_record.value(QStringLiteral("NodeId")).toInt();
    E_nodeId->setText(QString::number(nodeId));
    showCategory(nodeId);
    BB_append->hide();
    showEndDatePrompt();
    // The rights below may take the dialling away again ("L14").
    btnDialUp->setEnabled(bool(CustomerOpeners::instance().dialCustomer));
    applyRights();
    // Comes after applyRights, so that a view-only window stays locked whatever the rights allow.
    applyLocks();
    const QString company = m_record.text(QStringLiteral("CustomCompany"));
    if (company.isEmpty())
        closeSameCompany();
    else
        loadSameCompany(m_record.customName(), company);
    DBGE_Same->setEnabled(true);
    // Taken from the freshly loaded row, so the card log of the next save starts from the stored
    // values.
    takeCardSnapshot();
    startPresenceCheck();
    showHistory();
    countSales();
    btnSaleLog->setEnabled(bool(CustomerOpeners::instance().newSale));
    return true;
}

void TFEditPerson::showHistory()
{
    m_history->showCustomer({m_record.customId(), m_record.customName(), m_record.text(QStringLiteral("mobileNo")),
                             m_record.text(QStringLiteral("ContactEmail"))});
}

// A missing summary function and a customer without a summary both end in an empty optional; the
// button then stays as it was.
void TFEditPerson::countSales()
{
    const auto &summarize = CustomerOpeners::instance().salesSummary;
    const auto sales = summarize ? summarize(m_record.customId()) : std::nullopt;
    if (!sales)
        return;
    SB_NewSale->setText(sales->caption);
    SB_NewSale->setToolTip(sales->hint);
    SB_NewSale->show();
}

// The record has to be saved first, because a recorded sale ends in EditState, which loads the
// stored row over anything typed.
void TFEditPerson::btnSaleLogClick()
{
    if (m_record.hasRealChanges()) {
        Prompt::warn(this, QStringLiteral("请先保存！"));
        return;
    }
    const int customId = m_record.customId();
    // Stays 0, which means no sale, if no opener is set. The braces end Lowered before the result
    // is handled.
    int result = 0;
    {
        Lowered lowered(this);
        if (const auto &open = CustomerOpeners::instance().newSale)
            result = open(this, QString::number(customId));
    }
    if (result != 1)
        return;
    // The sale moved the customer's points and dates: show the stored row again.
    countSales();
    EditState(QString::number(customId));
}

// The values come from the record, which already contains typing that has not been saved yet; a
// corrected number can be dialled before it is stored.
void TFEditPerson::btnDialUpClick()
{
    const auto &dial = CustomerOpeners::instance().dialCustomer;
    if (!dial)
        return;
    CustomerOpeners::DialCustomer customer;
    customer.name = m_record.customName();
    customer.position = m_record.text(QStringLiteral("CustomPosition"));
    customer.company = m_record.text(QStringLiteral("CustomCompany"));
    customer.sex = m_record.text(QStringLiteral("CustomSex"));
    customer.customId = QString::number(m_record.customId());
    customer.contactTel = m_record.text(QStringLiteral("ContactTel"));
    customer.mobileNo = m_record.text(QStringLiteral("mobileNo"));
    customer.areaCode = m_record.text(QStringLiteral("userDefField3")).trimmed();
    Lowered lowered(this);
    dial(this, customer);
}

void TFEditPerson::SB_NewSaleClick()
{
    const auto &show = CustomerOpeners::instance().showSales;
    if (!show)
        return;
    // A sale changed there moves points and balances: unsaved typing would be reloaded away.
    if (m_record.hasRealChanges()) {
        Prompt::warn(this, QStringLiteral("请先保存！"));
        return;
    }
    const int customId = m_record.customId();
    // The result tells whether anything was changed in the sales window. Without a change the
    // editor keeps its state and loads nothing again.
    bool changed = false;
    {
        Lowered lowered(this);
        changed = show(this, QString::number(customId), m_record.customName());
    }
    if (!changed)
        return;
    countSales();
    EditState(QString::number(customId));
}

// The first function answers for a right's code and the second for a rule's condition. The one
// condition known here is "existing customer", which holds while no new record is being entered;
// any other name counts as not met.
void TFEditPerson::applyRights()
{
    RightsApplier::apply(
        this, [](const QString &code) { return DM_ADOConn().getRightFlag(code); },
        [this](const QString &when) { return when == QLatin1String("existing customer") && !m_addMode; });
}

// Disables and does not enable anything, so a lock cannot be taken back by calling it again. The
// flags stay set, which lets EditState lock the window anew after it has applied the rights.
void TFEditPerson::applyLocks()
{
    if (m_viewOnly) {
        BB_save->setEnabled(false);
        btnSaveClose->setEnabled(false);
    }
    if (m_viewOnly || m_contactRecordsLocked) {
        BB_append->setEnabled(false);
        m_history->lockContactRecords();
    }
}

// The hidden button also tells BB_saveClick not to offer another new record after a save.
void TFEditPerson::setSingleEntry()
{
    BB_append->hide();
}

void TFEditPerson::lockContactRecords()
{
    m_contactRecordsLocked = true;
    applyLocks();
}

void TFEditPerson::setViewOnly()
{
    m_viewOnly = true;
    applyLocks();
}

// A disabled box may keep its white background, so the base colour is set to the button colour to
// make the lock visible.
void TFEditPerson::lockMobileNumber()
{
    DBE_mobilenum->setEnabled(false);
    QPalette palette = DBE_mobilenum->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    DBE_mobilenum->setPalette(palette);
}

// Finds both widgets by object name and passes over a name that is not there. Renaming one of them
// in the page builders would end the emphasis without any error.
void TFEditPerson::emphasize(const char *label, const char *box)
{
    for (const char *name : {label, box}) {
        if (auto *widget = findChild<QWidget *>(QLatin1String(name))) {
            QFont font = widget->font();
            font.setPointSize(11);
            font.setBold(true);
            widget->setFont(font);
        }
    }
}

void TFEditPerson::emphasizeCallerNumber(bool mobile)
{
    if (mobile)
        emphasize("lblMobileNo", "DBE_mobilenum");
    else
        emphasize("lblTel", "DBE_tel");
}

void TFEditPerson::emphasizeName()
{
    emphasize("lblName", "DBE_name");
}

// The mobile box wins if it contains the number, and an empty number counts as contained. In the
// telephone box the match is selected: for "87654321" in "010-12345678 87654321" the selection
// starts at 13 and is 8 long.
void TFEditPerson::focusCallerNumber(const QString &number)
{
    if (DBE_mobilenum->text().contains(number)) {
        DBE_mobilenum->setFocus();
        return;
    }
    DBE_tel->setFocus();
    const int at = DBE_tel->text().indexOf(number);
    if (at >= 0)
        DBE_tel->setSelection(at, int(number.size()));
}

// Passes the state on if the docked widget is a DockedRecorder. With nothing docked, or another
// kind of widget, the call has no effect.
void TFEditPerson::handsetChanged(bool offHook)
{
    if (auto *recorder = dynamic_cast<DockedRecorder *>(m_callRecorder.data()))
        recorder->handsetChanged(offHook);
}

void TFEditPerson::dockCallRecorder(QWidget *recorder)
{
    m_callRecorder = recorder;
    if (!recorder)
        return;
    // setParent hides a widget, so the recorder has to be shown again once it is in the layout.
    recorder->setParent(tbwinRec, Qt::Widget);
    tbwinRec->layout()->addWidget(recorder);
    recorder->show();
    tbwinRec->show();
    // The history pages make room for the recorder while it is docked.
    pgcOther->setFixedHeight(254);
    // A pointer still set at this moment means that another recorder has been docked since, and
    // the strip must stay. Otherwise both height limits are reset, because setFixedHeight had set
    // the minimum and the maximum to 254.
    connect(recorder, &QObject::destroyed, this, [this] {
        if (m_callRecorder)
            return;
        tbwinRec->hide();
        pgcOther->setMinimumHeight(0);
        pgcOther->setMaximumHeight(QWIDGETSIZE_MAX);
    });
}

// The id goes into E_nodeId first, because BB_appendClick takes the category of the new record
// from there.
void TFEditPerson::startNewCustomer(int classId)
{
    E_nodeId->setText(QString::number(classId));
    BB_appendClick();
    showCategory(classId);
}

// Starts an empty record in the same window. Unsaved changes have to be saved first: refusing
// that, or a save that fails, leaves the current record in place.
void TFEditPerson::BB_appendClick()
{
    if (m_record.hasRealChanges()) {
        AlertPause pause;
        if (Prompt::ask(this, QStringLiteral("客户资料已经被修改，保存后继续？"), Prompt::defaultCaption(), Prompt::OkCancel,
                        Prompt::Ok)
            != Prompt::Ok)
            return;
        if (!savePerson())
            return;
    }
    // The start values go to startNew together instead of being written into the boxes one by one:
    // category, today's date, the logged-in user in CustomWork and the first entry of the type
    // list. An empty E_nodeId gives category 0.
    QHash<QString, QVariant> presets;
    const int nodeId = E_nodeId->text().toInt();
    presets.insert(QStringLiteral("NodeId"), nodeId);
    presets.insert(QStringLiteral("curDate"), Clock::today());
    presets.insert(QStringLiteral("CustomWork"), Session::instance()->userName());
    if (DBLCB_customType->count() > 0)
        presets.insert(QStringLiteral("customType"), DBLCB_customType->itemText(0));
    m_record.startNew(presets);
    m_addMode = true;
    showRecord();
    showCategory(nodeId);
    // These functions work with a customer id, which a new record does not have before it is
    // saved, so whatever belonged to the previous customer is switched off or emptied.
    btnSaleLog->setEnabled(false);
    btnDialUp->setEnabled(false);
    SB_NewSale->hide();
    closeSameCompany();
    DBGE_Same->setEnabled(false);
    m_history->clear();
    ST_showPrompt->clear();
    takeCardSnapshot();
}

// The id is remembered in E_nodeId in any case, for the next new record. Picking the category the
// customer already has does not touch the record.
void TFEditPerson::E_classNameCloseUp(int index)
{
    if (m_filling || index < 0)
        return;
    const int id = E_className->itemData(index).toInt();
    E_nodeId->setText(QString::number(id));
    if (m_record.value(QStringLiteral("NodeId")).toInt() != id)
        setColumn(QStringLiteral("NodeId"), QString::number(id));
}

// ---- saving and closing ----

bool TFEditPerson::savePerson()
{
    // True means that the record is stored or had nothing to store. Callers close the window or
    // start another record on the strength of it, so a refusal anywhere below has to return false.
    if (m_viewOnly)
        return false;
    AlertPause pause;
    // With nothing to write the user still gets the usual message, but the steps below are skipped
    // and the window's result stays as it was.
    if (!m_record.isPending()) {
        Prompt::info(this, QStringLiteral("保存完成！"));
        return true;
    }
    // The selection decides here and not the NodeId of the record: an id that has no entry in the
    // list counts as no category.
    if (E_className->currentIndex() < 0) {
        Prompt::warn(this, QStringLiteral("请选择目录！"));
        PC_editPerson->setCurrentWidget(TS_Base);
        E_className->setFocus();
        return false;
    }
    // When addToPickList returns true, the box is filled from its file again; reloadList keeps the
    // typed text in it.
    if (CustomerEditorSave::addToPickList(AppPaths::file(QStringLiteral("CustomPosition.ini")), cbbPosition->currentText(),
                                          m_positions))
        reloadList(cbbPosition, QStringLiteral("CustomPosition.ini"));
    if (CustomerEditorSave::addToPickList(AppPaths::file(QStringLiteral("CustomPart.ini")), cbbPart->currentText(), m_parts))
        reloadList(cbbPart, QStringLiteral("CustomPart.ini"));
    // A doubtful address leads to a question and not to a refusal: answering No saves it as typed.
    // An empty address is not questioned.
    const QString email = m_record.text(QStringLiteral("ContactEmail"));
    if (!email.isEmpty() && !CustomerEditorSave::emailLooksValid(email)
        && Prompt::ask(this, QStringLiteral("您输入的Email地址可能有误，现在核对吗？")) == Prompt::Yes) {
        PC_editPerson->setCurrentWidget(TS_Other);
        DBE_contactEmail->setFocus();
        return false;
    }

    const CustomerEditorSave::Outcome outcome = m_record.save(categoryText(), &m_cardLog, this);
    if (!outcome.ok) {
        Prompt::error(this, QStringLiteral("无法保存人员信息。\n\r\n\r") + Database::errorText(outcome.error));
        return false;
    }
    // The record can differ from the typing after a save, for instance where askConflict was
    // answered in favour of the other user, so the boxes are filled from it again.
    showRecord();
    notifyOwner();
    Prompt::info(this, QStringLiteral("保存完成！"));
    // Kept until the window closes, so the caller learns of this save even if later changes are
    // discarded.
    m_closeResult = ResultSaved;
    Session::instance()->setDataChanged(true);
    m_addMode = false;
    DBGE_Same->setEnabled(true);
    btnSaleLog->setEnabled(bool(CustomerOpeners::instance().newSale));
    // A customer who was new can be dialled from now on. The button is enabled before applyRights
    // runs, so that a missing right has the last word.
    if (!btnDialUp->isEnabled()) {
        btnDialUp->setEnabled(bool(CustomerOpeners::instance().dialCustomer));
        applyRights();
    }
    showHistory();
    return true;
}

// Lists the columns that were changed on both sides, with both values. An answer other than No,
// such as closing the question, keeps this user's values.
TFEditPerson::Answer TFEditPerson::askConflict(const QList<CustomerEditorSave::Conflict> &conflicts)
{
    QString text = QStringLiteral("您修改期间，其他用户也修改了该客户的资料：\n");
    // The three texts go into one arg call, so a "%2" inside a typed value is not taken for a
    // placeholder.
    for (const CustomerEditorSave::Conflict &c : conflicts)
        text += QStringLiteral("\n%1：您改为“%2”，对方改为“%3”")
                    .arg(captionOf(c.column), shownValue(c.column, c.mine), shownValue(c.column, c.theirs));
    text += QStringLiteral("\n\n保留您的修改吗？\n选“是”保留您的修改，选“否”采用对方的修改。");
    AlertPause pause;
    return Prompt::ask(this, text, Prompt::defaultCaption(), Prompt::YesNo, Prompt::Yes) == Prompt::No
               ? Answer::TakeTheirs
               : Answer::KeepMine;
}

// Goes from the column to its box and from there to the label whose buddy the box is: ContactTel
// leads to DBE_tel and so to its caption. NodeId and MyInt1 are settled first, because the boxes
// the user sees for them are not bound to those columns. If no label is found, the column name is
// returned.
QString TFEditPerson::captionOf(const QString &column) const
{
    QWidget *box = nullptr;
    if (column.compare(QLatin1String("NodeId"), Qt::CaseInsensitive) == 0)
        box = E_className;
    else if (column.compare(QLatin1String("MyInt1"), Qt::CaseInsensitive) == 0)
        box = cxDBImageComboBox1;
    for (const Binding &b : m_bindings) {
        if (!box && b.column.compare(column, Qt::CaseInsensitive) == 0)
            box = b.widget;
    }
    for (const auto &[edit, bound] : m_cardNumbers) {
        if (!box && bound.compare(column, Qt::CaseInsensitive) == 0)
            box = edit;
    }
    const QList<QLabel *> labels = findChildren<QLabel *>();
    for (QLabel *label : labels) {
        if (box && label->buddy() == box)
            return label->text();
    }
    return column;
}

// Turns a stored value into what the user knows from the window: a category id becomes its name,
// and a date takes the short form used in the boxes.
QString TFEditPerson::shownValue(const QString &column, const QVariant &value) const
{
    if (column.compare(QLatin1String("NodeId"), Qt::CaseInsensitive) == 0 && !value.isNull())
        return getClassName(value.toInt());
    if (value.typeId() == QMetaType::QDate)
        return MainWindowTexts::shortDate(value.toDate());
    return value.toString();
}

// The parent need not be a CustomerEditorOwner; with another parent, or none, there is nobody to
// tell.
void TFEditPerson::notifyOwner()
{
    if (auto *owner = dynamic_cast<CustomerEditorOwner *>(parentWidget()))
        owner->setNewCustomId(m_record.customId());
}

// isVisibleTo asks whether the button itself is hidden, not whether the window is on the screen.
// EditState and setSingleEntry hide it, so the offer of another record is made in plain new entry
// and not after editing a stored customer.
void TFEditPerson::BB_saveClick()
{
    if (!savePerson() || !BB_append->isVisibleTo(this))
        return;
    AlertPause pause;
    if (Prompt::ask(this, QStringLiteral("继续录入新记录吗？")) == Prompt::Yes)
        BB_appendClick();
}

// Goes past askClose, since a successful save leaves nothing to ask about, and therefore repeats
// its two closing steps. m_closing is set before done, so that a close event arriving on the way
// is accepted without a question.
void TFEditPerson::btnSaveCloseClick()
{
    if (!savePerson())
        return;
    storeFaceNum();
    m_inCallNo.clear();
    m_closing = true;
    QDialog::done(m_closeResult);
}

// Shared by reject and closeEvent; true lets the window close. Cancel and a failed save both keep
// it open, while No gives up the changes.
bool TFEditPerson::askClose()
{
    // A value still being typed reaches the record first.
    QWidget *typing = focusWidget();
    // Moving the focus makes a line edit commit by itself. The direct call covers boxes whose
    // leaving is not connected to anything; for a line edit it normally ends early, because the
    // text is already in m_committed.
    bb_exit->setFocus();
    if (typing && typing != bb_exit)
        valueCommitted(typing);
    // A view-only window has BB_save disabled and closes without the question.
    if (BB_save->isEnabled() && m_record.hasRealChanges()) {
        AlertPause pause;
        const Prompt::Answer answer = Prompt::ask(this, QStringLiteral("客户资料已经被修改，是否保存？"), Prompt::defaultCaption(),
                                                  Prompt::YesNoCancel, Prompt::Yes);
        if (answer == Prompt::Cancel)
            return false;
        if (answer == Prompt::Yes && !savePerson())
            return false;
    }
    storeFaceNum();
    m_inCallNo.clear();
    return true;
}

// Skips the write while the page is still the remembered one. The value in DM_ADOConn is set
// before the database is written, so the next editor finds it there even if the write fails.
void TFEditPerson::storeFaceNum()
{
    const int page = pgcOther->currentIndex();
    if (page == DM_ADOConn().getFaceNum())
        return;
    DM_ADOConn().setFaceNum(page);
    CustomerEditorSave::storeFaceNum(Database::connection(), page); // a failure only loses the page
}

// Esc and bb_exit arrive here. m_closing stops a second call during the close from asking the
// question again.
void TFEditPerson::reject()
{
    if (m_closing || !askClose())
        return;
    m_closing = true;
    QDialog::done(m_closeResult);
}

// A window that is hidden or already closing is let go at once. Otherwise done is called here to
// deliver m_closeResult, since accepting the event alone would set no result.
void TFEditPerson::closeEvent(QCloseEvent *event)
{
    if (m_closing || !isVisible()) {
        event->accept();
        return;
    }
    if (!askClose()) {
        event->ignore();
        return;
    }
    m_closing = true;
    QDialog::done(m_closeResult);
    event->accept();
}

// The same window may be shown again after it was closed; without this reset reject would return
// at once from then on and the window could not be left with Esc.
void TFEditPerson::showEvent(QShowEvent *event)
{
    m_closing = false;
    QDialog::showEvent(event);
}

// Enter moves on like Tab, except from a multi-line box, where the focus stays. It is not passed
// to QDialog, which would look for a default button to press. F9 goes through the button, so it
// works exactly when the button is enabled.
void TFEditPerson::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!qobject_cast<QPlainTextEdit *>(focusWidget()))
            focusNextChild();
        return;
    }
    if (event->key() == Qt::Key_F9) {
        if (btnSaleLog->isEnabled())
            btnSaleLog->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Lets labels serve as buttons: releasing the mouse on a watched label starts the action that
// belongs to it. The release is then passed on to the base class, so the label's own handling is
// unchanged.
bool TFEditPerson::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick && watched == lblCity) {
        m_cityClick->stop();
        fillDefaultArea();
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == lblCity)
            m_cityClick->start();
        else if (watched == lblPosition)
            editPickList(cbbPosition, QStringLiteral("CustomPosition.ini"), QStringLiteral("编辑职务列表"));
        else if (watched == lblPart)
            editPickList(cbbPart, QStringLiteral("CustomPart.ini"), QStringLiteral("编辑部门列表"));
        else if (watched == lblTradeType)
            editPickList(cbbTradeType, QStringLiteral("TradeType.ini"), QStringLiteral("行业类型列表"));
        else if (watched == lblCustomType)
            lblCustomTypeClick();
        else if (watched == lblTel)
            lblTelClick();
        else if (watched == lblMobileNo)
            lblMobileNoClick();
    }
    return QDialog::eventFilter(watched, event);
}

void TFEditPerson::lblTelClick()
{
    dialThroughPhone(true);
}

void TFEditPerson::lblMobileNoClick()
{
    dialThroughPhone(false);
}

// Shared by the telephone and the mobile label. The steps go from the typed text to a bare number,
// to the number with the prefixes of the settings, and to a phone that can dial it. A step that
// fails ends the attempt, and the call is logged after the dial function has reported success.
void TFEditPerson::dialThroughPhone(bool telephone)
{
    // Read from the box and not from the record, so what the user sees is what is dialled.
    const QString text = (telephone ? DBE_tel : DBE_mobilenum)->text();
    if (text.trimmed().isEmpty()) {
        Prompt::warn(this, telephone ? QStringLiteral("没有填写电话号码，不能拨号。") : QStringLiteral("没有填写手机号码，不能拨号。"));
        return;
    }
    if (!WifiPhoneAccess::prepare(this))
        return;
    const QString areaCode = cxDBTE_TelCode->text().trimmed();
    // The telephone box may hold several numbers, and the area code written in front; the
    // mobile box one number, written with blanks and hyphens as people write it. A line break is
    // no blank: the phone refuses it, so it is refused here too.
    const QString number = telephone ? PhoneDialing::numberFromTelephone(text, areaCode) : DialString::dialText(text);
    if (number.isEmpty()) {
        Prompt::warn(this, QStringLiteral("解析的电话号码为空，不能拨号。"));
        return;
    }
    // Read anew for each call, so changed settings apply to the next one without reopening the
    // window.
    const DialSetup setup = readDialSetup();
    const QString dialText = PhoneDialing::buildDialNumber(number, areaCode, setup);
    // The dialling window's check: what no phone can dial stays here, named as typed, before
    // the prefixes of the settings are.
    QString problem = DialString::problem(number);
    if (problem.isEmpty())
        problem = DialString::problem(dialText);
    if (!problem.isEmpty()) {
        Prompt::warn(this, problem);
        return;
    }
    // The default phone of the settings and the list of phones online at this moment both go into
    // the choice; an empty answer means that there is none to dial with.
    const QString phone = PhoneDialing::chooseDialPhone(setup.defaultMobile, WifiPhoneAccess::online());
    if (phone.isEmpty()) {
        Prompt::warn(this, QStringLiteral("没有手机Wifi连接，不能拨号。"));
        return;
    }
    const auto &dial = CustomerOpeners::instance().dialThroughPhone;
    if (!dial || !dial(phone, dialText))
        return;
    QLabel *label = telephone ? lblTel : lblMobileNo;
    auto *notice = new TFBangShow(this);
    notice->showText(PhoneDialing::dialNotice(phone, dialText), 3000);
    // The notice is placed in screen coordinates, 9 pixels to the right of the label that was
    // clicked.
    notice->showAt(label->mapToGlobal(QPoint(label->width() + 9, 0)));
    logOutgoingCall(dialText);
}

// Returns a fresh copy from the file at each call and keeps nothing in the window.
DialSetup TFEditPerson::readDialSetup() const
{
    return DialSetupFile::read(AppPaths::file(QStringLiteral("DialSetup.xml")));
}

// The call has been handed to the phone by now, so a failed log entry is reported and nothing is
// undone. Without a log function the call goes unlogged and no message appears.
void TFEditPerson::logOutgoingCall(const QString &dialText)
{
    const auto &log = CustomerOpeners::instance().logCall;
    QString error;
    if (log && !log(m_record.customId(), dialText, QStringLiteral("手机去电"), error))
        Prompt::warn(this, QStringLiteral("无法保存去电记录。\n\r\n\r") + Database::errorText(error));
}

void TFEditPerson::lblCustomTypeClick()
{
    TFManType types(this);
    if (types.exec() != QDialog::Accepted)
        return;
    // Rebuilding the list loses the selection, so the type of the record is shown again
    // afterwards. If that type is no longer in the list, the box is blank and the record keeps its
    // value.
    m_filling = true;
    DBLCB_customType->clear();
    DBLCB_customType->addItems(CustomerEditorSave::customTypes(Database::connection()));
    m_filling = false;
    showColumn(QStringLiteral("customType"));
}

// The picker opens when there are similar names to show. Choosing one replaces the typed name
// through setColumn, which does not raise m_companyEdited, so the search does not start over.
void TFEditPerson::offerSimilarCompanies(const QString &company)
{
    const Fetched<QStringList> similar = CompanyNames::similarTo(Database::connection(), company);
    if (similar.isFailed())
        Prompt::error(this, similar.error());
    if (similar.value().isEmpty())
        return;
    TFSearchCompany picker(this);
    picker.showSimilarTo(company);
    if (picker.exec() == QDialog::Accepted)
        setColumn(QStringLiteral("CustomCompany"), picker.chosenCompany());
}

void TFEditPerson::btnCompanyListClick()
{
    // The choice arrives through the companyChosen signal while the picker is running. The member
    // is emptied first, so that a name from an earlier search cannot be taken for the new one.
    m_selectedCompany.clear();
    TFSearchCompany picker(this);
    picker.search(DBE_company->text());
    connect(&picker, &TFSearchCompany::companyChosen, this, &TFEditPerson::setSelectCompany);
    if (picker.exec() != QDialog::Accepted)
        return;
    setColumn(QStringLiteral("CustomCompany"), m_selectedCompany);
    loadSameCompany(m_record.text(QStringLiteral("CustomName")), m_selectedCompany);
}

void TFEditPerson::lblCityClicked()
{
    pm1->popup(lblCity->mapToGlobal(QPoint(0, lblCity->height())));
}

void TFEditPerson::editPickList(QComboBox *box, const QString &fileName, const QString &caption)
{
    const QString path = PickList::resolve(AppPaths::file(fileName));
    TFHowSendList editor(this);
    editor.loadList(path);
    editor.setWindowTitle(caption);
    if (editor.exec() == QDialog::Accepted && QFile::exists(path)) {
        // The copies in m_positions and m_parts have to follow the edited file, because savePerson
        // works with them. The trade list has no such copy.
        reloadList(box, fileName);
        if (box == cbbPosition)
            m_positions = PickList::load(path);
        else if (box == cbbPart)
            m_parts = PickList::load(path);
    }
}

// ---- field helpers ----

bool TFEditPerson::loadCities()
{
    // The city table is loaded at the first lookup and kept for the life of the window. After a
    // failed load the flag stays false, so the next lookup tries again and reports again.
    if (m_citiesLoaded)
        return true;
    QString error;
    m_cities = CityTable::loadShipped(&error);
    if (!error.isEmpty()) {
        Prompt::error(this, error);
        return false;
    }
    m_citiesLoaded = true;
    return true;
}

// A step without a question is applied at once, one with a question on Yes. Refusing one step does
// not stop the ones after it.
void TFEditPerson::applyAreaSteps(const QList<AreaStep> &steps)
{
    for (const AreaStep &step : steps) {
        if (step.question.isEmpty() || Prompt::ask(this, step.question) == Prompt::Yes)
            setColumn(step.column, step.value);
    }
}

// m_areaGuard is shared with the area-code lookup. Filling from a city can ask questions, and the
// change of focus can commit the area code box meanwhile; without the guard that would start the
// opposite lookup in the middle of this one.
void TFEditPerson::cityCommitted()
{
    if (m_areaGuard)
        return;
    const QString city = cityForLookup(cxDBTE_City->text());
    if (city.isEmpty())
        return;
    m_areaGuard = true;
    cityToArea(city);
    m_areaGuard = false;
}

void TFEditPerson::areaCodeCommitted()
{
    const QString code = cxDBTE_TelCode->text().trimmed();
    if (m_areaGuard || code.isEmpty())
        return;
    m_areaGuard = true;
    telToArea(code);
    m_areaGuard = false;
}

// The same lookup as in areaCodeCommitted, for a code handed in by the caller instead of one typed
// into the box.
void TFEditPerson::fillByAreaCode(const QString &areaCode)
{
    if (m_areaGuard || areaCode.isEmpty())
        return;
    m_areaGuard = true;
    telToArea(areaCode);
    m_areaGuard = false;
}

// Callers set m_areaGuard first. The present area code, province and postcode are passed along, so
// the steps can depend on what is already filled in. A city that is not in the table changes
// nothing.
void TFEditPerson::cityToArea(const QString &city)
{
    if (!loadCities())
        return;
    const std::optional<CityRow> row = m_cities.byCity(city);
    if (!row)
        return;
    m_record.edit();
    applyAreaSteps(stepsFromCity(city, *row, cxDBTE_TelCode->text(), DBE_province->text(), DBE_PostCOde->text()));
}

// The counterpart of cityToArea: here the area code is given, and the present city, province and
// postcode are passed along. It also relies on the caller holding m_areaGuard.
void TFEditPerson::telToArea(const QString &areaCode)
{
    if (!loadCities())
        return;
    if (!m_cities.rows().isEmpty())
        m_record.edit();
    const std::optional<CityRow> row = m_cities.byAreaCode(areaCode);
    if (!row)
        return;
    applyAreaSteps(stepsFromAreaCode(areaCode, *row, cxDBTE_City->text(), DBE_province->text(), DBE_PostCOde->text()));
}

// A load error is shown, while a default area that has not been set ends the method without a
// message. The present values are read from the record, and the steps are applied without asking,
// unlike those of applyAreaSteps.
void TFEditPerson::fillDefaultArea()
{
    QString error;
    const std::optional<DefaultArea> area = loadDefaultArea(&error);
    if (!error.isEmpty()) {
        Prompt::error(this, error);
        return;
    }
    if (!area || m_areaGuard)
        return;
    m_areaGuard = true;
    m_record.edit();
    const auto t = [this](const char *column) { return m_record.text(QLatin1String(column)); };
    for (const DefaultAreaStep &step : stepsFromDefaultArea(*area, t("CustomCity"), t("CustomProvince"), t("userDefField3"),
                                                            t("postCode"), t("CUSTOMREGION"), t("CompanyAddress")))
        setColumn(step.column, step.value);
    m_areaGuard = false;
}

// The birthday in the identity number takes precedence over one entered by hand. A missing
// birthday is filled in without a word; a different one is replaced after a message that shows
// both.
void TFEditPerson::personIdCommitted()
{
    const IdentityBirthday fromId = birthdayFromIdentity(DBE_personId->text());
    if (!fromId.lengthOk
        && Prompt::ask(this, QStringLiteral("身份证号码必须是15位或者18位数字，是否需要再检查一下？")) == Prompt::Yes) {
        DBE_personId->setFocus();
        // Forgetting the committed text makes the same number count as new when the box is left
        // again, so the check is repeated even if nothing was corrected.
        m_committed.remove(DBE_personId);
        return;
    }
    // A number of the wrong length also gets here if the user chose not to check it; without a
    // birthday in it there is nothing to take over.
    if (!fromId.birthday) {
        Prompt::warn(this, QStringLiteral("身份证号码输入有误！"));
        return;
    }
    const QDate birthday = *fromId.birthday;
    const QDate entered = m_record.date(QStringLiteral("CustomBirth"));
    if (!entered.isValid()) {
        setColumn(QStringLiteral("CustomBirth"), birthday);
    } else if (entered != birthday) {
        Prompt::info(this, QStringLiteral("根据身份证号码自动计算的生日是：") + birthday.toString(QStringLiteral("yyyy-MM-dd"))
                               + QStringLiteral("\n\r您已经录入的生日是：") + cxDBDE_birth->text()
                               + QStringLiteral("\n\r系统将以身份证生日为准。"));
        setColumn(QStringLiteral("CustomBirth"), birthday);
    }
}

void TFEditPerson::mobileCommitted()
{
    const QString number = DBE_mobilenum->text();
    // The number is judged against the value last saved and not against the one the box showed
    // before, and m_addMode tells whether the customer is new.
    const MobileChange change = mobileChange(number, m_record.savedValue(QStringLiteral("mobileNo")).toString(), m_addMode);
    // The number type is set before the test below, so it is refreshed even if the number counts
    // as unchanged.
    setColumn(QStringLiteral("MobileType"), change.carrier);
    if (!change.changed)
        return;
    if (change.askLength && Prompt::ask(this, QStringLiteral("手机号码通常为11位数字，是否需要再检查一下？")) == Prompt::Yes) {
        DBE_mobilenum->setFocus();
        // The user wants to correct the number, so mobileChanged is not set yet; with the
        // committed text forgotten, the box is judged anew when it is left.
        m_committed.remove(DBE_mobilenum);
        return;
    }
    if (change.lookForTwins) {
        showRepeatList(twinsByMobile(number));
    }
    m_record.mobileChanged = true;
}

void TFEditPerson::companyCommitted()
{
    if (!m_companyEdited)
        return;
    // Cleared first, because the picker below takes the focus, which can bring the company box
    // here a second time.
    m_companyEdited = false;
    const QString company = DBE_company->text();
    if (company.isEmpty()) {
        closeSameCompany();
        return;
    }
    // The user may pick another name in the picker, so the contacts are then looked up with the
    // company of the record and not with the local copy.
    offerSimilarCompanies(company);
    loadSameCompany(m_record.text(QStringLiteral("CustomName")), m_record.text(QStringLiteral("CustomCompany")));
}

// Opens a window just when there is something to show: an empty query or a result without rows
// returns quietly, and a failed query shows its error instead.
void TFEditPerson::showRepeatList(const TwinQuery &query)
{
    if (query.isEmpty())
        return;
    TFRepeatList list(this);
    QString error;
    if (!list.setQuery(query.sql, query.args, &error)) {
        Prompt::error(this, error);
        return;
    }
    if (list.rowCount() == 0)
        return;
    toNormalWindow();
    // A customer saved from that list makes this window close with ResultSaved, even if its own
    // record is not saved.
    connect(&list, &TFRepeatList::customerSaved, this, [this] { m_closeResult = ResultSaved; });
    list.exec();
}

// A window that stays on top would cover the dialogs it opens. Changing a window flag hides the
// window, hence the call of show. A window without the flag is left alone.
void TFEditPerson::toNormalWindow()
{
    if (!(windowFlags() & Qt::WindowStaysOnTopHint))
        return;
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    show();
}

// Works from the text of the birthday box, so the short date form shown there has to be one that
// parseDate reads. The lunar boxes are emptied first and stay blank for a missing birthday or a
// date for which toLunarDate returns year 0.
void TFEditPerson::birthdayShown()
{
    const bool wasFilling = m_filling;
    m_filling = true;
    for (QComboBox *box : {static_cast<QComboBox *>(cbbHzYear), static_cast<QComboBox *>(cbbHzMonth),
                           static_cast<QComboBox *>(cbbHZDay)})
        box->setCurrentIndex(-1);
    const QDate birthday = parseDate(cxDBDE_birth->text());
    if (birthday.isValid()) {
        const LunarDateText lunar = toLunarDate(birthday);
        if (lunar.year != 0) {
            cbbHzYear->setCurrentIndex(cbbHzYear->findText(QString::number(lunar.year)));
            cbbHzMonth->setCurrentIndex(cbbHzMonth->findText(QString::number(lunar.month)));
            cbbHZDay->setCurrentIndex(cbbHZDay->findText(QString::number(lunar.day)));
        }
    }
    m_filling = wasFilling;
}

// Needs all three boxes; while one is empty it returns without a message, so the user can choose
// them in any order. Lunar year 2000, month 1, day 1 becomes 2000-02-05.
void TFEditPerson::lunarToBirth()
{
    if (cbbHzYear->currentIndex() < 0 || cbbHzMonth->currentIndex() < 0 || cbbHZDay->currentIndex() < 0)
        return;
    const TLunarDate lunar{cbbHzYear->currentText().toInt(), cbbHzMonth->currentText().toInt(),
                           cbbHZDay->currentText().toInt(), false};
    if (!IsValidLunarDate(lunar)) {
        Prompt::warn(this, QStringLiteral("该日期不是个合法的农历日期："));
        return;
    }
    const QDate solar = LunarToSolar(lunar);
    // Writing an equal date would flag the birthday as changed for nothing.
    if (solar != m_record.date(QStringLiteral("CustomBirth")))
        setColumn(QStringLiteral("CustomBirth"), solar);
}

void TFEditPerson::setReturnDate(const QDate &date)
{
    m_returnedDate = date;
}

void TFEditPerson::btnCnCalClick()
{
    toNormalWindow();
    // The calendar frees itself when it closes.
    auto *calendar = new TFCnCal(this);
    // Today is where the calendar opens for a customer without a birthday; a known birthday
    // replaces it below.
    calendar->setDate(Clock::today());
    calendar->offerReturnDate();
    const QDate birthday = m_record.date(QStringLiteral("CustomBirth"));
    if (birthday.isValid())
        calendar->setDate(birthday);
    // The date arrives through setReturnDate while the calendar runs, because the calendar frees
    // itself and should not be asked after exec. Emptied first, so that a date from an earlier
    // visit is not taken.
    m_returnedDate = {};
    connect(calendar, &TFCnCal::dateReturned, this, &TFEditPerson::setReturnDate);
    if (calendar->exec() == TFCnCal::ResultReturned && m_returnedDate.isValid())
        setColumn(QStringLiteral("CustomBirth"), m_returnedDate);
}

// Writes the values as given, empty ones included, over what the record held. The guard is on
// meanwhile, so that no area lookup interferes with values that belong together, and it then
// returns to its former state.
void TFEditPerson::presetCompany(const QString &areaCode, const QString &province, const QString &city,
                                 const QString &postCode, const QString &company, const QString &companyAddress,
                                 const QString &web)
{
    const bool wasGuarded = m_areaGuard;
    m_areaGuard = true;
    setColumn(QStringLiteral("userDefField3"), areaCode);
    setColumn(QStringLiteral("CustomProvince"), province);
    setColumn(QStringLiteral("CustomCity"), city);
    setColumn(QStringLiteral("postCode"), postCode);
    setColumn(QStringLiteral("CustomCompany"), company);
    setColumn(QStringLiteral("CompanyAddress"), companyAddress);
    setColumn(QStringLiteral("customweb"), web);
    m_areaGuard = wasGuarded;
}

void TFEditPerson::fillFromOrder(const QString &name, const QString &mobile, const QString &telephone,
                                 const QString &city, const QString &province, const QString &district,
                                 const QString &postCode, const QString &address, const QString &email,
                                 const QString &shopAccount)
{
    BB_appendClick();
    // Takes the selection out of the category box, so savePerson will not store the order's
    // customer before the user has chosen a category.
    showCategory(-1);
    if (!name.isEmpty())
        setColumn(QStringLiteral("CustomName"), name);
    if (!mobile.isEmpty()) {
        setColumn(QStringLiteral("mobileNo"), mobile);
        // Set by hand, because setColumn does not raise this flag and mobileCommitted does not run
        // for a value filled in by code.
        m_record.mobileChanged = true;
        // The order page gives the bare number: its first three digits name the carrier.
        setColumn(QStringLiteral("MobileType"), CarrierOfNumber(mobile.left(3)));
    }
    if (!telephone.isEmpty()) {
        setColumn(QStringLiteral("ContactTel"), telephone);
        m_record.telChanged = true;
    }
    if (!city.isEmpty()) {
        setColumn(QStringLiteral("CustomCity"), city);
        const QString lookup = cityForLookup(city);
        // The lookup comes before the remaining values: province and postcode of the order are
        // written after it and replace what the city table supplied.
        if (!m_areaGuard && !lookup.isEmpty()) {
            m_areaGuard = true;
            cityToArea(lookup);
            m_areaGuard = false;
        }
    }
    const std::pair<const char *, const QString *> rest[] = {
        {"CustomProvince", &province}, {"CUSTOMREGION", &district}, {"postCode", &postCode},
        {"CompanyAddress", &address},  {"ContactEmail", &email},    {"StrDef3", &shopAccount}};
    // An empty value of the order is skipped, so it does not erase what the city lookup has filled
    // in.
    for (const auto &[column, value] : rest) {
        if (!value->isEmpty())
            setColumn(QLatin1String(column), *value);
    }
}

void TFEditPerson::lockCompany()
{
    DBE_company->setEnabled(false);
    btnCompanyList->setEnabled(false);
}

void TFEditPerson::hideSameCompanyTab()
{
    m_sameCompanyHidden = true;
    pgcOther->setTabVisible(pgcOther->indexOf(tsOtherSame), false);
}

// An index outside the tabs is ignored and the current page stays.
void TFEditPerson::selectLowerPage(int index)
{
    if (index >= 0 && index < pgcOther->count())
        pgcOther->setCurrentIndex(index);
}

// ---- same company ----

void TFEditPerson::loadSameCompany(const QString &name, const QString &company)
{
    // The caption counts the rows that are in the list now, so three contacts give "(3)" after the
    // title. It is set after a failed load too, following the error message.
    const TwinQuery query = sameCompany(name, company);
    const RecordTableModel::LoadResult loaded = m_same->load(query.sql, query.args);
    if (!loaded)
        Prompt::error(this, loaded.error);
    pgcOther->setTabText(pgcOther->indexOf(tsOtherSame),
                         QStringLiteral("同单位联系人(") + QString::number(m_same->rowCount()) + QStringLiteral(")"));
}

// The count leaves the caption together with the rows, so a customer without a company looks
// different from one whose company has 0 other contacts.
void TFEditPerson::closeSameCompany()
{
    m_same->setRows({}, {});
    pgcOther->setTabText(pgcOther->indexOf(tsOtherSame), QStringLiteral("同单位联系人"));
}

// The caller owns the editor, although this window is also its Qt parent: btnAddSameClick holds it
// in a unique_ptr, and deleting a child takes it off its parent's list.
TFEditPerson *TFEditPerson::sameCompanyEditor(const QString &caption)
{
    auto *editor = new TFEditPerson(this);
    editor->setWindowTitle(caption);
    editor->move(pos() + QPoint(60, 40));
    return editor;
}

void TFEditPerson::btnAddSameClick()
{
    // The new contact takes over both the company and the category of this customer, so both have
    // to be there before its editor opens.
    const QString company = m_record.text(QStringLiteral("CustomCompany"));
    if (company.isEmpty()) {
        Prompt::warn(this, QStringLiteral("请先填写单位名称！"));
        DBE_company->setFocus();
        return;
    }
    if (E_className->currentIndex() < 0) {
        Prompt::warn(this, QStringLiteral("请选择目录！"));
        PC_editPerson->setCurrentWidget(TS_Base);
        E_className->setFocus();
        return;
    }
    std::unique_ptr<TFEditPerson> editor(sameCompanyEditor(QStringLiteral("新增同单位其他联系人资料")));
    // Comes before presetCompany because it replaces the whole record; the company's data is then
    // laid over the empty one.
    editor->startNewCustomer(m_record.value(QStringLiteral("NodeId")).toInt());
    const auto t = [this](const char *column) { return m_record.text(QLatin1String(column)); };
    editor->presetCompany(t("userDefField3").trimmed(), t("CustomProvince"), t("CustomCity"), t("postCode").trimmed(), company,
                          t("CompanyAddress"), t("customweb"));
    // With the name locked, the new contact cannot leave the company it is being added to.
    editor->lockCompany();
    if (editor->exec() == ResultSaved)
        loadSameCompany(m_record.text(QStringLiteral("CustomName")), company);
}

void TFEditPerson::btnEditSameClick()
{
    const int row = DBGE_Same->currentRecordRow();
    if (row < 0)
        return;
    // Has no parent, unlike the editor for a new contact, so its notifyOwner finds nobody to
    // inform.
    TFEditPerson editor(nullptr);
    editor.setWindowTitle(QStringLiteral("编辑客户资料"));
    editor.move(pos() + QPoint(60, 40));
    if (!editor.EditState(m_same->value(row, QStringLiteral("CustomId")).toString()))
        return;
    // Without the contact tab this editor cannot open yet another one, and the locked company
    // keeps the contact in the list it was opened from.
    editor.hideSameCompanyTab();
    editor.lockCompany();
    if (editor.exec() == ResultSaved)
        m_same->reload(); // the grid finds the same contact again
}

void TFEditPerson::btnDeleteSameClick()
{
    if (DBGE_Same->currentRecordRow() < 0)
        return;
    if (Prompt::ask(this, QStringLiteral("确定要删除所选记录吗？\n\r\n\r删除后将不可恢复！"), QStringLiteral("警告"))
        != Prompt::Yes)
        return;
    // The rows are turned into ids before anything is deleted, because the list is loaded again
    // afterwards and row numbers then mean other contacts.
    QList<int> rows = DBGE_Same->rowsToActOn();
    QList<int> ids;
    for (int row : std::as_const(rows))
        ids << m_same->value(row, QStringLiteral("CustomId")).toInt();
    deleteSameCompanyContacts(ids);
}

// The outcome can carry several refusals as well as an error, so all of them are shown. The list
// is loaded again in any case, since part of the customers may be gone.
void TFEditPerson::deleteSameCompanyContacts(const QList<int> &customIds)
{
    const CustomerDeletion::Outcome outcome = CustomerDeletion::remove(Database::connection(), customIds);
    for (const QString &refusal : outcome.refusals)
        Prompt::warn(this, refusal);
    if (!outcome.error.isEmpty())
        Prompt::error(this, outcome.error);
    loadSameCompany(m_record.text(QStringLiteral("CustomName")), m_record.text(QStringLiteral("CustomCompany")));
}

// ---- card page, own fields, further categories, default area, QQ presence ----

namespace {

// The messenger image and its online and offline forms.
QPixmap presenceImage(const QColor &colour)
{
    // A new QPixmap has undefined content, so it is made transparent first. The circle of 13
    // pixels starts at 1.5 and ends at 14.5, which leaves room for its outline within the 16.
    QPixmap image(16, 16);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(colour.darker(150));
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    return image;
}

} // namespace

// Has to run after buildLowerTabs: Qt calls slots in the order they were connected, and the one
// for the end date reads the record that the slot of the binding has just written.
void TFEditPerson::connectExtraPages()
{
    // After the bound box has written the date into the record.
    connect(DBDTE_endDate, &QLineEdit::editingFinished, this, [this] {
        if (isVisible())
            showEndDatePrompt();
    });
    // Loading a record and choosing categories both set the hidden box, so this one connection
    // keeps the button text right for both.
    connect(DBE_Belong, &QLineEdit::textChanged, this, &TFEditPerson::showBelongNames);
    connect(btnBelong, &QPushButton::clicked, this, &TFEditPerson::btnBelongClick);
    btnBelong->setToolTip(QStringLiteral("其它目录"));
    buildPresenceImages();
    applyCardMarks();
    loadMyFields();
}

// Reads the record and not the box, so a half-typed date is not announced. Without a valid end
// date the prompt is emptied.
void TFEditPerson::showEndDatePrompt()
{
    const QDate end = m_record.date(QStringLiteral("endDate"));
    ST_showPrompt->setText(end.isValid() ? QStringLiteral("系统将于") + MainWindowTexts::shortDate(end) + QStringLiteral("到期提醒")
                                         : QString());
}

void TFEditPerson::showCardValues()
{
    const bool wasFilling = m_filling;
    m_filling = true;
    for (const auto &[edit, column] : std::as_const(m_cardNumbers))
        edit->setStored(m_record.text(column));
    // A record without a price type shows an empty box, since index 0 already stands for the first
    // price.
    const QString priceType = m_record.text(QStringLiteral("MyInt1")).trimmed();
    cxDBImageComboBox1->setCurrentIndex(priceType.isEmpty() ? -1 : priceType.toInt());
    m_filling = wasFilling;
    // A value in MyField12 is what makes a card that can be cancelled; btnLogoffClick tests the
    // same column.
    btnLogoff->setEnabled(!m_record.text(QStringLiteral("MyField12")).isEmpty());
}

void TFEditPerson::cardValueEdited(CardNumberEdit *edit, const QString &column)
{
    if (m_filling)
        return;
    const QString typed = edit->plainText().trimmed();
    // "150.00" typed over a stored 150 is no change of the record.
    const QString saved = m_record.savedValue(column).toString();
    const auto a = Decimal::parse(typed);
    const auto b = Decimal::parse(saved);
    // For equal numbers the saved text goes back in its own spelling, so the record compares as
    // unchanged. If either side does not parse as a number, the typing is stored as it is.
    m_record.setValue(column, a && b && *a == *b ? saved : typed);
}

void TFEditPerson::applyCardMarks()
{
    const CardTypes::Marks marks = CardTypes::marks(DBCB_CardSetup->currentText());
    // The colours only say which values the type uses; all four stay editable.
    const auto mark = [this](QLineEdit *edit, bool white) {
        QPalette colours = edit->palette();
        colours.setColor(QPalette::Base, white ? palette().color(QPalette::Base) : palette().color(QPalette::Window));
        edit->setPalette(colours);
        // The mark is also kept as a property, where it can be read without comparing colours.
        edit->setProperty("cardMark", white ? QStringLiteral("white") : QStringLiteral("grey"));
    };
    mark(DBCE_RemainMoney, marks.balanceWhite);
    mark(DBE_RemainCount, marks.balanceWhite);
    mark(DBCE_DecMoney, marks.deductionWhite);
    mark(DBE_DecCount, marks.deductionWhite);
    // Two conditions are needed for recharging: the card type allows it, and there is a function
    // to open the window. The property holds the first one alone.
    btnSaveMoney->setProperty("cardTypeAllows", marks.rechargeEnabled);
    btnSaveMoney->setEnabled(marks.rechargeEnabled && bool(CustomerOpeners::instance().rechargeCard));
}

void TFEditPerson::takeCardSnapshot()
{
    m_cardLog.takeSnapshot(m_record);
}

// CardLog::refusal decides from the unsaved changes and the customer id. It returns the message to
// show, and an empty one lets the card window open.
bool TFEditPerson::mayOpenCardWindow()
{
    const QString refusal = CardLog::refusal(m_record.hasRealChanges(), m_record.customId());
    if (refusal.isEmpty())
        return true;
    AlertPause pause;
    Prompt::warn(this, refusal);
    return false;
}

void TFEditPerson::startInDefaultCategory(QWidget *owner)
{
    int classId = 0;
    QString nodeName;
    if (!DefaultNodePrompt::read(owner, classId, nodeName))
        classId = 0; // the editor then asks for a category
    startNewCustomer(classId);
}

// Brings the card page to the front, so the number just filled in is in view.
void TFEditPerson::presetCardNumber(const QString &customNo)
{
    setColumn(QStringLiteral("CustomNo"), customNo);
    PC_editPerson->setCurrentWidget(TS_Card);
}

void TFEditPerson::btnSaveMoneyClick()
{
    const auto &recharge = CustomerOpeners::instance().rechargeCard;
    if (!recharge || !mayOpenCardWindow())
        return;
    // mayOpenCardWindow has been asked first, so the values collected here are not mixed with
    // unsaved typing.
    CustomerOpeners::MemberCard card;
    card.customId = m_record.customId();
    card.remainCount = m_record.text(QStringLiteral("RemainCount")).toInt();
    card.remainMoney = m_record.text(QStringLiteral("RemainMoney")).toDouble();
    card.serial = m_record.text(QStringLiteral("MyField12"));
    const QDate end = m_record.date(QStringLiteral("endDate"));
    card.endDate = end.isValid() ? MainWindowTexts::shortDate(end) : QString();
    card.name = m_record.customName();
    card.mobile = m_record.text(QStringLiteral("MobileNo"));
    card.customNo = m_record.text(QStringLiteral("CustomNo"));
    int result = 0;
    {
        Lowered lowered(this);
        result = recharge(this, card);
    }
    // The card was written: the row as the recharge left it, and its snapshot, so the next save
    // logs nothing for the recharged amount.
    if (result == 1)
        EditState(QString::number(card.customId));
}

void TFEditPerson::btnSetcardpassClick()
{
    const auto &ask = CustomerOpeners::instance().setCardPassword;
    if (!ask)
        return;
    std::optional<QString> password;
    {
        Lowered lowered(this);
        password = ask(this, m_record.text(QStringLiteral("MyField12")));
    }
    // An empty optional means that no password was given, and the old one stays. An empty text
    // inside the optional is passed on like any other.
    if (!password)
        return;
    setCardPass(*password);
    // Goes into the record in the same way as other values set by code, and is stored with the
    // next save of the customer.
    setColumn(QStringLiteral("cardPass"), m_cardPass);
}

void TFEditPerson::btnViewLogClick()
{
    if (!mayOpenCardWindow())
        return;
    Lowered lowered(this);
    TFCardLogQuery log(this);
    log.setCustomId(m_record.customId());
    // Runs the search before the window opens, so the entries of this customer are already listed.
    log.btnSearchClick();
    log.exec();
}

// Unsaved changes are refused first, because the record is loaded again at the end and that would
// overwrite them.
void TFEditPerson::btnLogoffClick()
{
    AlertPause pause;
    if (m_record.hasRealChanges()) {
        Prompt::warn(this, QStringLiteral("请先保存！"));
        return;
    }
    if (m_record.text(QStringLiteral("MyField12")).isEmpty()) {
        Prompt::warn(this, QStringLiteral("该客户没有会员记录。"));
        return;
    }
    if (Prompt::ask(this, QStringLiteral("确定要注销该客户的会员卡吗？")) != Prompt::Yes)
        return;
    const int id = m_record.customId();
    QString error;
    if (!CardLog::cancelCard(Database::connection(), id, &error)) {
        // Serial and log row go together: without the row the card stays registered.
        Prompt::warn(this, QStringLiteral("添加日志错误！\n\r\n\r该客户的会员卡没有注销。\n\r") + error);
        return;
    }
    // cancelCard works on the database and not on this record, so the row is loaded again to bring
    // the two together.
    const Fetched<bool> reloaded = m_record.load(id);
    if (reloaded.isFailed())
        Prompt::error(this, reloaded.error());
    showRecord();
    // showRecord sets this button by the record, and after a failed reload the record may still
    // hold the old serial; the card is cancelled all the same, so the button is disabled here.
    btnLogoff->setEnabled(false);
    Prompt::info(this, QStringLiteral("该客户的会员卡注销操作完成。"));
}

// Runs while the window is built and again after the setup window has saved. A setting whose
// number has no label and box on the page is passed over; the page has numbers 1 to 9.
void TFEditPerson::loadMyFields()
{
    const auto rows = MyFields::load(Database::connection());
    if (rows.isFailed()) {
        Prompt::error(this, rows.error());
        return;
    }
    for (const MyFieldRow &row : rows.value()) {
        const QString number = QString::number(row.number());
        auto *label = findChild<QLabel *>(QStringLiteral("lblMyField") + number);
        auto *edit = findChild<QLineEdit *>(QStringLiteral("DB_MyField") + number);
        if (!label || !edit)
            continue;
        if (row.shown)
            label->setText(row.caption);
        // Label and box are shown or hidden together. The caption of a hidden field is left as it
        // was.
        label->setVisible(row.shown);
        edit->setVisible(row.shown);
    }
}

void TFEditPerson::btnMyFieldSetupClick()
{
    toNormalWindow();
    TFMyDefSetup setup(this);
    if (setup.exec() == TFMyDefSetup::ResultSaved)
        loadMyFields();
}

QString TFEditPerson::getClassName(int classId) const
{
    return m_categories->nameOf(classId);
}

// Turns the encoded list into category names for the button: two categories named A and B give
// "A/B".
void TFEditPerson::showBelongNames(const QString &belongList)
{
    QStringList names;
    for (int id : BelongList::decode(belongList))
        names << getClassName(id);
    btnBelong->setText(names.join(QLatin1Char('/')));
}

void TFEditPerson::btnBelongClick()
{
    toNormalWindow();
    TFSelectBelongTree tree(nullptr);
    const QString list = m_record.text(QStringLiteral("MyDbField3"));
    if (!list.isEmpty())
        tree.setBelongList(list);
    // Closing the tree in another way leaves the list of the record untouched.
    if (tree.exec() != TFSelectBelongTree::ResultChosen)
        return;
    QString chosen;
    tree.getBelongList(chosen);
    m_record.edit();
    setColumn(QStringLiteral("MyDbField3"), chosen);
}

// Edits the default area and leaves the customer as it is; filling it in is a separate command,
// see fillDefaultArea.
void TFEditPerson::N_defaultAreaClick()
{
    toNormalWindow();
    TFDefaultArea area(this);
    area.exec();
}

// Moves the QQ box into a small row together with three images and puts that row into the grid
// cell the box had. It depends on buildBasePage having placed the box and its caption.
void TFEditPerson::buildPresenceImages()
{
    auto *grid = qobject_cast<QGridLayout *>(TS_Base->layout());
    auto *number = TS_Base->findChild<QLineEdit *>(QStringLiteral("DBE_QQ"));
    if (!grid || !number)
        return;
    // addField's return value was not kept for this caption, so it is found again through its
    // buddy.
    for (QLabel *label : TS_Base->findChildren<QLabel *>()) {
        if (label->buddy() == number) {
            ST_QQ = label;
            ST_QQ->setObjectName(QStringLiteral("ST_QQ"));
        }
    }
    int row = 0, column = 0, rows = 0, columns = 0;
    // The position is read before removeWidget, after which the grid no longer knows the box.
    grid->getItemPosition(grid->indexOf(number), &row, &column, &rows, &columns);
    auto *images = new QWidget(TS_Base);
    auto *layout = new QHBoxLayout(images);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto image = [&](const char *name, const QColor &colour) {
        auto *label = new QLabel(images);
        label->setObjectName(QLatin1String(name));
        label->setPixmap(presenceImage(colour));
        label->setToolTip(QStringLiteral("点击直接与对方QQ交谈"));
        layout->addWidget(label);
        return label;
    };
    imgQQ = image("imgQQ", QColor(0x3b, 0x8e, 0xd8));
    imgqqonline = image("imgqqonline", QColor(0x2e, 0xb8, 0x4b));
    imgqqoffline = image("imgqqoffline", QColor(0x9a, 0x9a, 0x9a));
    imgqqonline->hide();
    imgqqoffline->hide();
    // Beside the number.
    grid->removeWidget(number);
    auto *withImages = new QHBoxLayout;
    withImages->addWidget(number, 1);
    withImages->addWidget(images);
    grid->addLayout(withImages, row, column, rows, columns);
}

void TFEditPerson::startPresenceCheck()
{
    // imgQQ is missing if buildPresenceImages did not find the grid or the box; there is then
    // nothing to show a status with.
    if (!imgQQ)
        return;
    // Each opening starts from the plain image.
    imgQQ->show();
    ST_QQ->show();
    imgqqonline->hide();
    imgqqoffline->hide();
    // Without the right L19 no query is started and the plain image stays, as it does when
    // CheckQQ::start returns no object.
    if (!DM_ADOConn().getRightFlag(QStringLiteral("L19")))
        return;
    // Parented to the editor: closing it drops an answer still on its way.
    if (CheckQQ *check = CheckQQ::start(m_record.text(QStringLiteral("userDefField1")), this))
        connect(check, &CheckQQ::finished, this, &TFEditPerson::showPresence);
}

// A status other than Online and Offline leaves the plain image that startPresenceCheck has set.
// Online hides the caption as well, while Offline keeps it beside the grey image.
void TFEditPerson::showPresence(int status)
{
    if (status == CheckQQ::Online) {
        imgQQ->hide();
        ST_QQ->hide();
        imgqqoffline->hide();
        imgqqonline->show();
    } else if (status == CheckQQ::Offline) {
        imgQQ->hide();
        imgqqonline->hide();
        ST_QQ->show();
        imgqqoffline->show();
    }
}

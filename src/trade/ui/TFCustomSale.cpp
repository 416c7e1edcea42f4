#include "TFCustomSale.h"

#include "ServiceSaleRecords.h"
#include "TFEditSale.h"
#include "core/Database.h"
#include "core/NoticeHook.h"
#include "core/RecordTableModel.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridFooter.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "customers/CategoryTree.h"
#include "customers/ui/DropDownComboBox.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

TFCustomSale::TFCustomSale(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("TFCustomSale"));
    setWindowTitle(QStringLiteral("客户销售记录"));
    resize(1000, 620);

    edtCustomName = FormKit::edit(this, "edtCustomName");
    btnQuery = FormKit::button(this, "btnQuery", QStringLiteral("查找(&F)"));
    btnQuery->setDefault(true);
    B_allPerson = FormKit::button(this, "B_allPerson", QStringLiteral("所有人员"));
    B_allPerson->setAutoDefault(false);
    DBLTV_cat = new DropDownComboBox(this);
    DBLTV_cat->setObjectName(QStringLiteral("DBLTV_cat"));
    DBLTV_cat->setMinimumWidth(160);
    m_categories = new CategoryTreeModel(this);
    auto *find = new QHBoxLayout;
    find->addWidget(new QLabel(QStringLiteral("客户姓名"), this));
    find->addWidget(edtCustomName);
    find->addWidget(btnQuery);
    find->addWidget(B_allPerson);
    auto *category = new QHBoxLayout;
    category->addWidget(new QLabel(QStringLiteral("目录："), this));
    category->addWidget(DBLTV_cat, 1);

    const auto text = [](const char *field, const char16_t *title) {
        return GridColumn::text(QString::fromLatin1(field), QString::fromUtf16(title));
    };
    m_persons = new RecordTableModel(this);
    m_persons->setColumns({text("nodeName", u"所属目录"), text("CustomName", u"姓名"), text("CustomCompany", u"公司名称"),
                           text("customType", u"客户类型"), text("CustomNo", u"客户编号"), text("CustomSex", u"性别"),
                           text("CustomAge", u"年龄"), text("mobileNo", u"手机号码"), text("MobileType", u"号码类型"),
                           text("ContactTel", u"联系电话"), text("ContactEmail", u"E-mail"), text("CustomMemo", u"备注"),
                           GridColumn::date(QStringLiteral("beginDate"), QStringLiteral("入会开始日期")),
                           GridColumn::date(QStringLiteral("endDate"), QStringLiteral("入会结束日期")),
                           GridColumn::money(QStringLiteral("fee"), QStringLiteral("费用")),
                           text("CompanyAddress", u"单位地址")});
    m_persons->setKeyField(QStringLiteral("CustomId"));
    DBGE_list = new GridView(this);
    DBGE_list->setObjectName(QStringLiteral("DBGE_list"));
    DBGE_list->setRecordModel(m_persons);
    DBGE_list->setSelectionMode(QAbstractItemView::SingleSelection);

    m_records = new ServiceSaleRecords(this);
    auto *N_append = new QAction(QStringLiteral("新增(&A)"), m_records->menu());
    N_append->setObjectName(QStringLiteral("N_append"));
    m_records->menu()->insertAction(m_records->menu()->actions().value(0), N_append);

    BB_allHis = FormKit::button(this, "BB_allHis", QStringLiteral("所有客户记录"));
    B_add = FormKit::button(this, "B_add", QStringLiteral("新增(&A)"));
    BB_edit = FormKit::button(this, "BB_edit", QStringLiteral("修改(&E)"));
    BB_delete = FormKit::button(this, "BB_delete", QStringLiteral("删除(&D)"));
    BitBtn1 = FormKit::button(this, "BitBtn1", QStringLiteral("关闭(&X)"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *button : {BB_allHis, B_add, BB_edit, BB_delete, BitBtn1}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }

    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(m_records->grid(), 1);
    leftLayout->addWidget(m_records->footer());
    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addLayout(find);
    rightLayout->addLayout(category);
    rightLayout->addWidget(DBGE_list, 1);
    auto *split = new QSplitter(this);
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(0, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);

    connect(btnQuery, &QPushButton::clicked, this, &TFCustomSale::findCustomer);
    connect(B_allPerson, &QPushButton::clicked, this, [this] {
        loadCustomers(std::nullopt);
        // The first customer's records show, but a new record waits for the user's choice.
        setCurrentCustomer(-1);
    });
    connect(DBLTV_cat, &DropDownComboBox::closedUp, this, &TFCustomSale::categoryClosedUp);
    connect(BB_allHis, &QPushButton::clicked, this, &TFCustomSale::allRecords);
    connect(B_add, &QPushButton::clicked, this, &TFCustomSale::addRecord);
    connect(N_append, &QAction::triggered, this, &TFCustomSale::addRecord);
    connect(BB_edit, &QPushButton::clicked, m_records, &ServiceSaleRecords::editCurrent);
    connect(BB_delete, &QPushButton::clicked, m_records, &ServiceSaleRecords::deleteSelected);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::close);
    connect(m_records->smsAction(), &QAction::triggered, this, &TFCustomSale::sendSms);
    connect(m_records, &ServiceSaleRecords::changed, this, [this] { m_resultCode = Changed; });
    connect(DBGE_list, &QAbstractItemView::doubleClicked, this, [this] {
        const int row = DBGE_list->currentRecordRow();
        if (row >= 0)
            ServiceSaleRecords::viewCustomer(this, m_persons->value(row, QStringLiteral("CustomId")).toInt());
    });
    connect(DBGE_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!m_reloading)
            customerMoved();
    });
    // A click on the row already under the cursor chooses its customer too (after 所有人员).
    connect(DBGE_list, &QAbstractItemView::clicked, this, [this] {
        const int row = DBGE_list->currentRecordRow();
        if (row >= 0 && m_persons->value(row, QStringLiteral("CustomId")).toInt() != m_customId)
            customerMoved();
    });

    loadCustomers(std::nullopt);
    loadCategories();
    m_records->restoreLayout();
}

TFCustomSale::~TFCustomSale()
{
    FormKit::detachChildren(this);
}

void TFCustomSale::loadCategories()
{
    if (!m_categories->reload(Database::connection())) {
        Prompt::error(this, m_categories->lastError());
        return;
    }
    for (int id : m_categories->idsInTreeOrder())
        DBLTV_cat->addItem(QString(2 * (m_categories->depthOf(id) - 1), QLatin1Char(' ')) + m_categories->nameOf(id), id);
    DBLTV_cat->setCurrentIndex(-1);
    DBLTV_cat->setPlaceholderText(QStringLiteral("请选择目录"));
}

void TFCustomSale::loadCustomers(std::optional<int> classId)
{
    const ServiceSales::Statement statement = ServiceSales::customers(classId);
    m_reloading = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto loaded = m_persons->load(Database::connection(), statement.sql, statement.args);
    QApplication::restoreOverrideCursor();
    if (!loaded)
        Prompt::error(this, loaded.error);
    if (m_persons->rowCount() > 0)
        DBGE_list->selectRecordRow(0);
    m_reloading = false;
    customerMoved();
}

void TFCustomSale::setCurrentCustomer(int customId)
{
    m_customId = customId;
}

void TFCustomSale::customerMoved()
{
    const int row = DBGE_list->currentRecordRow();
    if (row < 0)
        return;
    setCurrentCustomer(m_persons->value(row, QStringLiteral("CustomId")).toInt());
    m_records->load(ServiceSales::records(m_customId));
}

void TFCustomSale::showSaleHis(int customId)
{
    const int row = m_persons->rowOfKey(customId);
    if (row < 0)
        return;
    m_reloading = true;
    DBGE_list->selectRecordRow(row);
    m_reloading = false;
    customerMoved();
}

void TFCustomSale::categoryClosedUp()
{
    const QVariant id = DBLTV_cat->currentData();
    if (DBLTV_cat->currentIndex() < 0 || !id.isValid())
        return;
    chooseCategory(id.toInt());
}

void TFCustomSale::chooseCategory(int classId)
{
    const int index = DBLTV_cat->findData(classId);
    if (index >= 0 && DBLTV_cat->currentIndex() != index)
        DBLTV_cat->setCurrentIndex(index);
    loadCustomers(classId);
    if (m_persons->rowCount() == 0) {
        m_records->load(ServiceSales::records(-1));
        setCurrentCustomer(-1);
    }
}

void TFCustomSale::findCustomer()
{
    const QString name = edtCustomName->text();
    for (int row = 0; row < m_persons->rowCount(); ++row) {
        // Exact and case-sensitive, as the user typed it.
        if (m_persons->value(row, QStringLiteral("CustomName")).toString() == name) {
            DBGE_list->selectRecordRow(row);
            DBGE_list->setFocus();
            return;
        }
    }
}

void TFCustomSale::allRecords()
{
    m_records->load(ServiceSales::records(std::nullopt));
    const int row = DBGE_list->currentRecordRow();
    setCurrentCustomer(row >= 0 ? m_persons->value(row, QStringLiteral("CustomId")).toInt() : -1);
}

void TFCustomSale::addRecord()
{
    if (m_customId == -1) {
        Prompt::warn(this, QStringLiteral("请从左边列表中选择客户姓名。"));
        return;
    }
    TFEditSale editor(this);
    editor.setWindowTitle(QStringLiteral("编辑客户销售记录"));
    editor.setCustomId(m_customId);
    editor.BB_appendClick();
    if (editor.exec() != TFEditSale::Saved)
        return;
    m_records->reload();
    m_resultCode = Changed;
}

void TFCustomSale::sendSms()
{
    const int row = m_persons->rowOfKey(m_customId);
    ServiceSaleRecords::composeSms(this, row < 0 ? QString() : m_persons->value(row, QStringLiteral("mobileNo")).toString());
}

void TFCustomSale::done(int)
{
    if (!m_closing) {
        m_closing = true;
        m_records->askToSaveLayout();
    }
    QDialog::done(m_resultCode);
}

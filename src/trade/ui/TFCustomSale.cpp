/*
 * Shows the service sales of customers, with the records on the left and the customer pane on the
 * right. Choosing a customer in the pane loads that customer's records and sets m_customId, which
 * addRecord() and sendSms() work on; -1 stands for no customer. Editing and deleting are left to
 * ServiceSaleRecords, whose changed signal, like a saved new record, sets m_resultCode to Changed.
 * done() returns that code however the dialog is closed.
 */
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
#include "customers/ui/RecordCustomersPane.h"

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

    const auto text = [](const char *field, const char16_t *title) {
        return GridColumn::text(QString::fromLatin1(field), QString::fromUtf16(title));
    };
    m_customers = new RecordCustomersPane(
        this, {text("nodeName", u"所属目录"), text("CustomName", u"姓名"), text("CustomCompany", u"公司名称"),
               text("customType", u"客户类型"), text("CustomNo", u"客户编号"), text("CustomSex", u"性别"),
               text("CustomAge", u"年龄"), text("mobileNo", u"手机号码"), text("MobileType", u"号码类型"),
               text("ContactTel", u"联系电话"), text("ContactEmail", u"E-mail"), text("CustomMemo", u"备注"),
               GridColumn::date(QStringLiteral("beginDate"), QStringLiteral("入会开始日期")),
               GridColumn::date(QStringLiteral("endDate"), QStringLiteral("入会结束日期")),
               GridColumn::money(QStringLiteral("fee"), QStringLiteral("费用")), text("CompanyAddress", u"单位地址")});

    m_records = new ServiceSaleRecords(this);
    auto *N_append = new QAction(QStringLiteral("新增(&A)"), m_records->menu());
    N_append->setObjectName(QStringLiteral("N_append"));
    // Puts the new entry first in the menu. With an empty menu value(0) is null, and
    // insertAction() then appends.
    m_records->menu()->insertAction(m_records->menu()->actions().value(0), N_append);

    BB_allHis = FormKit::button(this, "BB_allHis", QStringLiteral("所有客户记录"));
    B_add = FormKit::button(this, "B_add", QStringLiteral("新增(&A)"));
    BB_edit = FormKit::button(this, "BB_edit", QStringLiteral("修改(&E)"));
    BB_delete = FormKit::button(this, "BB_delete", QStringLiteral("删除(&D)"));
    BitBtn1 = FormKit::button(this, "BitBtn1", QStringLiteral("关闭(&X)"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *button : {BB_allHis, B_add, BB_edit, BB_delete, BitBtn1}) {
        // Keeps Enter from pressing one of these buttons by way of the dialog's default button.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }

    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(m_records->grid(), 1);
    leftLayout->addWidget(m_records->footer());
    auto *split = new QSplitter(this);
    split->addWidget(left);
    split->addWidget(m_customers);
    // The records get the extra width, as they have the only stretch factor set.
    split->setStretchFactor(0, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);

    // The id is stored together with the load, so a record added next belongs to the customer
    // whose records are listed.
    connect(m_customers, &RecordCustomersPane::customerChosen, this, [this](int customId) {
        m_customId = customId;
        m_records->load(ServiceSales::records(m_customId));
    });
    // Listing all customers chooses none of them, so adding is refused until one is picked; the
    // records shown are left alone.
    connect(m_customers, &RecordCustomersPane::allListed, this, [this] { m_customId = -1; });
    connect(m_customers, &RecordCustomersPane::categoryEmpty, this, [this] {
        // Loading for -1, the id used here for no customer, replaces the records of the customer
        // chosen before.
        m_records->load(ServiceSales::records(-1));
        m_customId = -1;
    });
    connect(BB_allHis, &QPushButton::clicked, this, &TFCustomSale::allRecords);
    connect(B_add, &QPushButton::clicked, this, &TFCustomSale::addRecord);
    connect(N_append, &QAction::triggered, this, &TFCustomSale::addRecord);
    // Edit and delete go straight to m_records; this dialog learns of their effect through changed
    // below.
    connect(BB_edit, &QPushButton::clicked, m_records, &ServiceSaleRecords::editCurrent);
    connect(BB_delete, &QPushButton::clicked, m_records, &ServiceSaleRecords::deleteSelected);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::close);
    connect(m_records->smsAction(), &QAction::triggered, this, &TFCustomSale::sendSms);
    connect(m_records, &ServiceSaleRecords::changed, this, [this] { m_resultCode = Changed; });
    connect(m_customers->grid(), &QAbstractItemView::doubleClicked, this,
            [this] { ServiceSaleRecords::viewCustomer(this, m_customers->currentCustomId()); });

    // Called after the connections, so that signals sent while the list fills reach the handlers
    // above.
    m_customers->showAll();
    m_records->restoreLayout();
}

// Runs before QDialog's destructor deletes the child widgets, while the members used by the
// connected lambdas still exist.
TFCustomSale::~TFCustomSale()
{
    FormKit::detachChildren(this);
}

// Only moves the pane; records are loaded by the handler of customerChosen, not here.
void TFCustomSale::showSaleHis(int customId)
{
    m_customers->locate(customId);
}

void TFCustomSale::chooseCategory(int classId)
{
    m_customers->chooseCategory(classId);
}

void TFCustomSale::allRecords()
{
    // std::nullopt asks for the records of all customers, unlike -1, which stands for none.
    m_records->load(ServiceSales::records(std::nullopt));
    // The pane's current customer is taken over, so a record can be added while all records are
    // listed.
    m_customId = m_customers->currentCustomId();
}

void TFCustomSale::addRecord()
{
    if (m_customId == -1) {
        Prompt::warn(this, QStringLiteral("请从左边列表中选择客户姓名。"));
        return;
    }
    TFEditSale editor(this);
    editor.setWindowTitle(QStringLiteral("编辑客户销售记录"));
    // The customer is set and the new record begun before exec(), so the editor opens ready for
    // input.
    editor.setCustomId(m_customId);
    editor.BB_appendClick();
    // Leaving the editor without saving neither reloads the list nor changes the result.
    if (editor.exec() != TFEditSale::Saved)
        return;
    m_records->reload();
    m_resultCode = Changed;
}

void TFCustomSale::sendSms()
{
    // The row is found by m_customId and not by the grid's cursor. If the customer is not in the
    // list, for instance with -1, the message starts without a number.
    const int row = m_customers->model()->rowOfKey(m_customId);
    ServiceSaleRecords::composeSms(
        this, row < 0 ? QString() : m_customers->model()->value(row, QStringLiteral("mobileNo")).toString());
}

void TFCustomSale::done(int)
{
    // The flag is set before the question is asked, so a second call of done(), even while the
    // question is open, does not ask again.
    if (!m_closing) {
        m_closing = true;
        m_records->askToSaveLayout();
    }
    QDialog::done(m_resultCode);
}

GridView *TFCustomSale::customerGrid() const
{
    return m_customers->grid();
}

RecordTableModel *TFCustomSale::customerModel() const
{
    return m_customers->model();
}

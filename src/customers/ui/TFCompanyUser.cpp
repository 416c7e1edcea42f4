/*
 * Shows companies on the left and the customers of the chosen company on the right. queryCompanies
 * fills m_rows, showCompanies puts it into the company grid, and a change of the grid's current
 * row runs chooseCompany, which sets m_chosen and reloads the customers. m_chosen is an index into
 * m_rows, not a grid row, and the hidden rowIndex key translates between the two. The add, edit
 * and delete handlers work on the customer grid and then bring the affected list up to date.
 */
#include "customers/ui/TFCompanyUser.h"
#include "customers/ui/TFEditPerson.h"

#include "common/AppPaths.h"
#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridLayoutKeeper.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "core/ui/WaitCursor.h"
#include "customers/CustomerDeletion.h"
#include "customers/ui/CustomerGrid.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

QString layoutFile()
{
    return AppPaths::file(QStringLiteral("GLCustomHis.ini"));
}

// The two local helpers shorten the table: t makes a text column and d a date column, each from a
// field name and a UTF-16 title. Field names go through QLatin1String, so they must stay Latin-1,
// while titles may hold any character.
QList<GridColumn> customerColumns()
{
    const auto t = [](const char *field, const char16_t *title) {
        return GridColumn::text(QLatin1String(field), QString::fromUtf16(title));
    };
    const auto d = [](const char *field, const char16_t *title) {
        return GridColumn::date(QLatin1String(field), QString::fromUtf16(title));
    };
    return {t("CustomProvince", u"省份"),    t("CustomCity", u"城市"),         t("CustomName", u"姓名"),
            t("CustomSex", u"性别"),         t("CustomAge", u"年龄"),          t("CustomNo", u"客户编号"),
            t("CustomCompany", u"公司名称"), t("CustomPart", u"所在部门"),     t("CustomPosition", u"职务"),
            t("customType", u"客户类型"),    t("mobileNo", u"手机号码"),       t("ContactTel", u"联系电话"),
            d("curDate", u"登记日期"),       t("ContactEmail", u"E-mail"),     t("CompanyAddress", u"公司地址"),
            t("CustomMemo", u"备注"),        d("AlarmDate", u"最后交流日期"),  t("MobileType", u"号码类型"),
            d("beginDate", u"入会开始日期"), d("endDate", u"入会结束日期"),
            GridColumn::money(QStringLiteral("fee"), QStringLiteral("费用")),
            t("CustomWork", u"职业"),        d("CustomBirth", u"客户生日"),    t("PersonId", u"身份证号码"),
            t("userDefField1", u"OICQ"),     t("userDefField2", u"MSN"),       t("userDefField3", u"电话区号"),
            t("postCode", u"邮政编码")};
}

} // namespace

TFCompanyUser::TFCompanyUser(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFCompanyUser"));
    setWindowTitle(QStringLiteral("按企业管理客户"));
    resize(1100, 620);
    E_company = FormKit::edit(this, "E_company");
    btnQuery = FormKit::button(this, "btnQuery", QStringLiteral("查询"));
    btnQuery->setDefault(true);
    btnClear = FormKit::button(this, "btnClear", QStringLiteral("清除"));
    L_CompanyNum = new QLabel(this);
    L_CompanyNum->setObjectName(QStringLiteral("L_CompanyNum"));

    m_companies = new RecordTableModel(this);
    m_companies->setColumns({GridColumn::text(QStringLiteral("nodeName"), QStringLiteral("所属目录")),
                             GridColumn::text(QStringLiteral("customCompany"), QStringLiteral("公司名称")),
                             GridColumn::integer(QStringLiteral("contactNum"), QStringLiteral("客户数"))});
    // rowIndex is each company's position in m_rows. It is not displayed, but it lets a grid row
    // be traced back to its entry even when the grid's order differs from the list's.
    m_companies->setKeyField(QStringLiteral("rowIndex"));
    DBGE_company = new GridView(this);
    DBGE_company->setObjectName(QStringLiteral("DBGE_company"));
    DBGE_company->setRecordModel(m_companies);
    DBGE_company->setSelectionMode(QAbstractItemView::SingleSelection);

    m_customers = new RecordTableModel(this);
    m_customers->setColumns(customerColumns());
    m_customers->setKeyField(QStringLiteral("CustomId"));
    DBGE_list = new GridView(this);
    DBGE_list->setObjectName(QStringLiteral("DBGE_list"));
    DBGE_list->setRecordModel(m_customers);
    DBGE_list->horizontalHeader()->setSectionsMovable(true);

    B_add = FormKit::button(this, "B_add", QStringLiteral("新增(&A)"));
    BB_edit = FormKit::button(this, "BB_edit", QStringLiteral("修改(&E)"));
    BB_delete = FormKit::button(this, "BB_delete", QStringLiteral("删除(&D)"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));

    auto *filter = new QHBoxLayout;
    filter->addWidget(new QLabel(QStringLiteral("公司名称"), this));
    filter->addWidget(E_company, 1);
    filter->addWidget(btnQuery);
    filter->addWidget(btnClear);
    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addLayout(filter);
    leftLayout->addWidget(DBGE_company, 1);
    leftLayout->addWidget(L_CompanyNum);
    auto *splitter = new QSplitter(this);
    splitter->addWidget(left);
    splitter->addWidget(DBGE_list);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({360, 740});
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(FormKit::buttonRow({B_add, BB_edit, BB_delete, BB_exit}));

    connect(btnQuery, &QPushButton::clicked, this, &TFCompanyUser::queryCompanies);
    connect(E_company, &QLineEdit::returnPressed, this, &TFCompanyUser::queryCompanies);
    connect(btnClear, &QPushButton::clicked, this, [this] {
        E_company->clear();
        queryCompanies();
    });
    // Connected after setRecordModel because a Qt view gets a new selection model when its model
    // is set; a connection made to an earlier one would not follow. An invalid current index is
    // passed on as -1, which lists no customers.
    connect(DBGE_company->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { chooseCompany(current.isValid() ? current.row() : -1); });
    connect(B_add, &QPushButton::clicked, this, &TFCompanyUser::B_addClick);
    connect(BB_edit, &QPushButton::clicked, this, &TFCompanyUser::BB_editClick);
    connect(DBGE_list, &QAbstractItemView::doubleClicked, this, &TFCompanyUser::BB_editClick);
    connect(BB_delete, &QPushButton::clicked, this, &TFCompanyUser::BB_deleteClick);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::close);

    // Runs after all connections are made, since selecting the first company relies on the
    // currentRowChanged handler to load its customers.
    queryCompanies();
    // The total is written only here, from the query just made; later queries leave the label
    // alone.
    L_CompanyNum->setText(QStringLiteral("公司总数：%1").arg(m_rows.size()));
    m_layout = new GridLayoutKeeper(DBGE_list, layoutFile(), QStringLiteral("Sec_his"));
    if (QFile::exists(layoutFile()))
        m_layout->restore();
}

// On failure m_rows and both grids stay as they were. On success the first company is chosen, or
// -1 when nothing was found, which empties the customer list.
void TFCompanyUser::queryCompanies()
{
    const auto found = CustomerCompanies::rows(Database::connection(), E_company->text());
    if (found.isFailed()) {
        Prompt::error(this, found.error());
        return;
    }
    m_rows = found.value();
    showCompanies(m_rows.isEmpty() ? -1 : 0);
}

// Rebuilds the company grid from m_rows and chooses the entry with index chosen, loading its
// customers along the way. A negative value means no company.
void TFCompanyUser::showCompanies(int chosen)
{
    QList<QVariantList> rows;
    for (int i = 0; i < m_rows.size(); ++i) {
        const CustomerCompanies::Row &row = m_rows.at(i);
        rows.append({i, row.nodeName, CustomerCompanies::shownName(row), row.contactNum});
    }
    m_companies->setRows({QStringLiteral("rowIndex"), QStringLiteral("nodeName"), QStringLiteral("customCompany"),
                          QStringLiteral("contactNum")},
                         rows);
    // Resetting m_chosen shows whether the selection below raised currentRowChanged. With chosen
    // 2, a raised signal runs chooseCompany and sets m_chosen to 2, so the test after it is false
    // and the customers load once. If that row was already current, no signal comes, m_chosen is
    // still -1 and chooseCompany is called directly. A negative chosen takes the direct call as
    // well.
    m_chosen = -1;
    if (chosen >= 0)
        DBGE_company->selectRecordRow(m_companies->rowOfKey(chosen));
    if (m_chosen != chosen || chosen < 0)
        chooseCompany(m_companies->rowOfKey(chosen));
}

// Takes a row of the company grid, not an index into m_rows; the rowIndex value of that row
// supplies the index. It reloads the customers even when the same company is chosen again.
void TFCompanyUser::chooseCompany(int row)
{
    m_chosen = row < 0 ? -1 : m_companies->value(row, QStringLiteral("rowIndex")).toInt();
    loadCustomers();
}

// Returns null when m_chosen is -1 or beyond the end of m_rows. The pointer leads into m_rows, so
// it must not be kept across a new query or a change to that list.
const CustomerCompanies::Row *TFCompanyUser::currentCompany() const
{
    return m_chosen >= 0 && m_chosen < m_rows.size() ? &m_rows.at(m_chosen) : nullptr;
}

void TFCompanyUser::loadCustomers()
{
    const CustomerCompanies::Row *company = currentCompany();
    // No company chosen lists nobody.
    const CustomerFilter filter = company ? CustomerCompanies::customersOf(*company) : CustomerFilter::company(0, {});
    const RecordTableModel::LoadResult loaded = m_customers->load(filter.batchStatement(), filter.args());
    if (!loaded)
        Prompt::error(this, loaded.error);
}

// Adds a contact to the chosen company and does nothing when none is chosen. The current customer,
// if there is one, serves as the template for the address data.
void TFCompanyUser::B_addClick()
{
    DBGE_list->setFocus();
    const CustomerCompanies::Row *company = currentCompany();
    if (!company)
        return;
    const int row = CustomerGrid::currentRow(DBGE_list, m_customers);
    // Yields an empty string for every field when the customer list has no current row, so the
    // editor then starts with the company name alone.
    auto text = [&](const char *field) {
        return row < 0 ? QString() : m_customers->value(row, QLatin1String(field)).toString();
    };
    TFEditPerson editor(this);
    editor.setWindowTitle(QStringLiteral("新增客户资料"));
    // The company row's category, never the current customer's: an empty list has none.
    editor.startNewCustomer(company->classId);
    // Without a template row the name comes from the company field itself, not from shownName,
    // which is meant for display.
    editor.presetCompany(text("UserDefField3"), text("customProvince"), text("customCity"), text("PostCode"),
                         row < 0 ? company->company : text("CustomCompany"), text("CompanyAddress"), text("CustomWeb"));
    if (editor.exec() != TFEditPerson::ResultSaved)
        return;
    WaitCursor wait;
    // The customers are loaded first because their row count becomes the company's new number: a
    // company listed with 4 that now loads 5 rows shows 5. showCompanies then redraws the grid
    // from m_rows and returns to the same company, which loads the customers once more.
    loadCustomers();
    const int chosen = m_chosen;
    m_rows[chosen].contactNum = m_customers->rowCount();
    showCompanies(chosen);
}

void TFCompanyUser::BB_editClick()
{
    DBGE_list->setFocus();
    const int row = CustomerGrid::currentRow(DBGE_list, m_customers);
    if (row < 0)
        return;
    const int customId = m_customers->value(row, QStringLiteral("CustomId")).toInt();
    TFEditPerson editor;
    editor.setWindowTitle(QStringLiteral("编辑客户资料"));
    // The editor is executed only if EditState accepted the customer, and the list is reloaded
    // only after a save.
    if (!editor.EditState(QString::number(customId)) || editor.exec() != TFEditPerson::ResultSaved)
        return;
    loadCustomers();
    // The row is looked up again by customer id, because the edited record may stand elsewhere
    // after the reload.
    DBGE_list->selectRecordRow(m_customers->rowOfKey(customId));
}

void TFCompanyUser::BB_deleteClick()
{
    if (DBGE_list->selectedRecordRows().isEmpty()) {
        Prompt::warn(this, QStringLiteral("请先选中要删除的记录。"));
        return;
    }
    if (Prompt::ask(this, QStringLiteral("确定要删除所选记录吗？\n\r\n\r删除后将不可恢复！"), QStringLiteral("警告"))
        != Prompt::Yes)
        return;
    // The outcome can be mixed: some customers deleted, others refused, and an error besides. Each
    // refusal gets its own message, and the rows of those deleted are removed in any case.
    const CustomerDeletion::Outcome outcome =
        CustomerDeletion::remove(Database::connection(), CustomerGrid::chosenCustomIds(DBGE_list, m_customers));
    for (const QString &refusal : outcome.refusals)
        Prompt::warn(this, refusal);
    if (!outcome.error.isEmpty())
        Prompt::error(this, outcome.error, QStringLiteral("警告"));
    // Each row is found by its key just before removal, since every removal shifts the rows below
    // it; row numbers collected beforehand would go stale.
    for (int customId : outcome.deleted)
        m_customers->removeShownRow(m_customers->rowOfKey(customId));
}

// m_closing is set before the question is asked, so a second call arriving while that prompt is
// open closes without asking again. It is cleared at the end, so the question can come up again
// when the same dialog is reopened and closed.
void TFCompanyUser::done(int result)
{
    if (!std::exchange(m_closing, true) && m_layout->isChanged())
        m_layout->askToSave(this, GridLayoutKeeper::listChangedText());
    QDialog::done(result);
    m_closing = false;
}

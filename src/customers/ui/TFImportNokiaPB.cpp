/*
 * Shows the entries of a downloaded phone book and files them as customers under one category. The
 * constructor builds the controls, fills the category list and then reads the file into m_entries,
 * which feeds both the grid and the import. setPhoneKind() afterwards adapts the columns to the
 * phone; that changes the view and its titles, not the entries.
 */
#include "TFImportNokiaPB.h"

#include "common/AppPaths.h"
#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "core/ui/WaitCursor.h"
#include "customers/CategoryTree.h"
#include "customers/PhoneBookImport.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace PhoneBookPacket;

TFImportNokiaPB::TFImportNokiaPB(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("FImportNokiaPB"));
    setWindowTitle(QStringLiteral("将手机通讯录导入到系统中"));
    // Comes first, because the two loaders write into the combo box, model and count label created
    // here.
    buildControls();
    loadCategories();
    loadList();
}

void TFImportNokiaPB::buildControls()
{
    m_model = new RecordTableModel(this);
    // The first name of each column is the key by which retitle() and hideField() find it, so a
    // renamed field must be changed there too.
    m_model->setColumns({
        GridColumn::text(QStringLiteral("customname"), QStringLiteral("姓名")),
        GridColumn::text(QStringLiteral("position"), QStringLiteral("职务")),
        GridColumn::text(QStringLiteral("companyname"), QStringLiteral("单位名称")),
        GridColumn::text(QStringLiteral("mobileno"), QStringLiteral("手机号码")),
        GridColumn::text(QStringLiteral("nomaltel"), QStringLiteral("常用电话")),
        GridColumn::text(QStringLiteral("state"), QStringLiteral("省份")),
        GridColumn::text(QStringLiteral("city"), QStringLiteral("城市")),
        GridColumn::text(QStringLiteral("street"), QStringLiteral("地址")),
        GridColumn::text(QStringLiteral("worktel"), QStringLiteral("公司电话")),
        GridColumn::text(QStringLiteral("hometel"), QStringLiteral("家庭电话")),
        GridColumn::text(QStringLiteral("customfax"), QStringLiteral("常用传真")),
        GridColumn::text(QStringLiteral("notes"), QStringLiteral("备注")),
        GridColumn::text(QStringLiteral("nickname"), QStringLiteral("昵称")),
        GridColumn::text(QStringLiteral("birthday"), QStringLiteral("生日")),
        GridColumn::text(QStringLiteral("email"), QStringLiteral("电子邮件")),
        GridColumn::text(QStringLiteral("web"), QStringLiteral("网址")),
    });
    DBGridEh1 = new GridView(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setRecordModel(m_model);

    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    auto *hint = new QLabel(PhoneBookImport::hintText(), this);
    hint->setObjectName(QStringLiteral("lblHint"));
    hint->setWordWrap(true);

    DBLTV_cat = new QComboBox(this);
    DBLTV_cat->setObjectName(QStringLiteral("DBLTV_cat"));
    btnImport = new QPushButton(QStringLiteral("开始导入"), this);
    btnImport->setObjectName(QStringLiteral("btnImport"));
    btnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnImport, &QPushButton::clicked, this, &TFImportNokiaPB::btnImportClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("导入到目录："), this));
    bottom->addWidget(DBLTV_cat, 1);
    bottom->addStretch();
    bottom->addWidget(btnImport);
    bottom->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGridEh1, 1);
    layout->addWidget(lblCount);
    layout->addWidget(hint);
    layout->addLayout(bottom);
    resize(900, 560);
}

void TFImportNokiaPB::loadList()
{
    QString error;
    const auto rows = PhoneBookPacket::load(AppPaths::file(QStringLiteral("pbclientxml.xml")), &error);
    if (!rows)
        Prompt::error(this, error);
    m_entries.clear();
    // After a failed read this is an empty list: the dialog still opens, shows a count of 0, and
    // the import stops at its check for entries.
    for (const Row &entry : rows.value_or(QList<Row>{})) {
        // Filtering here, before anything is shown, keeps the grid, the count and the import on
        // the same set of entries.
        if (PhoneBookImport::namesSomeone(entry))
            m_entries << entry;
    }
    QList<QVariantList> values;
    values.reserve(m_entries.size());
    for (const Row &entry : std::as_const(m_entries))
        values << QVariantList(entry.cbegin(), entry.cend());
    // Each value list keeps its entry's own order and is handed over together with fieldNames(),
    // so the two orders have to agree.
    m_model->setRows(fieldNames(), values);
    lblCount->setText(QStringLiteral("共") + QString::number(m_entries.size()) + QStringLiteral("条记录"));
}

// The entries go into the first category of the table until the user picks another, so
// that is the one shown.
void TFImportNokiaPB::loadCategories()
{
    CategoryTreeModel tree;
    if (!tree.reload(Database::connection()))
        Prompt::error(this, tree.lastError());
    const QList<int> ids = tree.idsInTreeOrder();
    // The indentation is only for display; btnImportClick() trims it off the name and takes the id
    // from the item data.
    for (int id : ids)
        DBLTV_cat->addItem(QString(tree.depthOf(id) * 2, u' ') + tree.nameOf(id), id);
    // Selects the smallest id, which need not be the top entry: for ids 7, 3, 9 in tree order, 3
    // is found at index 1. The empty case is split off because min_element would return the end
    // iterator, which must not be dereferenced.
    DBLTV_cat->setCurrentIndex(ids.isEmpty() ? -1 : DBLTV_cat->findData(*std::min_element(ids.cbegin(), ids.cend())));
}

void TFImportNokiaPB::retitle(const QString &field, const QString &title)
{
    const int column = m_model->columnOfField(field);
    // A negative column means the model lacks the field, and the call then does nothing.
    if (column >= 0)
        m_model->setHeaderData(column, Qt::Horizontal, title);
}

void TFImportNokiaPB::hideField(const QString &field)
{
    const int column = m_model->columnOfField(field);
    if (column >= 0)
        DBGridEh1->setColumnHidden(column, true);
}

// Kinds 2 and 3 share one layout, 4 and 5 another; any other number leaves the columns as built.
// Nothing restores a column, so the changes of a second call add to the first: 2 and then 4 leaves
// web hidden as well.
void TFImportNokiaPB::setPhoneKind(int phoneKind)
{
    if (phoneKind == 2 || phoneKind == 3)
        setWindowsMobileColumns();
    else if (phoneKind == 4 || phoneKind == 5)
        setAndroidColumns();
}

void TFImportNokiaPB::setWindowsMobileColumns()
{
    // Only the view drops the column. The field stays in m_entries and is still passed to the
    // import.
    hideField(QStringLiteral("web"));
    retitle(QStringLiteral("nomaltel"), QStringLiteral("工作电话"));
    retitle(QStringLiteral("hometel"), QStringLiteral("公司电话2"));
    retitle(QStringLiteral("customfax"), QStringLiteral("工作传真"));
}

void TFImportNokiaPB::setAndroidColumns()
{
    hideField(QStringLiteral("birthday"));
    hideField(QStringLiteral("nomaltel"));
    retitle(QStringLiteral("customfax"), QStringLiteral("工作传真"));
}

// A missing category, an empty list or a declined question each return with the dialog still open,
// so the user can correct the choice and try again.
void TFImportNokiaPB::btnImportClick()
{
    const QString category = DBLTV_cat->currentText().trimmed();
    // Also the case when no category could be loaded, since an index of -1 gives an empty text.
    if (category.isEmpty()) {
        Prompt::warn(this, QStringLiteral("请选择要导入的目录！"));
        DBLTV_cat->setFocus();
        return;
    }
    const int classId = DBLTV_cat->currentData().toInt();
    if (m_entries.isEmpty()) {
        Prompt::warn(this, QStringLiteral("没有记录！"));
        return;
    }
    if (Prompt::ask(this, PhoneBookImport::confirmQuestion(category)) != Prompt::Yes)
        return;
    CustomerImport::Imported imported;
    {
        // Confined to this block so that it ends before the result message; imported is declared
        // outside to survive it.
        WaitCursor wait;
        imported = PhoneBookImport::importEntries(Database::connection(), m_entries, classId);
    }
    if (imported.ok)
        Prompt::info(this, PhoneBookImport::resultMessage(imported));
    else
        Prompt::error(this, imported.error);
    // Reached after a failed import too, so Accepted does not tell the caller that customers were
    // added.
    accept();
}

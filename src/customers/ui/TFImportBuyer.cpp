/*
 * Turns a shop's order CSV into customers of a chosen category. The chosen file is copied to a
 * working file, read into m_table and shown in the grid; filtering and hiding then remove grid
 * rows but leave m_table whole. Each grid row carries the index of its table row, and the import
 * hands over just the indexes still listed. m_open tells whether a table was read, and filtering,
 * hiding and importing all refuse to run without it.
 */
#include "customers/ui/TFImportBuyer.h"

#include "common/AppPaths.h"
#include "core/Database.h"
#include "core/ui/FileDialog.h"
#include "core/ui/Prompt.h"
#include "core/ui/ShellOpen.h"
#include "core/ui/WaitCursor.h"
#include "customers/AreaFiles.h"
#include "customers/CategoryTree.h"
#include "customers/CustomerImport.h"
#include "customers/ShopBuyers.h"
#include "customers/ui/ImportFaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Each title serves twice: as the column header and, read back from that header in showRows(), as
// the key for looking up the cell in m_table. Changing a caption therefore changes the lookup as
// well.
const char16_t *const shownTitles[] = {
    u"订单编号", u"买家会员名", u"买家支付宝账号", u"收货人姓名", u"联系电话 ", u"联系手机", u"收货地址 ", u"宝贝标题 ",
    u"宝贝总数量", u"宝贝种类 ", u"买家实际支付金额", u"订单创建时间", u"订单付款时间 ", u"买家应付货款", u"买家应付邮费",
    u"买家支付积分", u"总金额", u"返点积分", u"买家实际支付积分", u"订单状态", u"买家留言", u"运送方式", u"物流单号 ",
    u"物流公司", u"订单备注", u"店铺Id", u"店铺名称", u"订单关闭原因", u"卖家服务费", u"买家服务费", u"发票抬头",
    u"是否手机订单"};

// The working copy that reload() reads. Later changes to the user's own file do not reach the grid
// until it is chosen again.
QString tempFile()
{
    return AppPaths::file(QStringLiteral("tempbuyers.csv"));
}

} // namespace

TFImportBuyer::TFImportBuyer(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFImportBuyer"));
    setWindowTitle(QStringLiteral("导入淘宝买家数据"));
    resize(1000, 640);
    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // Buttons in a dialog are auto-default unless told otherwise, and Enter in Edit1 would
        // then press one of them.
        b->setAutoDefault(false);
        return b;
    };
    SB_CSV = button("SB_CSV", QStringLiteral("请选择要导入的CSV文件"));
    btnBeginImport = button("btnBeginImport", QStringLiteral("开始导入"));
    BB_exit = button("BB_exit", QStringLiteral("关闭(&X)"));
    QPushButton *contains = button("btnContains", QStringLiteral("包含查询"));
    QPushButton *notContains = button("btnNotContains", QStringLiteral("不包含查询"));
    QPushButton *all = button("btnAll", QStringLiteral("所有记录"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    DBLTV_cat = new QComboBox(this);
    DBLTV_cat->setObjectName(QStringLiteral("DBLTV_cat"));
    CB_RepeatEmail = new QCheckBox(QStringLiteral("重复记录填充Email和旺旺账号"), this);
    CB_RepeatEmail->setObjectName(QStringLiteral("CB_RepeatEmail"));
    CB_RepeatEmail->setChecked(true);
    lblCount = new QLabel(QStringLiteral("0"), this);
    lblCount->setObjectName(QStringLiteral("lblCount"));

    DBGridEh1 = new QTableWidget(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QStringList headers;
    for (const char16_t *title : shownTitles)
        headers << QString::fromUtf16(title);
    DBGridEh1->setColumnCount(int(headers.size()));
    DBGridEh1->setHorizontalHeaderLabels(headers);
    m_menu = new QMenu(this);
    QAction *hide = m_menu->addAction(QStringLiteral("隐藏所选行(&H)"), this, &TFImportBuyer::hideSelectedRows);
    hide->setObjectName(QStringLiteral("N_hideRows"));
    DBGridEh1->setContextMenuPolicy(Qt::CustomContextMenu);
    // Checked each time the menu opens, because both the open table and the current row change
    // while the dialog is up.
    connect(m_menu, &QMenu::aboutToShow, this, [this, hide] { hide->setEnabled(m_open && DBGridEh1->currentRow() >= 0); });
    connect(DBGridEh1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_menu->popup(DBGridEh1->viewport()->mapToGlobal(pos)); });

    auto *hint = new QLabel(QStringLiteral("1. CSV文件从淘宝卖家中心“已卖出的宝贝”导出。\n"
                                           "2. 手机号码相同，或者没有手机号码时姓名和电话相同的买家视为重复记录，不导入。\n"
                                           "3. 选中“重复记录填充Email和旺旺账号”时，重复客户空着的Email和旺旺账号会被填上。\n"
                                           "4. 可以按宝贝标题筛选，也可以隐藏所选行，隐藏的行不导入。\n"
                                           "5. 新订单的买家可以在订单页面复制后按Ctrl+F2读取。"),
                            this);
    auto *top = new QHBoxLayout;
    top->addWidget(SB_CSV);
    top->addWidget(new QLabel(QStringLiteral("导入到目录"), this));
    top->addWidget(DBLTV_cat, 1);
    top->addWidget(CB_RepeatEmail);
    top->addWidget(btnBeginImport);
    auto *filter = new QHBoxLayout;
    filter->addWidget(new QLabel(QStringLiteral("宝贝标题"), this));
    filter->addWidget(Edit1, 1);
    filter->addWidget(contains);
    filter->addWidget(notContains);
    filter->addWidget(all);
    filter->addWidget(lblCount);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(hint, 1);
    bottom->addWidget(BB_exit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(filter);
    layout->addWidget(DBGridEh1, 1);
    layout->addLayout(bottom);

    connect(SB_CSV, &QPushButton::clicked, this, &TFImportBuyer::SB_CSVClick);
    connect(btnBeginImport, &QPushButton::clicked, this, &TFImportBuyer::btnBeginImportClick);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(contains, &QPushButton::clicked, this, [this] { filterRows(1); });
    connect(notContains, &QPushButton::clicked, this, [this] { filterRows(2); });
    connect(all, &QPushButton::clicked, this, [this] { filterRows(0); });

    CategoryTreeModel tree;
    tree.reload(Database::connection());
    // A position in the combo box, not a category id; -1 means no category of that name was found.
    int friends = -1;
    for (int id : tree.idsInTreeOrder()) {
        // Two blanks per level show the tree, so depth 2 gives four blanks. The id travels as item
        // data, which keeps the import independent of the displayed text.
        DBLTV_cat->addItem(QString(tree.depthOf(id) * 2, u' ') + tree.nameOf(id), id);
        // The first match in tree order wins. The item was just appended, so its index is count()
        // - 1: the third entry gives 2.
        if (friends < 0 && tree.nameOf(id) == QStringLiteral("我的朋友"))
            friends = DBLTV_cat->count() - 1;
    }
    // Only a category the user can see named counts as chosen.
    DBLTV_cat->setCurrentIndex(friends);
}

void TFImportBuyer::SB_CSVClick()
{
    const QString file = FileDialog::getOpenFileName(this, QStringLiteral("请选择要导入的CSV文件"), {},
                                                     QStringLiteral("CSV文件 (*.csv)"));
    if (!file.isEmpty())
        openFile(file);
}

bool TFImportBuyer::openFile(const QString &file)
{
    // QFile::copy does not overwrite an existing file, so the previous working copy has to go
    // first.
    QFile::remove(tempFile());
    if (!QFile::copy(file, tempFile())) {
        Prompt::warn(this, QFile(file).errorString());
        return false;
    }
    // Cleared before reading, so that if the new file cannot be read, the rows of the old one,
    // still in the grid, cannot be filtered or imported.
    m_open = false;
    return reload();
}

bool TFImportBuyer::reload()
{
    // Every filter reads the file again, so hidden rows come back.
    const CsvReader::Table table = CsvReader::read(tempFile());
    if (!table.error.isEmpty()) {
        Prompt::warn(this, table.error);
        return false;
    }
    // Replaced only after a clean read. When a filter's reread fails, the previous table and grid
    // stay in use.
    m_table = table;
    m_open = true;
    showRows();
    return true;
}

void TFImportBuyer::filterRows(int mode)
{
    if (!m_open) {
        Prompt::warn(this, QStringLiteral("您没有导入CSV文件。"));
        return;
    }
    if (mode == 0)
        Edit1->clear();
    // Mode 0 is finished here, as the reread alone has put every row back.
    if (!reload() || mode == 0)
        return;
    const QString text = Edit1->text();
    // Goes from the bottom up, because removing a row moves the ones below it and would make an
    // ascending loop skip rows.
    for (int row = DBGridEh1->rowCount() - 1; row >= 0; --row) {
        const int source = DBGridEh1->item(row, 0)->data(Qt::UserRole).toInt();
        const bool has = m_table.cell(source, QStringLiteral("宝贝标题")).contains(text, Qt::CaseInsensitive);
        // Mode 1 drops rows without the text, mode 2 those with it. An empty text is contained in
        // every title, so mode 1 then keeps all rows and mode 2 none.
        if (has != (mode == 1))
            DBGridEh1->removeRow(row);
    }
    lblCount->setText(QString::number(DBGridEh1->rowCount()));
}

void TFImportBuyer::showRows()
{
    // With sorting on, setting a cell in the sort column can move the row at once, and the
    // remaining cells would land in a different row.
    DBGridEh1->setSortingEnabled(false);
    DBGridEh1->clearContents();
    DBGridEh1->setRowCount(int(m_table.rows.size()));
    for (int row = 0; row < m_table.rows.size(); ++row) {
        for (int column = 0; column < DBGridEh1->columnCount(); ++column) {
            auto *item = new QTableWidgetItem(m_table.cell(row, DBGridEh1->horizontalHeaderItem(column)->text()));
            // Ties the grid row to its table row. If table row 5 is sorted to the top, grid row 0
            // still yields 5. filterRows() and listedRows() rely on column 0 having this value.
            if (column == 0)
                item->setData(Qt::UserRole, row);
            DBGridEh1->setItem(row, column, item);
        }
    }
    DBGridEh1->setSortingEnabled(true);
    lblCount->setText(QString::number(DBGridEh1->rowCount()));
}

// Gives indexes into m_table.rows, in the grid's present order. Filtered and hidden rows are
// absent because they were removed from the grid.
QList<int> TFImportBuyer::listedRows() const
{
    QList<int> rows;
    for (int row = 0; row < DBGridEh1->rowCount(); ++row)
        rows << DBGridEh1->item(row, 0)->data(Qt::UserRole).toInt();
    return rows;
}

void TFImportBuyer::hideSelectedRows()
{
    if (!m_open || DBGridEh1->currentRow() < 0)
        return;
    QList<int> rows;
    for (const QModelIndex &index : DBGridEh1->selectionModel()->selectedRows())
        rows << index.row();
    // A row can be current without being selected; it is then the one to hide.
    if (rows.isEmpty())
        rows << DBGridEh1->currentRow();
    // Highest first, so the remaining numbers stay right. For rows 2 and 5, removing 2 first would
    // turn 5 into 4.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows)
        DBGridEh1->removeRow(row);
    DBGridEh1->clearSelection();
    lblCount->setText(QString::number(DBGridEh1->rowCount()));
}

// Checks run from the file to the category, and each failure returns before anything is written.
// The user then confirms the category by name.
void TFImportBuyer::btnBeginImportClick()
{
    if (!m_open) {
        Prompt::warn(this, QStringLiteral("请先选择要导入的CSV文件。"));
        return;
    }
    if (DBGridEh1->rowCount() == 0) {
        Prompt::warn(this, QStringLiteral("没有数据。"));
        return;
    }
    if (const QString missing = ShopBuyers::missingTitleText(m_table); !missing.isEmpty()) {
        Prompt::warn(this, missing);
        return;
    }
    // Happens when the constructor found no preselected category and the user has not picked one.
    if (DBLTV_cat->currentIndex() < 0) {
        Prompt::warn(this, QStringLiteral("请选择要导入的目录！"));
        DBLTV_cat->setFocus();
        return;
    }
    // Trimming removes the blanks that indent the name in the list.
    const QString name = DBLTV_cat->currentText().trimmed();
    if (Prompt::ask(this, QStringLiteral("确定要将列表数据导入到目录：") + name + QStringLiteral(" 中去吗？")) != Prompt::Yes)
        return;
    ShopBuyers::Outcome outcome;
    {
        // Lives only in this block, so it is gone before the messages below appear; outcome is
        // declared outside to outlast it.
        WaitCursor wait;
        QString cityError;
        const CityTable cities = CityTable::loadShipped(&cityError);
        outcome = ShopBuyers::importRows(Database::connection(), m_table, listedRows(), DBLTV_cat->currentData().toInt(),
                                         CB_RepeatEmail->isChecked(), cities);
    }
    for (const QString &error : std::as_const(outcome.errors))
        Prompt::warn(this, error, QStringLiteral("警告"));
    if (outcome.failed > 0) {
        const QString path = AppPaths::file(ImportFaults::fileName());
        // The list of failed rows is opened only if it could be written. The summary below follows
        // either way.
        if (CustomerImport::writeFaults(path, outcome.failureList))
            ShellOpen::openFile(path);
    }
    Prompt::info(this, ShopBuyers::resultMessage(outcome));
}

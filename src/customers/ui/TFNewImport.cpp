/*
 * Imports customers from an Excel sheet into a chosen category. m_workbook hands the cells to
 * takeSheet, which fills m_sheet, matches its titles to m_fields and shows both tables; the
 * matches can be corrected in the combo boxes of the mapping table. btnBeginImportClick then
 * checks the mapping and the rows before it writes. Columns can be merged first: TFComCell leaves
 * the ticked titles in a file and the target title in the wizard registered by setCurrent, and
 * mergeColumns picks up both.
 */
#include "customers/ui/TFNewImport.h"

#include "common/AppPaths.h"
#include "core/Database.h"
#include "core/ui/Prompt.h"
#include "core/ui/ShellOpen.h"
#include "core/ui/WaitCursor.h"
#include "core/ui/WorkbookChoice.h"
#include "customers/CategoryTree.h"
#include "customers/ui/ImportFaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTextStream>
#include <QVBoxLayout>

using namespace CustomerImport;

// A QPointer turns null when the wizard is destroyed, so current() does not return a dangling
// pointer. The constructor does not set it: setCurrent has to be called before columns are merged,
// or TFComCell finds no wizard to give its target to.
QPointer<TFNewImport> TFNewImport::s_current;

namespace {

// Columns of the mapping table. showMapping loops from IndexColumn to LengthColumn over a list of
// four texts, so these four must stay together and in this order.
enum MappingColumn { IndexColumn, CaptionColumn, TypeColumn, LengthColumn, TitleColumn, ColumnColumn };

// TFComCell::okClick writes this file and TFNewImport::mergeColumns reads it, one title to a line.
QString mergeListFile()
{
    return AppPaths::file(QStringLiteral("tempcell.ini"));
}

} // namespace

TFNewImport::TFNewImport(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FNewImport"));
    setWindowTitle(QStringLiteral("导入客户资料"));
    buildControls();
    m_fields = fieldTable(Database::connection());
    CategoryTreeModel tree;
    tree.reload(Database::connection());
    // The tree is flattened into the combo box with two spaces for each level, so a category at
    // depth 2 starts after four spaces. The id travels as item data, as the indented text is for
    // reading only.
    for (int id : tree.idsInTreeOrder())
        DBLTV_cat->addItem(QString(tree.depthOf(id) * 2, u' ') + tree.nameOf(id), id);
    // Adding the first item selects it. Clearing the selection makes the user choose a category,
    // and btnBeginImportClick refuses to start without one.
    DBLTV_cat->setCurrentIndex(-1);
    showMapping();
}

TFNewImport *TFNewImport::current()
{
    return s_current;
}

void TFNewImport::setCurrent(TFNewImport *wizard)
{
    s_current = wizard;
}

void TFNewImport::buildControls()
{
    SB_Excel = new QPushButton(QStringLiteral("请选择要导入的Excel文件"), this);
    SB_Excel->setObjectName(QStringLiteral("SB_Excel"));
    cbbSheetName = new QComboBox(this);
    cbbSheetName->setObjectName(QStringLiteral("cbbSheetName"));
    cbbSheetName->setEnabled(false);
    DBGE_list = new QTableWidget(this);
    DBGE_list->setObjectName(QStringLiteral("DBGE_list"));
    DBGE_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGE_list->horizontalHeader()->setDefaultSectionSize(50);
    lblCount = new QLabel(QStringLiteral("共0条记录"), this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    DBGridEh2 = new QTableWidget(0, 6, this);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    DBGridEh2->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("系统中的字段"), QStringLiteral("字段类型"),
                                          QStringLiteral("字段最大长度"), QStringLiteral("Excel文件标题名称"),
                                          QStringLiteral("FSYSNAME")});
    DBGridEh2->setColumnHidden(ColumnColumn, true);
    // Each title whole.
    DBGridEh2->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    DBGridEh2->verticalHeader()->hide();
    DBLTV_cat = new QComboBox(this);
    DBLTV_cat->setObjectName(QStringLiteral("DBLTV_cat"));
    chkMobileNo = new QCheckBox(QStringLiteral("手机号码重复的记录不导入"), this);
    chkMobileNo->setObjectName(QStringLiteral("chkMobileNo"));
    chkNameAndTel = new QCheckBox(QStringLiteral("姓名和联系电话同时重复的记录不导入"), this);
    chkNameAndTel->setObjectName(QStringLiteral("chkNameAndTel"));
    SB_ComCell = new QPushButton(QStringLiteral("合并单元格"), this);
    SB_ComCell->setObjectName(QStringLiteral("SB_ComCell"));
    btnBeginImport = new QPushButton(QStringLiteral("开始导入"), this);
    btnBeginImport->setObjectName(QStringLiteral("btnBeginImport"));
    btnHelp = new QPushButton(QStringLiteral("帮助"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnClose = new QPushButton(QStringLiteral("关闭(&X)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(SB_Excel);
    fileRow->addWidget(cbbSheetName, 1);
    fileRow->addWidget(lblCount);
    auto *targetRow = new QHBoxLayout;
    targetRow->addWidget(new QLabel(QStringLiteral("导入目录"), this));
    targetRow->addWidget(DBLTV_cat, 1);
    targetRow->addWidget(chkMobileNo);
    targetRow->addWidget(chkNameAndTel);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(SB_ComCell);
    buttons->addStretch();
    for (QPushButton *button : {btnBeginImport, btnHelp, btnClose})
        buttons->addWidget(button);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addWidget(DBGE_list, 1);
    layout->addWidget(DBGridEh2, 2);
    layout->addLayout(targetRow);
    layout->addLayout(buttons);
    resize(800, 640);

    // WorkbookChoice drives the wizard through these callbacks: cells that were read go to
    // takeSheet, failure texts to a warning, and the last one empties the wizard. It is given
    // cbbSheetName, so the combo box has to exist by now.
    m_workbook = new WorkbookChoice(
        this, cbbSheetName, [this](const WorkbookChoice::Cells &cells) { return takeSheet(cells); },
        [this](const QString &failure) { Prompt::warn(this, failure); }, [this] { clearSheet(); });
    connect(SB_Excel, &QPushButton::clicked, this, &TFNewImport::SB_ExcelClick);
    connect(SB_ComCell, &QPushButton::clicked, this, &TFNewImport::SB_ComCellClick);
    connect(btnBeginImport, &QPushButton::clicked, this, &TFNewImport::btnBeginImportClick);
    connect(btnHelp, &QPushButton::clicked, this, &TFNewImport::btnHelpClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFNewImport::countText() const
{
    return lblCount->text();
}

void TFNewImport::SB_ExcelClick()
{
    m_workbook->chooseFile();
}

void TFNewImport::openFile(const QString &file)
{
    m_workbook->open(file);
}

void TFNewImport::loadSheet()
{
    m_workbook->readCurrent();
}

void TFNewImport::clearSheet()
{
    // Emptied first, because the calls below read the titles and rows from it. The merge target
    // goes as well, since it names a title of the old sheet.
    m_sheet = {};
    m_mergeTarget.clear();
    showSheet();
    mapAutomatically(m_fields, m_sheet.titles);
    showMapping();
    lblCount->setText(QStringLiteral("共0条记录"));
}

bool TFNewImport::takeSheet(const WorkbookChoice::Cells &cells)
{
    // The qualifier is needed: inside the class a plain loadSheet would find the member of that
    // name.
    const Loaded loaded = CustomerImport::loadSheet(cells.rows);
    // The case is recognised by the start of its message, so this text has to stay the same as the
    // one CustomerImport::loadSheet produces. Here m_sheet is left untouched and false goes back
    // to m_workbook.
    if (loaded.message.startsWith(QStringLiteral("存在空标题："))) {
        // Nothing of the sheet can be imported, nor of the one shown before it.
        Prompt::warn(this, loaded.message);
        return false;
    }
    m_sheet = loaded.sheet;
    m_mergeTarget.clear();
    showSheet();
    mapAutomatically(m_fields, m_sheet.titles);
    showMapping();
    // With any other message the sheet has been taken over and shown, and the user is warned in
    // addition.
    if (!loaded.ok()) {
        Prompt::warn(this, loaded.message);
        return true;
    }
    lblCount->setText(QStringLiteral("共") + QString::number(m_sheet.rows.size()) + QStringLiteral("条记录"));
    return true;
}

void TFNewImport::showSheet()
{
    // clear() removes the items and headers but keeps the table's size. The column count is set
    // before the labels, because labels are given only to columns that exist.
    DBGE_list->clear();
    DBGE_list->setColumnCount(int(m_sheet.titles.size()));
    DBGE_list->setRowCount(int(m_sheet.rows.size()));
    DBGE_list->setHorizontalHeaderLabels(m_sheet.titles);
    for (int row = 0; row < m_sheet.rows.size(); ++row) {
        // value() gives an empty text where a row has fewer cells than there are titles, while
        // at() would go out of range.
        for (int column = 0; column < m_sheet.titles.size(); ++column)
            DBGE_list->setItem(row, column, new QTableWidgetItem(m_sheet.rows.at(row).value(column)));
    }
}

// Rebuilds the mapping table from m_fields, with table row r standing for m_fields[r]. The combo
// boxes offer noTitle() first and then the titles of the sheet, so this has to run again whenever
// the titles change.
void TFNewImport::showMapping()
{
    const QStringList choices = QStringList{noTitle()} + m_sheet.titles;
    DBGridEh2->setRowCount(int(m_fields.size()));
    const QColor info = palette().color(QPalette::ToolTipBase);
    for (int row = 0; row < m_fields.size(); ++row) {
        const Field &field = m_fields.at(row);
        const QStringList texts = {QString::number(field.index), field.caption, typeText(field.type),
                                   QString::number(field.length)};
        for (int column = IndexColumn; column <= LengthColumn; ++column) {
            auto *item = new QTableWidgetItem(texts.at(column));
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            item->setBackground(info);
            DBGridEh2->setItem(row, column, item);
        }
        DBGridEh2->setItem(row, ColumnColumn, new QTableWidgetItem(field.column));
        auto *box = new QComboBox(DBGridEh2);
        box->setMaxVisibleItems(16);
        box->addItems(choices);
        // Set before the connect below, so that filling the box does not count as a choice by the
        // user.
        box->setCurrentText(isMapped(field) ? field.sheetTitle : noTitle());
        // Mapped rows stand out.
        QFont font = DBGridEh2->font();
        font.setBold(isMapped(field));
        for (int column = IndexColumn; column <= LengthColumn; ++column) {
            DBGridEh2->item(row, column)->setFont(font);
            DBGridEh2->item(row, column)->setForeground(
                palette().color(isMapped(field) ? QPalette::Highlight : QPalette::WindowText));
        }
        // The captured row is used as an index into m_fields later on, so the list must not be
        // reordered or shortened without running showMapping again.
        connect(box, &QComboBox::currentTextChanged, this, [this, row](const QString &title) {
            m_fields[row].sheetTitle = title;
            QFont font = DBGridEh2->font();
            font.setBold(isMapped(m_fields.at(row)));
            for (int column = IndexColumn; column <= LengthColumn; ++column)
                DBGridEh2->item(row, column)->setFont(font);
        });
        // The table takes ownership of the box and deletes the one that was in this cell.
        DBGridEh2->setCellWidget(row, TitleColumn, box);
    }
}

void TFNewImport::mapField(const QString &column, const QString &title)
{
    for (int row = 0; row < m_fields.size(); ++row) {
        if (m_fields.at(row).column == column) {
            // A changed box stores the title through its own handler. The assignment after it also
            // covers a title that the box does not offer, for which setCurrentText on a box that
            // is not editable does nothing.
            if (auto *box = qobject_cast<QComboBox *>(DBGridEh2->cellWidget(row, TitleColumn)))
                box->setCurrentText(title);
            m_fields[row].sheetTitle = title;
        }
    }
}

void TFNewImport::setMergeTarget(const QString &title)
{
    m_mergeTarget = title;
}

void TFNewImport::SB_ComCellClick()
{
    if (!m_workbook->hasSheet()) {
        Prompt::warn(this, QStringLiteral("请选择要导入的Excel文件！"));
        return;
    }
    if (m_sheet.rows.isEmpty()) {
        Prompt::warn(this, noDataMessage());
        return;
    }
    // The modal dialog writes the title list and calls setMergeTarget before it accepts, so both
    // are in place when mergeColumns runs.
    TFComCell dialog(m_sheet.titles, this);
    if (dialog.exec() == QDialog::Accepted)
        mergeColumns();
}

void TFNewImport::mergeColumns()
{
    QFile file(mergeListFile());
    // Without a target the file is not even opened, so a list left from an earlier merge is not
    // used.
    if (m_mergeTarget.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QStringList merged;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (!line.isEmpty())
            merged << line;
    }
    if (Prompt::ask(this, QStringLiteral("确实要将单元格:") + merged.join(u',') + QStringLiteral("\r\n\r\n")
                              + QStringLiteral("合并到：") + m_mergeTarget + QStringLiteral(" 中去吗？"))
        != Prompt::Yes)
        return;
    {
        WaitCursor wait;
        // Qualified because the member of the same name would be found otherwise. A returned text
        // is the reason for refusing, and an empty one means that the columns were merged.
        const QString refused = CustomerImport::mergeColumns(m_sheet, m_fields, merged, m_mergeTarget, m_workbook->sheet());
        if (!refused.isEmpty()) {
            Prompt::warn(this, refused);
            return;
        }
        // Both tables are rebuilt, since merging works on the sheet and on the field mapping. The
        // block ends before the closing message, and the WaitCursor with it.
        showSheet();
        showMapping();
    }
    Prompt::info(this, QStringLiteral("合并完成。\r\n\r\n合并后的单元格") + m_mergeTarget
                           + QStringLiteral("默认导入到备注字段中。"));
}

// Runs the checks in order, each of which can end the import: sheet, data, category, mapping, two
// questions, then the rows. Nothing is written before importRows, and the dialog accepts only
// after that has succeeded.
void TFNewImport::btnBeginImportClick()
{
    if (!m_workbook->hasSheet()) {
        Prompt::warn(this, QStringLiteral("请选择要导入的Excel文件！"));
        return;
    }
    if (m_sheet.rows.isEmpty() || m_sheet.titles.isEmpty()) {
        Prompt::warn(this, noDataMessage());
        return;
    }
    if (DBLTV_cat->currentIndex() < 0) {
        Prompt::warn(this, QStringLiteral("请选择要导入的目录！"));
        DBLTV_cat->setFocus();
        return;
    }
    const int classId = DBLTV_cat->currentData().toInt();
    // Trimming takes off the indentation that shows the depth in the tree.
    const QString className = DBLTV_cat->currentText().trimmed();
    const Refusal refusal = checkMapping(m_fields, chkMobileNo->isChecked(), chkNameAndTel->isChecked());
    if (!refusal.text.isEmpty()) {
        Prompt::warn(this, refusal.text, refusal.warningCaption ? QStringLiteral("警告") : Prompt::defaultCaption());
        return;
    }
    const int mapped = mappedCount(m_fields);
    // An additional question when the counts differ: twelve titles with nine mapped fields ask
    // here first, while twelve with twelve go straight to the confirmation.
    if (m_sheet.titles.size() != mapped
        && Prompt::ask(this, columnCountQuestion(int(m_sheet.titles.size()), mapped)) != Prompt::Yes)
        return;
    if (Prompt::ask(this, confirmQuestion(mapped, className, m_workbook->sheet())) != Prompt::Yes)
        return;

    // checkRows works on a copy, so when it reports faults m_sheet still matches the table on
    // screen.
    Sheet sheet = m_sheet;
    Checked checked;
    {
        WaitCursor wait;
        checked = checkRows(m_fields, sheet);
    }
    if (!checked.faults.isEmpty()) {
        ImportFaults::report(this, checked.faults);
        return;
    }
    m_sheet = sheet; // empty rows are gone for good
    Imported imported;
    {
        WaitCursor wait;
        imported = importRows(Database::connection(), m_fields, m_sheet, classId, chkMobileNo->isChecked(),
                              chkNameAndTel->isChecked());
    }
    if (!imported.ok) {
        Prompt::warn(this, QStringLiteral("保存出错！\r\n") + imported.error, QStringLiteral("警告"));
        return;
    }
    // The table and the count were drawn with the empty rows and need a refresh only if some were
    // dropped.
    if (checked.emptyRows > 0) {
        lblCount->setText(QStringLiteral("共") + QString::number(m_sheet.rows.size()) + QStringLiteral("条记录"));
        showSheet();
    }
    // The row count is taken after the empty rows went: 100 rows with 3 empty ones are reported as
    // 97, with the 3 passed separately.
    Prompt::info(this, resultMessage(int(m_sheet.rows.size()), imported, checked.emptyRows), QStringLiteral("保存完成"));
    accept();
}

void TFNewImport::btnHelpClick()
{
    ShellOpen::openFile(AppPaths::file(QStringLiteral("Help.html")));
}

TFComCell::TFComCell(const QStringList &titles, QWidget *parent)
    : QDialog(parent), m_titles(titles)
{
    setObjectName(QStringLiteral("FComCell"));
    setWindowTitle(QStringLiteral("合并单元格"));
    m_list = new QListWidget(this);
    for (const QString &title : titles) {
        auto *item = new QListWidgetItem(title, m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    cbbNewCell = new QComboBox(this);
    cbbNewCell->setObjectName(QStringLiteral("cbbNewCell"));
    auto *ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(cbbNewCell);
    layout->addLayout(buttons);
    // Connected after the list is filled, so that setting up the check boxes does not call
    // setTicked. From here on a click on a box and a call to setTicked take the same path.
    connect(m_list, &QListWidget::itemChanged, this,
            [this](QListWidgetItem *item) { setTicked(item->text(), item->checkState() == Qt::Checked); });
    connect(ok, &QPushButton::clicked, this, &TFComCell::okClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Brings the check box of a title and its entry in cbbNewCell into line. A call from outside
// changes the box first, and itemChanged then calls this again with the box already right, which
// updates the combo box. If two columns are both titled Tel, ticking one ticks the other on that
// second pass, and the third adds Tel to the combo box once.
void TFComCell::setTicked(const QString &title, bool ticked)
{
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem *item = m_list->item(row);
        if (item->text() == title && (item->checkState() == Qt::Checked) != ticked) {
            item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked); // comes back through itemChanged
            return;
        }
    }
    const int at = cbbNewCell->findText(title);
    if (ticked && at < 0)
        cbbNewCell->addItem(title);
    else if (!ticked && at >= 0)
        cbbNewCell->removeItem(at);
}

void TFComCell::okClick()
{
    // The combo box holds just the ticked titles and selects the first one added, so no current
    // entry means that nothing is ticked.
    if (cbbNewCell->currentIndex() < 0) {
        Prompt::warn(this, QStringLiteral("请选择要合并的单元格。"));
        return;
    }
    QFile file(mergeListFile());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        QTextStream out(&file);
        // The titles go out in the order in which they were ticked, not in sheet order, and the
        // target is among them. Truncate has removed the list of an earlier merge.
        for (int row = 0; row < cbbNewCell->count(); ++row)
            out << cbbNewCell->itemText(row) << '\n';
    }
    if (TFNewImport *wizard = TFNewImport::current())
        wizard->setMergeTarget(cbbNewCell->currentText());
    accept();
}

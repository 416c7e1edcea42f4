/*
 * Imports message templates from one column of a workbook sheet into a chosen category. The
 * workbook helper opens the file and hands the cells to takeSheet, which keeps them as the current
 * sheet, fills the preview and offers the titles as the column to import. The import button then
 * goes through its conditions in order, asks for confirmation, checks the whole column and only
 * then writes. The dialog result is kept in a member and changes only after a successful write.
 */
#include "TFSmsImport.h"

#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "core/ui/WaitCursor.h"
#include "core/ui/WorkbookChoice.h"
#include "customers/CustomerImport.h"
#include "customers/ui/ImportFaults.h"
#include "messaging/SmsTemplates.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace SmsTemplateImport;

TFSmsImport::TFSmsImport(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFSmsImport"));
    setWindowTitle(QStringLiteral("导入短信库"));
    buildControls();
    const auto categories = SmsTemplates::categories(Database::connection());
    if (categories.isFailed())
        Prompt::error(this, categories.error());
    // The id of each category travels as the data of its entry and is read back at the import, so
    // the position in the list carries no meaning.
    for (const SmsCategory &category : categories.value())
        lcbbSmsClass->addItem(category.className, category.classId);
    // A combo box selects its first entry when it is filled. Clearing the selection forces a
    // deliberate choice of the category, which btnBeginImportClick tests for.
    lcbbSmsClass->setCurrentIndex(-1);
}

void TFSmsImport::buildControls()
{
    SB_Excel = FormKit::button(this, "SB_Excel", QStringLiteral("请选择要导入的Excel文件"));
    cbbSheetName = new QComboBox(this);
    cbbSheetName->setObjectName(QStringLiteral("cbbSheetName"));
    cbbSheetName->setEnabled(false);
    m_preview = new RecordTableModel(this);
    DBGE_list = new GridView(this);
    DBGE_list->setObjectName(QStringLiteral("DBGE_list"));
    DBGE_list->setRecordModel(m_preview);
    DBGE_list->horizontalHeader()->setDefaultSectionSize(500);
    lblCount = new QLabel(QStringLiteral("共0条记录"), this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    cbbsmsContent = FormKit::comboBox(this, "cbbsmsContent");
    lcbbSmsClass = FormKit::comboBox(this, "lcbbSmsClass");
    btnBeginImport = FormKit::button(this, "btnBeginImport", QStringLiteral("开始导入"));
    btnClose = FormKit::button(this, "btnClose", QStringLiteral("关闭(&X)"));
    // Push buttons in a dialog are auto-default, so Enter in another control could otherwise press
    // one of them.
    for (QPushButton *b : {SB_Excel, btnBeginImport, btnClose})
        b->setAutoDefault(false);

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("第一步："), this));
    fileRow->addWidget(SB_Excel);
    fileRow->addWidget(new QLabel(QStringLiteral("工作表名："), this));
    fileRow->addWidget(cbbSheetName, 1);
    fileRow->addWidget(lblCount);
    auto *mapping = new QFormLayout;
    mapping->addRow(new QLabel(QStringLiteral("请调整系统字段与Excel文件标题对应关系："), this));
    mapping->addRow(contentTitle(), cbbsmsContent);
    auto *targetRow = new QHBoxLayout;
    targetRow->addWidget(new QLabel(QStringLiteral("第三步："), this));
    targetRow->addWidget(new QLabel(QStringLiteral("导入目录"), this));
    targetRow->addWidget(lcbbSmsClass, 1);
    targetRow->addStretch();
    targetRow->addWidget(btnBeginImport);
    targetRow->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addWidget(DBGE_list, 1);
    layout->addWidget(new QLabel(QStringLiteral("第二步："), this));
    layout->addLayout(mapping);
    layout->addLayout(targetRow);
    resize(760, 560);

    // The helper gets the sheet box and calls back into this window: takeSheet receives the cells
    // that were read, clearSheet drops the current sheet. It is made last, when the widgets those
    // two functions touch exist.
    m_workbook = new WorkbookChoice(
        this, cbbSheetName, [this](const WorkbookChoice::Cells &cells) { return takeSheet(cells); },
        WorkbookChoice::warnCannotOpen(this), [this] { clearSheet(); });
    connect(SB_Excel, &QPushButton::clicked, this, &TFSmsImport::SB_ExcelClick);
    connect(btnBeginImport, &QPushButton::clicked, this, &TFSmsImport::btnBeginImportClick);
    // Closing ends in done() by way of reject(), so this path too returns the stored result.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
}

void TFSmsImport::SB_ExcelClick()
{
    m_workbook->chooseFile();
}

void TFSmsImport::openFile(const QString &file)
{
    m_workbook->open(file);
}

void TFSmsImport::loadSheet()
{
    m_workbook->readCurrent();
}

// Puts preview, column choice and count back to the empty state together, so that none of them
// still describes a sheet that is gone.
void TFSmsImport::clearSheet()
{
    m_sheet = {};
    showSheet();
    cbbsmsContent->clear();
    lblCount->setText(QStringLiteral("共0条记录"));
}

// Replaces the current sheet and everything shown of it. A sheet without data rows is still taken,
// with its titles on show; it brings a warning here, and btnBeginImportClick refuses it again.
bool TFSmsImport::takeSheet(const WorkbookChoice::Cells &cells)
{
    m_sheet = fromCells(cells.rows, cells.rowNumbers);
    showSheet();
    cbbsmsContent->clear();
    cbbsmsContent->addItem(CustomerImport::noTitle());
    cbbsmsContent->addItems(m_sheet.titles);
    // The entry for no column comes first, so column 0 is entry 1 and column 2 is entry 3. A
    // default of -1 would select the entry for no column.
    cbbsmsContent->setCurrentIndex(defaultColumn(m_sheet) + 1);
    if (!m_sheet.hasData()) {
        Prompt::warn(this, CustomerImport::noDataMessage());
        return true;
    }
    lblCount->setText(QStringLiteral("共") + QString::number(m_sheet.rowCount()) + QStringLiteral("条记录"));
    return true;
}

// Turns the string cells into the variant rows the preview model takes. The columns are set before
// the rows, and the widths last, once the view has the columns they apply to.
void TFSmsImport::showSheet()
{
    QStringList fields;
    QList<GridColumn> columns;
    for (int column = 0; column < m_sheet.titles.size(); ++column) {
        // The field names c0, c1 and so on come from the position, so two columns with the same
        // title still have separate fields.
        fields << QStringLiteral("c%1").arg(column);
        columns << GridColumn::text(fields.last(), m_sheet.titles.at(column));
    }
    QList<QVariantList> rows;
    rows.reserve(m_sheet.rows.size());
    for (const QStringList &row : std::as_const(m_sheet.rows)) {
        QVariantList values;
        for (const QString &cell : row)
            values << cell;
        rows << values;
    }
    m_preview->setColumns(columns);
    m_preview->setRows(fields, rows);
    for (int column = 0; column < columns.size(); ++column)
        DBGE_list->setColumnWidth(column, 500);
}

// Every condition ends the run with its own message and leaves the dialog open, so the user can
// correct the choice and press the button again. Nothing reaches the database before both
// questions are answered with yes and the check finds no fault.
void TFSmsImport::btnBeginImportClick()
{
    if (!m_workbook->hasSheet()) {
        Prompt::warn(this, QStringLiteral("请选择要导入的Excel文件！"));
        return;
    }
    if (!m_sheet.hasData()) {
        Prompt::warn(this, CustomerImport::noDataMessage());
        return;
    }
    if (lcbbSmsClass->currentIndex() < 0) {
        Prompt::warn(this, QStringLiteral("请选择要导入的目录！"));
        lcbbSmsClass->setFocus();
        return;
    }
    // Undoes the shift made in takeSheet: entry 3 is column 2. The entry for no column gives -1
    // and an empty box -2, so one test below catches both.
    const int column = cbbsmsContent->currentIndex() - 1; // the first entry is "空"
    if (column < 0) {
        Prompt::warn(this, QStringLiteral("Excel文件必须有短信内容列。"));
        return;
    }
    const int classId = lcbbSmsClass->currentData().toInt();
    // Asked only when the sheet has more than one column, since the others will not be imported.
    if (m_sheet.titles.size() > 1
        && Prompt::ask(this, QStringLiteral("Excel文件共") + QString::number(m_sheet.titles.size())
                                 + QStringLiteral("列，而您选择与系统对\r\n\r\n应的字段是1个，继续吗？"))
               != Prompt::Yes)
        return;
    if (Prompt::ask(this, CustomerImport::confirmQuestion(1, lcbbSmsClass->currentText(), m_workbook->sheet()))
        != Prompt::Yes)
        return;

    // Declared outside the block so that the result outlives the wait cursor, which ends before a
    // message is shown. The write below is arranged in the same way.
    Checked checked;
    {
        WaitCursor wait;
        checked = check(m_sheet, column);
    }
    // A single fault stops the whole import before the write, so the user corrects the workbook
    // and starts over instead of finding part of it imported.
    if (!checked.faults.isEmpty()) {
        ImportFaults::report(this, checked.faults);
        return;
    }
    SqlResult written;
    {
        WaitCursor wait;
        written = SmsTemplates::addAll(Database::connection(), classId, checked.texts);
    }
    if (!written) {
        Prompt::warn(this, QStringLiteral("保存出错！\r\n") + written.error, QStringLiteral("警告"));
        return;
    }
    // With empty rows in the sheet the count read at loading is too high, so it is replaced by the
    // number of texts written.
    if (checked.emptyRows > 0)
        lblCount->setText(QStringLiteral("共") + QString::number(checked.texts.size()) + QStringLiteral("条记录"));
    CustomerImport::Imported imported;
    imported.ok = true;
    imported.imported = int(checked.texts.size());
    Prompt::info(this, CustomerImport::resultMessage(m_sheet.rowCount(), imported, checked.emptyRows),
                 QStringLiteral("保存完成"));
    // Has to be set before done(), which ignores its argument and returns this member.
    m_resultCode = Imported;
    done(Imported);
}

// Every way of closing passes through here. The code handed in is dropped, so a cancel returns
// Unchanged and not the standard reject code.
void TFSmsImport::done(int)
{
    QDialog::done(m_resultCode);
}

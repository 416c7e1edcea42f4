/*
 * Imports goods from an Excel sheet into one goods category. WorkbookChoice opens the file and
 * hands its cells to takeSheet, which keeps them in m_sheet, shows them and matches the sheet's
 * titles to the fields. The user may change that match in the lists, which write back to m_fields.
 * btnBeginImportClick then refuses, asks, checks the rows and imports them, in that order, and
 * closes with 1 on success. m_sheet and m_fields are the shared state; the grid and the lists are
 * redrawn from them.
 */
#include "trade/ui/TFGoodsImport.h"

#include "core/Database.h"
#include "core/ProgressSink.h"
#include "core/ui/Prompt.h"
#include "core/ui/TfrmShowProgress.h"
#include "core/ui/WaitCursor.h"
#include "core/ui/WorkbookChoice.h"
#include "customers/ui/ImportFaults.h"
#include "core/ui/FormKit.h"
#include "trade/GoodsTypes.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace GoodsImport;


TFGoodsImport::TFGoodsImport(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FGoodsImport"));
    setWindowTitle(QStringLiteral("导入商品资料"));
    // Before buildControls, which makes one list per field.
    m_fields = fieldTable();
    buildControls();
    const auto types = GoodsTypes::list(Database::connection());
    if (types.isFailed())
        Prompt::error(this, types.error());
    for (const GoodsType &type : types.value())
        DBLTV_cat->addItem(type.typeName, type.goodsTypeId);
    // No category is preselected, so the user has to pick the target; btnBeginImportClick passes
    // on whether one is chosen.
    DBLTV_cat->setCurrentIndex(-1);
    FormKit::explainWhenEmpty(DBLTV_cat, GoodsTypes::noneYetText());
}

void TFGoodsImport::buildControls()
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
    DBLTV_cat = new QComboBox(this);
    DBLTV_cat->setObjectName(QStringLiteral("DBLTV_cat"));
    btnBeginImport = new QPushButton(QStringLiteral("开始导入"), this);
    btnBeginImport->setObjectName(QStringLiteral("btnBeginImport"));
    btnClose = new QPushButton(QStringLiteral("关闭(&X)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(SB_Excel);
    fileRow->addWidget(new QLabel(QStringLiteral("工作表名："), this));
    fileRow->addWidget(cbbSheetName, 1);
    fileRow->addWidget(lblCount);
    // The fourteen fields, two to a row.
    auto *mapping = new QGridLayout;
    for (int i = 0; i < m_fields.size(); ++i) {
        const Field &field = m_fields.at(i);
        auto *list = new QComboBox(this);
        list->setObjectName(field.listName);
        list->setMinimumContentsLength(8);
        // m_lists and m_fields share their index; showMapping relies on it.
        m_lists << list;
        auto *label = new QLabel(field.label + (field.required ? QStringLiteral("*") : QString()), this);
        label->setBuddy(list);
        // Even fields go to columns 0 and 1, odd ones to 2 and 3: field 5 has its label in row 2,
        // column 2 and its list in column 3.
        mapping->addWidget(label, i / 2, (i % 2) * 2);
        mapping->addWidget(list, i / 2, (i % 2) * 2 + 1);
        // Captures the index rather than a reference, so the field is looked up in m_fields at the
        // time of the change.
        connect(list, &QComboBox::currentTextChanged, this, [this, i](const QString &title) {
            m_fields[i].sheetTitle = title;
        });
    }
    auto *targetRow = new QHBoxLayout;
    targetRow->addWidget(new QLabel(QStringLiteral("导入目录"), this));
    targetRow->addWidget(DBLTV_cat, 1);
    targetRow->addStretch();
    targetRow->addWidget(btnBeginImport);
    targetRow->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addWidget(DBGE_list, 1);
    layout->addLayout(mapping);
    layout->addLayout(targetRow);
    resize(760, 600);

    m_workbook = new WorkbookChoice(
        this, cbbSheetName, [this](const WorkbookChoice::Cells &cells) { return takeSheet(cells); },
        WorkbookChoice::warnCannotOpen(this), [this] { clearSheet(); });
    connect(SB_Excel, &QPushButton::clicked, m_workbook, &WorkbookChoice::chooseFile);
    connect(btnBeginImport, &QPushButton::clicked, this, &TFGoodsImport::btnBeginImportClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFGoodsImport::countText() const
{
    return lblCount->text();
}

void TFGoodsImport::openFile(const QString &file)
{
    m_workbook->open(file);
}

void TFGoodsImport::loadSheet()
{
    m_workbook->readCurrent();
}

void TFGoodsImport::clearSheet()
{
    // Emptied first, since the grid, the match and the lists below are all rebuilt from it.
    m_sheet = {};
    showSheet();
    mapAutomatically(m_fields, m_sheet.titles);
    showMapping();
    lblCount->setText(QStringLiteral("共0条记录"));
}

bool TFGoodsImport::takeSheet(const WorkbookChoice::Cells &cells)
{
    m_sheet = sheetOf(cells.rows, cells.rowNumbers);
    showSheet();
    mapAutomatically(m_fields, m_sheet.titles);
    showMapping();
    if (m_sheet.rows.isEmpty() || m_sheet.titles.isEmpty()) {
        Prompt::warn(this, noDataMessage());
        return true; // held, so that 开始导入 says there is nothing in it
    }
    lblCount->setText(QStringLiteral("共") + QString::number(m_sheet.rows.size()) + QStringLiteral("条记录"));
    return true;
}

void TFGoodsImport::showSheet()
{
    DBGE_list->setUpdatesEnabled(false);
    // clear() drops items and headers but keeps the size, so both counts are set anew, and before
    // the labels, which apply only to existing columns and rows.
    DBGE_list->clear();
    DBGE_list->setColumnCount(m_sheet.columnCount());
    DBGE_list->setRowCount(int(m_sheet.rows.size()));
    DBGE_list->setHorizontalHeaderLabels(m_sheet.titles);
    // Numbered as the sheet numbers its rows, the numbers the error list speaks of.
    QStringList numbers;
    for (int row = 0; row < m_sheet.rows.size(); ++row)
        numbers << (row < m_sheet.rowNumbers.size() ? QString::number(m_sheet.rowNumbers.at(row)) : QString());
    DBGE_list->setVerticalHeaderLabels(numbers);
    for (int row = 0; row < m_sheet.rows.size(); ++row) {
        // A row with fewer cells than there are columns gets empty ones, as value() returns a
        // default past the end.
        for (int column = 0; column < m_sheet.columnCount(); ++column)
            DBGE_list->setItem(row, column, new QTableWidgetItem(m_sheet.rows.at(row).value(column)));
    }
    DBGE_list->setUpdatesEnabled(true);
}

void TFGoodsImport::showMapping()
{
    for (int i = 0; i < m_lists.size(); ++i) {
        QComboBox *list = m_lists.at(i);
        const QString title = m_fields.at(i).sheetTitle;
        // clear() and addItem() would raise currentTextChanged, and the handler would overwrite
        // the very titles being shown.
        const QSignalBlocker quiet(list);
        list->clear();
        list->addItem(CustomerImport::noTitle());
        list->addItems(m_sheet.titles);
        // A title that occurs twice selects its first entry; one not in the list leaves the first
        // entry, no title, selected.
        list->setCurrentText(isMapped(m_fields.at(i)) ? title : CustomerImport::noTitle());
    }
}

void TFGoodsImport::btnBeginImportClick()
{
    const Refusal refusal = checkStart(m_workbook->hasSheet(), m_sheet, DBLTV_cat->currentIndex() >= 0, m_fields,
                                       DBLTV_cat->count() > 0);
    if (!refusal.text.isEmpty()) {
        Prompt::warn(this, refusal.text);
        if (refusal.focusCategory)
            DBLTV_cat->setFocus();
        return;
    }
    const int mapped = mappedCount(m_fields);
    // Asked only when the counts differ: 10 columns with 8 mapped fields ask, 8 with 8 do not.
    // Anything but Yes stops.
    if (m_sheet.columnCount() != mapped
        && Prompt::ask(this, columnCountQuestion(m_sheet.columnCount(), mapped)) != Prompt::Yes)
        return;
    if (Prompt::ask(this, confirmQuestion(mapped, DBLTV_cat->currentText(), m_workbook->sheet())) != Prompt::Yes)
        return;

    // checkRows works on a copy, so faults or a failed import leave m_sheet as it was read.
    Sheet sheet = m_sheet;
    Checked checked;
    {
        // The block ends the wait cursor and the progress window before a fault list can open.
        WaitCursor wait;
        // The windows keep painting while every row is checked; nothing stops the check early.
        TfrmShowProgress progress(this);
        progress.setTitle(QStringLiteral("正在检查Excel数据，请稍候......"));
        // Set before show, as Qt does not apply it to a visible window. It keeps the user from
        // pressing 开始导入 again while the check lets events through.
        progress.setWindowModality(Qt::ApplicationModal);
        progress.setRepaintInterval(50);
        progress.show();
        checked = checkRows(m_fields, sheet, progress);
    }
    // One fault stops the whole import, before importRows is called.
    if (!checked.faults.isEmpty()) {
        ImportFaults::report(this, checked.faults);
        return;
    }
    DBGE_list->setUpdatesEnabled(false);
    Imported imported;
    {
        WaitCursor wait;
        imported = importRows(Database::connection(), m_fields, sheet, DBLTV_cat->currentData().toInt());
    }
    DBGE_list->setUpdatesEnabled(true);
    if (!imported.ok) {
        Prompt::warn(this, QStringLiteral("保存出错！\r\n") + imported.error, QStringLiteral("警告"));
        return;
    }
    // Counted before m_sheet may be replaced: of 100 rows with 3 empty, the message still gets 100
    // and 3.
    const int sheetRows = int(m_sheet.rows.size());
    if (checked.emptyRows > 0) {
        m_sheet = sheet;
        showSheet();
        lblCount->setText(QStringLiteral("共") + QString::number(m_sheet.rows.size()) + QStringLiteral("条记录"));
    }
    Prompt::info(this, resultMessage(sheetRows, imported.imported, checked.emptyRows), QStringLiteral("保存完成"));
    done(1);
}

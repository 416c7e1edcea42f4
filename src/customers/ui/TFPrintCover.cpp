/*
 * Lists the envelopes waiting in the database queue and prints them with the envelope template.
 * Changes go to the queue first, and reopen() then loads the grid again, so the model is only a
 * copy. Printing works from that copy, one page per row. Leaving the dialog passes through done(),
 * which empties the queue.
 */
#include "TFPrintCover.h"

#include "common/PrintFormTemplate.h"
#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridView.h"
#include "core/ui/PrintFormPainter.h"
#include "core/ui/Prompt.h"
#include "core/ui/WaitCursor.h"
#include "customers/EnvelopeQueue.h"
#include "customers/ui/TFEditCoverTemplate.h"
#include "customers/ui/TFSearchPerson.h"

#include <QBrush>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Rows without an address in red: their envelopes would go nowhere.
class QueueModel : public RecordTableModel
{
public:
    using RecordTableModel::RecordTableModel;
    // The column is not looked at, so the whole row turns red. The validity check comes before
    // rowValues(), which needs a real row; other roles go to the base class.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::ForegroundRole && index.isValid() && EnvelopeQueue::lacksAddress(rowValues(index.row())))
            return QBrush(Qt::red);
        return RecordTableModel::data(index, role);
    }
};

} // namespace

TFPrintCover::TFPrintCover(QWidget *parent)
    : QDialog(parent), m_model(new QueueModel(this))
{
    setObjectName(QStringLiteral("TFPrintCover"));
    setWindowTitle(QStringLiteral("打印信封"));
    resize(900, 500);

    m_model->setColumns(EnvelopeQueue::gridColumns());
    // N_DeleteClick() reads this same field to know which queue entry to remove.
    m_model->setKeyField(QStringLiteral("PrintCoverTempID"));
    DBGE_Wait = new GridView(this);
    DBGE_Wait->setObjectName(QStringLiteral("DBGE_Wait"));
    DBGE_Wait->setRecordModel(m_model);
    // Deletion works on the current row alone, so only one row can be selected.
    DBGE_Wait->setSelectionMode(QAbstractItemView::SingleSelection);

    pmWait = new QMenu(this);
    pmWait->setObjectName(QStringLiteral("pmWait"));
    pmWait->addAction(QStringLiteral("增加(&A)"))->setObjectName(QStringLiteral("N_Add"));
    pmWait->addAction(QStringLiteral("删除(&D)"), this, &TFPrintCover::N_DeleteClick)->setObjectName(QStringLiteral("N_Delete"));
    pmWait->addAction(QStringLiteral("清除无效地址"), this, &TFPrintCover::N_ClearInvalidClick)
        ->setObjectName(QStringLiteral("N_ClearInvalid"));
    DBGE_Wait->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGE_Wait, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        DBGE_Wait->setFocus();
        pmWait->popup(DBGE_Wait->viewport()->mapToGlobal(at));
    });

    cxCB_head = FormKit::comboBox(this, "cxCB_head");
    cxCB_head->addItems(EnvelopeQueue::salutationTexts());
    // Relies on salutationTexts() listing the texts in the order of the Salutation enum;
    // printCovers() casts the index back the same way.
    cxCB_head->setCurrentIndex(int(EnvelopeQueue::Salutation::Position));
    btnEdit = FormKit::button(this, "btnEdit", QStringLiteral("修改信封模板"));
    btnAddCustom = FormKit::button(this, "btnAddCustom", QStringLiteral("添加单位(&A)"));
    btnPrintTest = FormKit::button(this, "btnPrintTest", QStringLiteral("打印测试信封"));
    btnPrintCover = FormKit::button(this, "btnPrintCover", QStringLiteral("开始打印信封"));
    btnExit = FormKit::button(this, "btnExit", QStringLiteral("关闭(&X)"));

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("称呼类型："), this));
    bottom->addWidget(cxCB_head);
    bottom->addStretch();
    for (QPushButton *b : {btnEdit, btnAddCustom, btnPrintTest, btnPrintCover, btnExit})
        bottom->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGE_Wait);
    layout->addLayout(bottom);

    connect(btnEdit, &QPushButton::clicked, this, &TFPrintCover::btnEditClick);
    connect(btnAddCustom, &QPushButton::clicked, this, &TFPrintCover::btnAddCustomClick);
    connect(btnPrintTest, &QPushButton::clicked, this, [this] { printCovers(true); });
    connect(btnPrintCover, &QPushButton::clicked, this, [this] { printCovers(false); });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::close);
    // Comes last, as loading needs the model's columns and key field in place.
    reopen();
}

TFPrintCover::~TFPrintCover() = default;

void TFPrintCover::reopen()
{
    const RecordTableModel::LoadResult loaded = m_model->load(Database::connection(), EnvelopeQueue::listStatement());
    if (!loaded)
        Prompt::error(this, loaded.error);
}

// Prints the first row as a test, or all rows. Rows, template file and template content are
// checked in that order, each with its own message, before anything is sent to the printer.
void TFPrintCover::printCovers(bool firstOnly)
{
    if (m_model->rowCount() == 0) {
        Prompt::warn(this, QStringLiteral("请添加客户！"));
        return;
    }
    const QString path = PrintFormTemplate::envelopePath();
    if (!QFileInfo::exists(path)) {
        Prompt::error(this, QStringLiteral("不存在信封模板文件！"));
        return;
    }
    QString error;
    // Loaded afresh on each run, so a template saved in the editor applies to the next print
    // without reopening this window.
    const std::optional<PrintFormTemplate> form = PrintFormTemplate::load(path, &error);
    if (!form) {
        Prompt::error(this, QStringLiteral("信封模板文件有误：") + error);
        return;
    }
    // A combo box without a selection has index -1, which is raised to 0, the first salutation.
    const auto salutation = EnvelopeQueue::Salutation(qMax(0, cxCB_head->currentIndex()));
    QList<QHash<QString, QString>> pages;
    // With five rows, a test gives one page and a full run five, rows shown in red included. Row 0
    // exists, since an empty list returned earlier.
    const int rows = firstOnly ? 1 : m_model->rowCount();
    for (int row = 0; row < rows; ++row)
        pages << EnvelopeQueue::envelopeValues(m_model->rowValues(row), salutation);
    PrintFormPainter::Outcome printed;
    {
        // The inner block ends the wait cursor before a message box can appear.
        WaitCursor wait;
        printed = PrintFormPainter::print(this, *form, pages, windowTitle());
    }
    switch (printed) {
    case PrintFormPainter::Outcome::Printed: break;
    case PrintFormPainter::Outcome::NoPrinter: Prompt::warn(this, QStringLiteral("没有安装打印机，请先安装打印机！")); break;
    case PrintFormPainter::Outcome::Failed: Prompt::error(this, QStringLiteral("打印出错。")); break;
    }
}

void TFPrintCover::btnEditClick()
{
    Prompt::info(this, QStringLiteral("如果您打印的信封各项内容的位置没有对齐，或者需要在\r\n信封上添加其它内容，可以使用该功能。\r\n\r\n"
                                      "在打开的该快信封模板中，可设置信封尺寸，移动需要调\r\n整的文本框的位置，添加文本内容等。操作完成后保存退\r\n出即可生效。"));
    TFEditCoverTemplate editor(this);
    editor.exec();
}

void TFPrintCover::btnAddCustomClick()
{
    TFSearchPerson picker(this);
    // Any other result leaves the grid as it was loaded.
    if (picker.exec() == TFSearchPerson::ResultOk)
        reopen();
}

void TFPrintCover::N_DeleteClick()
{
    if (m_model->rowCount() == 0)
        return;
    DBGE_Wait->setFocus();
    // Negative when no row is current, even though the list has rows.
    const int row = DBGE_Wait->currentRecordRow();
    if (row < 0)
        return;
    const SqlResult removed =
        EnvelopeQueue::remove(Database::connection(), m_model->value(row, QStringLiteral("PrintCoverTempID")).toInt());
    if (!removed)
        Prompt::error(this, removed.error);
    // Reloads after a failure too, so the grid shows what the queue really holds.
    reopen();
}

// Removes the entries in one call, without asking first and regardless of the selected row.
void TFPrintCover::N_ClearInvalidClick()
{
    const SqlResult removed = EnvelopeQueue::removeWithoutAddress(Database::connection());
    if (!removed)
        Prompt::error(this, removed.error);
    reopen();
}

// In Qt, accept(), reject() and closing a visible dialog all end up here, which makes it the one
// place to empty the queue.
void TFPrintCover::done(int result)
{
    // The queue lives only while this window is open, however it closes.
    const SqlResult cleared = EnvelopeQueue::clear(Database::connection());
    // A failed clearing is reported but does not keep the dialog open; the base call below is what
    // actually closes it and sets the result.
    if (!cleared)
        Prompt::error(this, cleared.error);
    QDialog::done(result);
}

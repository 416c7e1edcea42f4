/*
 * Shows the phone book rows of S_MobilePB in a grid and runs the actions on them: find, edit,
 * delete, export, text message and copying to customers. The grid is a view of a RecordTableModel
 * loaded once in the constructor; edit and delete change the database and then reload the model.
 * Deleting goes to the phone first and to the table second, so both keep the same entries. The
 * edit and save-all dialogs hand their results back through members of this window, which are read
 * after the dialog was accepted.
 */
#include "TFManPB.h"

#include "customers/ui/CustomerOpeners.h"
#include "TfrmEditPb.h"
#include "common/Clock.h"
#include "core/Database.h"
#include "core/GridExporter.h"
#include "core/NoticeHook.h"
#include "core/RecordTableModel.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridExportFlow.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "core/ui/WaitCursor.h"
#include "customers/ui/TFEditPerson.h"
#include "customers/ui/TFselectNode.h"
#include "devices/DeviceHub.h"
#include "devices/PhoneBook.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

TFManPB::TFManPB(DeviceHub *hub, QWidget *parent)
    : QDialog(parent), m_hub(hub), m_model(new RecordTableModel(this))
{
    setObjectName(QStringLiteral("TFManPB"));
    setWindowTitle(QStringLiteral("手机电话薄管理"));
    resize(760, 520);

    E_find = FormKit::edit(this, "E_find");
    CB_Type = FormKit::comboBox(this, "CB_Type");
    CB_Type->addItems({QStringLiteral("姓名"), QStringLiteral("电话号码")});
    // The search starts on the phone number; BB_findClick() takes index 0 as the name and anything
    // else as the number.
    CB_Type->setCurrentIndex(1);
    BB_find = FormKit::button(this, "BB_find", QStringLiteral("查找"));
    BB_edit = FormKit::button(this, "BB_edit", QStringLiteral("修改(&M)"));
    BB_delete = FormKit::button(this, "BB_delete", QStringLiteral("删除(&D)"));
    BB_export = FormKit::button(this, "BB_export", QStringLiteral("导出(&E)"));
    SB_saveAll = FormKit::button(this, "SB_saveAll", QStringLiteral("全部保存..."));
    BB_close = FormKit::button(this, "BB_close", QStringLiteral("关闭(&X)"));

    m_model->setColumns({GridColumn::text(QStringLiteral("SaveEquip"), QStringLiteral("存储")),
                         GridColumn::text(QStringLiteral("Position"), QStringLiteral("编号")),
                         GridColumn::text(QStringLiteral("mobileNo"), QStringLiteral("手机号码")),
                         GridColumn::text(QStringLiteral("CustomName"), QStringLiteral("姓名")),
                         GridColumn::text(QStringLiteral("MobileType"), QStringLiteral("号码类型"))});
    // keyOf() returns this field. Edit and delete address records by it, since a row number holds
    // only until the next reload.
    m_model->setKeyField(QStringLiteral("MobilePBID"));
    DBGE_PB = new GridView(this);
    DBGE_PB->setObjectName(QStringLiteral("DBGE_PB"));
    DBGE_PB->setRecordModel(m_model);
    lblTotalNum = new QLabel(this);
    lblTotalNum->setObjectName(QStringLiteral("lblTotalNum"));

    PM_PB = new QMenu(this);
    PM_PB->setObjectName(QStringLiteral("PM_PB"));
    N_edit = PM_PB->addAction(QStringLiteral("修改"), this, &TFManPB::BB_editClick);
    N_delete = PM_PB->addAction(QStringLiteral("删除"), this, &TFManPB::BB_deleteClick);
    N_export = PM_PB->addAction(QStringLiteral("导出"), this, &TFManPB::BB_exportClick);
    PM_PB->addSeparator();
    N_sms = PM_PB->addAction(QStringLiteral("发短信&"), this, &TFManPB::N_smsClick);
    N_copyPerson = PM_PB->addAction(QStringLiteral("复制到通讯录&"), this, &TFManPB::N_copyPersonClick);
    N_edit->setObjectName(QStringLiteral("N_edit"));
    N_delete->setObjectName(QStringLiteral("N_delete"));
    N_export->setObjectName(QStringLiteral("N_export"));
    N_sms->setObjectName(QStringLiteral("N_sms"));
    N_copyPerson->setObjectName(QStringLiteral("N_copyPerson"));
    DBGE_PB->setContextMenuPolicy(Qt::CustomContextMenu);
    // The actions are enabled or greyed just before the menu shows, so they match the record
    // current at that moment. The point is mapped through the viewport, the area that holds the
    // rows.
    connect(DBGE_PB, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        PM_PBPopup();
        PM_PB->popup(DBGE_PB->viewport()->mapToGlobal(at));
    });

    auto *findRow = new QHBoxLayout;
    findRow->addWidget(new QLabel(QStringLiteral("查找"), this));
    findRow->addWidget(CB_Type);
    findRow->addWidget(E_find, 1);
    findRow->addWidget(BB_find);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblTotalNum);
    buttons->addStretch();
    for (QPushButton *b : {BB_edit, BB_delete, BB_export, SB_saveAll, BB_close})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(findRow);
    layout->addWidget(DBGE_PB, 1);
    layout->addLayout(buttons);

    connect(BB_find, &QPushButton::clicked, this, &TFManPB::BB_findClick);
    connect(BB_edit, &QPushButton::clicked, this, &TFManPB::BB_editClick);
    connect(BB_delete, &QPushButton::clicked, this, &TFManPB::BB_deleteClick);
    connect(BB_export, &QPushButton::clicked, this, &TFManPB::BB_exportClick);
    connect(SB_saveAll, &QPushButton::clicked, this, &TFManPB::SB_saveAllClick);
    connect(BB_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGE_PB, &GridView::doubleClicked, this, &TFManPB::BB_editClick);
    // Connected before the first load, so the count is filled at opening and follows each later
    // reset without a call from the actions.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        lblTotalNum->setText(QStringLiteral("记录数：") + QString::number(m_model->rowCount()));
    });

    // Ordered by key so that the rows keep their places across reloads. After a failed load the
    // window still opens, with the error shown.
    const auto loaded = m_model->load(Database::connection(), QStringLiteral("SELECT * FROM S_MobilePB ORDER BY MobilePBID"));
    if (!loaded)
        Prompt::error(this, loaded.error);
}

TFManPB::~TFManPB() = default;

void TFManPB::showEvent(QShowEvent *event)
{
    refreshNoticeWin();
    QDialog::showEvent(event);
}

// Takes back what was entered in the editor. BB_editClick() reads the name and number as soon as
// the editor is accepted, so this must be called before the editor closes.
void TFManPB::setChangeData(int position, const QString &name, const QString &number)
{
    m_changedPosition = position;
    m_changedName = name;
    m_changedNumber = number;
}

// Repeats the model's query; run after each change to the table, as the model does not follow the
// database by itself.
void TFManPB::reload()
{
    const auto loaded = m_model->reload();
    if (!loaded)
        Prompt::error(this, loaded.error);
}

// All five actions hang on a current record, export included.
void TFManPB::PM_PBPopup()
{
    const bool current = DBGE_PB->currentRecordRow() >= 0;
    for (QAction *action : {N_edit, N_delete, N_export, N_sms, N_copyPerson})
        action->setEnabled(current);
}

void TFManPB::BB_findClick()
{
    const int rows = m_model->rowCount();
    if (rows == 0)
        return;
    const bool byName = CB_Type->currentIndex() == 0;
    const QString field = byName ? QStringLiteral("CustomName") : QStringLiteral("mobileNo");
    QStringList values;
    // The column is copied into a plain list in row order, so the index that findFirst() returns
    // is also the row in the grid.
    for (int row = 0; row < rows; ++row)
        values << m_model->value(row, field).toString();
    const int found = PhoneBook::findFirst(values, E_find->text());
    QItemSelectionModel *selection = DBGE_PB->selectionModel();
    // Rows up to the match lose their selection; the match becomes current and selected.
    const int last = found < 0 ? rows - 1 : found;
    // With ten rows and a match at row 3, rows 0 to 3 are cleared and a selection in rows 4 to 9
    // stays. Without a match, last is 9 and the whole selection goes.
    for (int row = 0; row <= last; ++row)
        selection->select(m_model->index(row, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    if (found < 0) {
        Prompt::info(this, byName ? QStringLiteral("没有找到符合姓名的记录。") : QStringLiteral("没有找到符合电话号码的记录。"));
        return;
    }
    // Select is combined with Rows so that the whole record is marked, not just its first cell;
    // nothing else is cleared by this call.
    selection->setCurrentIndex(m_model->index(found, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    DBGE_PB->scrollTo(m_model->index(found, 0));
}

void TFManPB::BB_editClick()
{
    const int row = DBGE_PB->currentRecordRow();
    if (row < 0)
        return;
    // Read before the editor opens, so the update goes to this record whatever becomes of the row
    // number meanwhile.
    const qint64 id = m_model->keyOf(row).toLongLong();
    TfrmEditPb editor(m_hub, this);
    editor.setWindowTitle(QStringLiteral("编辑电话号码"));
    editor.setEntry(m_model->value(row, QStringLiteral("Position")).toInt(), m_model->value(row, QStringLiteral("CustomName")).toString(),
                    m_model->value(row, QStringLiteral("mobileNo")).toString());
    // On cancel nothing is stored, and members left from an earlier edit are not used.
    if (editor.exec() != QDialog::Accepted)
        return;
    const SqlResult stored = PhoneBook::updateRow(Database::connection(), id, m_changedNumber, m_changedName);
    if (!stored)
        Prompt::error(this, QStringLiteral("无法保存。") + QStringLiteral("\r\n\r\n") + Database::errorText(stored.error));
    // Also runs after a failed update, so the grid shows what the table really holds.
    reload();
}

// Needs a current record as well as a selection, and asks once for all selected records.
void TFManPB::BB_deleteClick()
{
    const QList<int> rows = DBGE_PB->selectedRecordRows();
    if (DBGE_PB->currentRecordRow() < 0 || rows.isEmpty())
        return;
    if (Prompt::ask(this, QStringLiteral("确定要删除选定的记录吗？")) != Prompt::Yes)
        return;
    // Key and phone position are copied out of the model first, so the loop works without row
    // numbers.
    QList<QPair<qint64, int>> entries;
    for (int row : rows)
        entries.append({m_model->keyOf(row).toLongLong(), m_model->value(row, QStringLiteral("Position")).toInt()});
    for (const auto &[id, position] : std::as_const(entries)) {
        // A place the phone refuses to empty stays in the list as well.
        if (!m_hub || !m_hub->writeNum(position, QString(), QString(), QStringLiteral("SIM"), QStringLiteral("delete")))
            continue;
        // A failure is shown for its own entry and the loop goes on with the rest. By then the
        // phone has already emptied the place.
        const SqlResult removed = PhoneBook::removeRow(Database::connection(), id);
        if (!removed)
            Prompt::error(this, QStringLiteral("删除出错。") + QStringLiteral("\r\n\r\n") + removed.error);
    }
    reload();
    Prompt::info(this, QStringLiteral("删除完成。"));
}

void TFManPB::BB_exportClick()
{
    // Exports the columns as the grid shows them, as a workbook or as text.
    GridExportFlow::run(this, *m_model, DBGE_PB->shownColumns(), {GridExporter::Kind::Workbook, GridExporter::Kind::Text});
}

void TFManPB::N_smsClick()
{
    if (DBGE_PB->currentRecordRow() < 0)
        return;
    QStringList numbers;
    // Takes the selected rows, not just the current one; two numbers a and b are passed on as
    // "a;b". With no composer registered nothing happens.
    for (int row : DBGE_PB->selectedRecordRows())
        numbers << m_model->value(row, QStringLiteral("mobileNo")).toString();
    if (const auto &compose = CustomerOpeners::instance().composeSms)
        compose(this, {numbers.join(QLatin1Char(';')), {}, {}, false});
}

void TFManPB::N_copyPersonClick()
{
    // Copies only the current record, however many are selected.
    const int row = DBGE_PB->currentRecordRow();
    if (row < 0)
        return;
    const QString number = m_model->value(row, QStringLiteral("mobileNo")).toString();
    TFEditPerson editor(this);
    editor.setWindowTitle(QStringLiteral("编辑人员信息"));
    // The new customer is started first and the presets laid over it: the number, the carrier
    // worked out from that number, and the name.
    editor.startNewCustomer(-1);
    editor.setSingleEntry();
    editor.lockMobileNumber();
    editor.setMobileChanged();
    editor.presetColumn(QStringLiteral("mobileNo"), number);
    editor.presetColumn(QStringLiteral("MobileType"), PhoneBook::carrierForCustomer(number));
    editor.presetColumn(QStringLiteral("CustomName"), m_model->value(row, QStringLiteral("CustomName")));
    // The result is not needed: the copy goes to the customers, so the list here has nothing to
    // reload.
    editor.exec();
}

void TFManPB::SB_saveAllClick()
{
    if (m_model->rowCount() == 0) {
        Prompt::info(this, QStringLiteral("没有手机卡电话薄记录。"));
        return;
    }
    // The window is passed twice, the second time as the one that receives the choice; m_nodeId is
    // read only after the picker was accepted.
    TFselectNode picker(this, this);
    picker.setWindowTitle(QStringLiteral("请选择要保存到的目录"));
    if (picker.exec() != QDialog::Accepted)
        return;
    PhoneBook::SaveAllResult saved;
    {
        WaitCursor wait;
        // Works on the database, not on the grid: the selection and the last search have no
        // influence on what is saved.
        saved = PhoneBook::saveAllToCustomers(Database::connection(), m_nodeId.toInt(), Clock::today());
    }
    // On failure only the error is shown; the counts are not reported.
    if (!saved.ok) {
        Prompt::error(this, QStringLiteral("无法保存。") + QStringLiteral("\r\n\r\n") + Database::errorText(saved.error));
        return;
    }
    // The total is the sum of both counts: 7 saved and 3 repeats are reported as 10 handled, 7
    // saved and 3 duplicates not saved.
    Prompt::info(this, QStringLiteral("一共操作") + QString::number(saved.saved + saved.repeats) + QStringLiteral("条记录，其中：\r\n保存")
                           + QString::number(saved.saved) + QStringLiteral("条，重复") + QString::number(saved.repeats)
                           + QStringLiteral("条未保存。"));
}

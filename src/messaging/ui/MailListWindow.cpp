/*
 * Shows a list of mails above a preview of the current one, with delete and clear commands whose
 * work the derived class supplies. The derived class hands its query to openStatement, which keeps
 * it so that reopen can run it again later. A run reloads the model, selects a row, enables or
 * disables the commands, and renews caption and preview. Between runs, the grid's selection model
 * reports row changes to currentRowChanged.
 */
#include "messaging/ui/MailListWindow.h"

#include "core/ui/FormKit.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "messaging/ui/MailListModel.h"
#include "messaging/ui/MailPreview.h"

#include <QAction>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

MailListWindow::MailListWindow(QWidget *parent, const QString &keyField)
    : QDialog(parent)
{
    resize(820, 600);
    m_model = new MailListModel(this);
    m_model->setKeyField(keyField);
    DBGE_list = new GridView(this);
    DBGE_list->setObjectName(QStringLiteral("DBGE_list"));
    DBGE_list->setRecordModel(m_model);
    DBGE_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_preview = new MailPreview(this);

    N_del = new QAction(QStringLiteral("删除(&D)"), this);
    N_del->setObjectName(QStringLiteral("N_del"));
    N_clear = new QAction(QStringLiteral("清空(&C)"), this);
    N_clear->setObjectName(QStringLiteral("N_clear"));
    DBGE_list->addAction(N_del);
    DBGE_list->addAction(N_clear);

    BB_close = FormKit::button(this, "BB_close", QStringLiteral("关闭(&X)"));
    // In a dialog, a push button is otherwise an auto-default one, and Enter could press it and
    // close the window.
    BB_close->setAutoDefault(false);
    m_buttons = FormKit::buttonRow({BB_close});

    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(DBGE_list);
    splitter->addWidget(m_preview);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(m_buttons);

    // Connected after setRecordModel, because a Qt view gets a new selection model along with its
    // model.
    connect(DBGE_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &MailListWindow::currentRowChanged);
    connect(N_del, &QAction::triggered, this, [this] { deleteClick(); });
    connect(N_clear, &QAction::triggered, this, [this] { clearClick(); });
    connect(BB_close, &QPushButton::clicked, this, &QDialog::close);
}

int MailListWindow::rowCount() const
{
    return m_model->rowCount();
}

bool MailListWindow::openStatement(const MailLists::Statement &statement)
{
    m_statement = statement;
    return reopen();
}

bool MailListWindow::reopen()
{
    // The key is read before the load, while the current row still belongs to the old rows. 0
    // stands for no row.
    const QVariant current = currentId() != 0 ? QVariant(currentId()) : QVariant();
    const RecordTableModel::LoadResult loaded = m_model->load(m_statement.sql, m_statement.args);
    if (!loaded)
        Prompt::error(this, loaded.error);
    const int row = current.isValid() ? m_model->rowOfKey(current) : -1;
    DBGE_list->clearSelection();
    // A mail that is gone gives -1, which becomes row 0, the first one.
    DBGE_list->selectRecordRow(qMax(row, 0));
    const bool rows = m_model->rowCount() > 0;
    N_del->setEnabled(rows);
    N_clear->setEnabled(rows);
    refreshCaption();
    // Called directly, since the selection model may report no change when another mail now stands
    // in the same row.
    currentRowChanged();
    return bool(loaded);
}

int MailListWindow::currentId() const
{
    const int row = DBGE_list->currentRecordRow();
    return row < 0 ? 0 : m_model->keyOf(row).toInt();
}

void MailListWindow::currentRowChanged()
{
    m_preview->showRow(m_model, DBGE_list->currentRecordRow());
    if (isVisible())
        DBGE_list->setFocus();
}

/*
 * Edits many goods in one grid and saves them together through GoodsBatchModel. The caller
 * constructs the dialog and then fills it with loadGoods(); keys caught in eventFilter() move
 * between cells, append a row or delete one, and lblCount is refreshed after each change in the
 * number of rows. Saving closes the dialog only when the model reports success. Every way of
 * closing passes through done(), which offers to save a changed column layout and returns
 * m_resultCode instead of its argument.
 */
#include "TFBatchGoodsLib.h"

#include "TFManGoodsLib.h"
#include "common/AppPaths.h"
#include "core/Database.h"
#include "core/TDM_ADOConn.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridLayoutKeeper.h"
#include "core/ui/Prompt.h"
#include "trade/GoodsBatchModel.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TFBatchGoodsLib::TFBatchGoodsLib(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFBatchGoodsLib"));
    setWindowTitle(QStringLiteral("批量修改商品信息"));
    resize(1000, 600);

    m_model = new GoodsBatchModel(this);
    DBGE_list = new QTableView(this);
    DBGE_list->setObjectName(QStringLiteral("DBGE_list"));
    DBGE_list->setModel(m_model);
    DBGE_list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                               | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    DBGE_list->horizontalHeader()->setSectionsMovable(true);
    DBGE_list->verticalHeader()->setDefaultSectionSize(DBGE_list->fontMetrics().height() + 6);
    // Enter, Insert and Ctrl+Delete are handled in eventFilter(), before the table sees them.
    DBGE_list->installEventFilter(this);

    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    auto *hint = new QLabel(QStringLiteral("提示：拖动标题可以重新排列位置"), this);
    btnBB_Save = FormKit::button(this, "btnBB_Save", QStringLiteral("保存(&S)"));
    btnBB_exit = FormKit::button(this, "btnBB_exit", QStringLiteral("关闭(&X)"));
    // Otherwise Enter could press one of these buttons while the user is typing in the dialog.
    for (QPushButton *b : {btnBB_Save, btnBB_exit})
        b->setAutoDefault(false);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lblCount);
    bottom->addWidget(hint);
    bottom->addStretch();
    bottom->addWidget(btnBB_Save);
    bottom->addWidget(btnBB_exit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGE_list);
    layout->addLayout(bottom);

    connect(btnBB_Save, &QPushButton::clicked, this, &TFBatchGoodsLib::btnBB_SaveClick);
    connect(btnBB_exit, &QPushButton::clicked, this, &QDialog::close);

    m_layout = new GridLayoutKeeper(DBGE_list, AppPaths::file(layoutFileName()), layoutSection());
    // On first use there is no layout file, and the grid keeps the column order of the model.
    if (QFile::exists(AppPaths::file(layoutFileName())))
        m_layout->restore();
    // This comes after restore(), so a stored layout cannot bring the price columns back for a
    // user with this flag. Columns are recognised by their titles: a title changed in
    // GoodsBatchModel::gridColumns() must be changed here too, or its column stays visible. The
    // index is the model's, so moved columns are hidden correctly.
    if (DM_ADOConn().getRightFlag(QStringLiteral("L6"))) {
        const QList<GridColumn> columns = GoodsBatchModel::gridColumns();
        for (int i = 0; i < columns.size(); ++i) {
            const QString &title = columns.at(i).title;
            if (title == QStringLiteral("进货单价") || title == QStringLiteral("成本单价") || title == QStringLiteral("库存金额"))
                DBGE_list->setColumnHidden(i, true);
        }
    }
    // Restoring and hiding above are not the user's changes; without this call done() could ask to
    // save them.
    m_layout->markUnchanged();
}

void TFBatchGoodsLib::loadGoods(int goodsTypeId)
{
    QString error;
    if (!m_model->load(Database::connection(), goodsTypeId, &error))
        Prompt::error(this, error);
    // The count is set after a failed load as well, and then shows whatever rows the model holds.
    showCount();
}

void TFBatchGoodsLib::showCount()
{
    lblCount->setText(QStringLiteral("记录数：") + QString::number(m_model->rowCount()));
}

bool TFBatchGoodsLib::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DBGE_list && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter moves on to the next cell, then to the next row.
            const QModelIndex current = DBGE_list->currentIndex();
            if (current.isValid()) {
                // Columns can be dragged, so the next cell is sought by position on screen and not
                // by model column.
                const int header = DBGE_list->horizontalHeader()->visualIndex(current.column());
                int visual = header + 1;
                // Hidden columns are skipped. From position 1, with position 2 hidden and 3 shown,
                // the cursor goes to 3. When no visible column is left the row below follows, and
                // in the last cell of the last row nothing moves.
                while (visual < m_model->columnCount()
                       && DBGE_list->isColumnHidden(DBGE_list->horizontalHeader()->logicalIndex(visual)))
                    ++visual;
                if (visual < m_model->columnCount())
                    DBGE_list->setCurrentIndex(current.siblingAtColumn(DBGE_list->horizontalHeader()->logicalIndex(visual)));
                else if (current.row() + 1 < m_model->rowCount())
                    DBGE_list->setCurrentIndex(m_model->index(current.row() + 1, DBGE_list->horizontalHeader()->logicalIndex(0)));
            }
            // The key is consumed even when the cursor stays, so neither the table nor the dialog
            // acts on it.
            return true;
        }
        if (key->key() == Qt::Key_Insert) {
            appendRow();
            return true;
        }
        // Delete without Ctrl goes on to the table as an ordinary key.
        if (key->key() == Qt::Key_Delete && key->modifiers() & Qt::ControlModifier) {
            deleteCurrentRows();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFBatchGoodsLib::appendRow()
{
    // The old row count is the index of the new last row: with 5 rows it is inserted at 5 and the
    // count becomes 6.
    const int row = m_model->rowCount();
    m_model->insertRows(row, 1);
    DBGE_list->setCurrentIndex(m_model->index(row, 0));
    showCount();
}

// Removes one row, that of the current cell, once the user has confirmed it.
void TFBatchGoodsLib::deleteCurrentRows()
{
    const QModelIndex current = DBGE_list->currentIndex();
    if (!current.isValid())
        return;
    if (Prompt::ask(this, QStringLiteral("确定要删除所选记录吗？")) != Prompt::Yes)
        return;
    m_model->removeRows(current.row(), 1);
    showCount();
}

void TFBatchGoodsLib::btnBB_SaveClick()
{
    const GoodsBatchModel::SaveResult saved = m_model->save(Database::connection());
    switch (saved.outcome) {
    case GoodsBatchModel::SaveResult::Outcome::Saved:
        // Set before done(), which ignores the value passed to it. The other two outcomes leave
        // the dialog open with the edits in place, so the user can correct them and save again.
        m_resultCode = Saved;
        Prompt::info(this, QStringLiteral("保存完成！"));
        done(Saved);
        break;
    case GoodsBatchModel::SaveResult::Outcome::Refused:
        Prompt::warn(this, saved.text);
        break;
    case GoodsBatchModel::SaveResult::Outcome::Failed:
        Prompt::error(this, QStringLiteral("无法保存。\n\r\n\r") + Database::errorText(saved.text));
        break;
    }
}

void TFBatchGoodsLib::done(int)
{
    // Asked before QDialog::done() so that the question appears while the dialog is still open.
    if (m_layout->isChanged())
        m_layout->askToSave(this, TFManGoodsLib::layoutChangedText());
    QDialog::done(m_resultCode);
}

/*
 * Edits the captions and the visibility of the user-defined customer fields in a three-column
 * table. load copies the stored rows into it, with table row r standing for m_rows[r], and
 * readGrid carries the edits back into a copy. Saving checks that copy, writes it and closes with
 * ResultSaved; leaving through reject gives ResultCancelled.
 */
#include "customers/ui/TFMyDefSetup.h"

#include "core/Database.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Positions in the table; the header labels set in the constructor follow the same order.
enum Column { DefaultCaption, Caption, Shown };
}

TFMyDefSetup::TFMyDefSetup(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("TFMyDefSetup"));
    setWindowTitle(QStringLiteral("自定义字段设置"));
    resize(520, 360);
    auto *layout = new QVBoxLayout(this);
    DBGE_list = new QTableWidget(0, 3, this);
    DBGE_list->setObjectName(QStringLiteral("DBGE_list"));
    DBGE_list->setHorizontalHeaderLabels(
        {QStringLiteral("默认字段名（不可修改）"), QStringLiteral("界面显示的标签（可修改）"), QStringLiteral("是否显示")});
    DBGE_list->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    DBGE_list->verticalHeader()->hide();
    layout->addWidget(DBGE_list, 1);
    BB_Save = FormKit::button(this, "BB_Save", QStringLiteral("保存(&S)"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));
    layout->addLayout(FormKit::buttonRow({BB_Save, BB_exit}));
    connect(BB_Save, &QPushButton::clicked, this, &TFMyDefSetup::BB_SaveClick);
    connect(BB_exit, &QPushButton::clicked, this, &TFMyDefSetup::reject);
    load();
}

void TFMyDefSetup::load()
{
    const auto rows = MyFields::load(Database::connection());
    if (rows.isFailed())
        Prompt::error(this, rows.error());
    m_rows = rows.value();
    DBGE_list->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        const MyFieldRow &row = m_rows.at(r);
        auto *fixed = new QTableWidgetItem(row.defaultCaption);
        // Without ItemIsEditable the default caption can be selected but not typed over. The
        // caption beside it keeps the default item flags and stays editable.
        fixed->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        fixed->setBackground(palette().window());
        DBGE_list->setItem(r, DefaultCaption, fixed);
        DBGE_list->setItem(r, Caption, new QTableWidgetItem(row.caption));
        auto *shown = new QTableWidgetItem;
        shown->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        shown->setCheckState(row.shown ? Qt::Checked : Qt::Unchecked);
        DBGE_list->setItem(r, Shown, shown);
    }
}

QList<MyFieldRow> TFMyDefSetup::readGrid() const
{
    // Starting from m_rows keeps what the table does not edit, such as defaultCaption. The item()
    // calls below rely on load having filled these cells.
    QList<MyFieldRow> rows = m_rows;
    for (int r = 0; r < rows.size(); ++r) {
        rows[r].caption = DBGE_list->item(r, Caption)->text();
        rows[r].shown = DBGE_list->item(r, Shown)->checkState() == Qt::Checked;
    }
    return rows;
}

void TFMyDefSetup::BB_SaveClick()
{
    const QList<MyFieldRow> rows = readGrid();
    // Shown fields have to follow one another from the top; a gap is refused before anything is
    // written, and the dialog stays open with the edits in place.
    if (!MyFields::isUnbrokenRun(rows)) {
        Prompt::warn(this, QStringLiteral("请自上而下连续选择是否显示。\n\r\n\r保存出错。"));
        return;
    }
    if (!MyFields::save(Database::connection(), rows)) {
        Prompt::error(this, QStringLiteral("无法保存。\n\r\n\r保存出错。"));
        return;
    }
    m_rows = rows;
    Prompt::info(this, QStringLiteral("保存完成！"));
    m_closeResult = ResultSaved;
    done(m_closeResult);
}

void TFMyDefSetup::reject()
{
    // Esc and the title bar's close button also end up here through QDialog. Its own reject would
    // return 0, while callers of this dialog get ResultCancelled, which is 2.
    done(m_closeResult);
}

/*
 * Lets the user edit the birthday fields of many customers in one grid and save them together. The
 * rows, the bulk changes and the save belong to BatchBirthdays; the dialog shows its model, passes
 * the buttons on to it and turns its notices into prompts. loadCustomers fills the model before
 * exec(), and m_result remembers whether a save succeeded until the window closes.
 */
#include "TFBatchBirth.h"

#include "common/Clock.h"
#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "customers/BatchBirthdays.h"
#include "customers/CustomerFilter.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// The pick lists of the grid's reminder, advance and lunar columns; typing stays possible, as the
// lunar rules check what was typed.
class PickListDelegate : public QStyledItemDelegate
{
public:
    PickListDelegate(QStringList items, QObject *parent)
        : QStyledItemDelegate(parent), m_items(std::move(items))
    {
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *box = new QComboBox(parent);
        box->setEditable(true);
        box->addItems(m_items);
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // On an editable box this sets the text itself, so a stored value that is not in the list
        // is still shown.
        static_cast<QComboBox *>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // Text that was not changed is not written, so opening and leaving a cell does not count
        // as an edit.
        const QString text = static_cast<QComboBox *>(editor)->currentText();
        if (text != index.data(Qt::EditRole).toString())
            model->setData(index, text);
    }

private:
    QStringList m_items;
};

// Counts up or down, both ends included: numbers(0, 3) gives 0, 1, 2, 3, and numbers(1903, 1901)
// gives 1903, 1902, 1901. Equal ends give one entry.
QStringList numbers(int first, int last)
{
    QStringList out;
    for (int n = first; first <= last ? n <= last : n >= last; first <= last ? ++n : --n)
        out << QString::number(n);
    return out;
}

} // namespace

TFBatchBirth::TFBatchBirth(QWidget *parent)
    : QDialog(parent), m_batch(new BatchBirthdays(Database::connection(), this))
{
    setObjectName(QStringLiteral("TFBatchBirth"));
    setWindowTitle(QStringLiteral("批量修改生日"));
    resize(1000, 560);

    DBGE_List = new GridView(this);
    DBGE_List->setObjectName(QStringLiteral("DBGE_List"));
    DBGE_List->setRecordModel(m_batch->model());
    DBGE_List->setReadOnly(false);
    DBGE_List->setAlternatingRowColors(true);
    QPalette palette = DBGE_List->palette();
    palette.setColor(QPalette::AlternateBase, QColor(0xa6, 0xca, 0xf0)); // sky blue
    DBGE_List->setPalette(palette);
    RecordTableModel *model = m_batch->model();
    // The view does not take ownership of a column delegate, so the grid is made its parent.
    // Columns are found by field name once, here, so a later change of the column order in the
    // model would leave the lists on the wrong columns.
    const auto pickList = [&](const QString &field, const QStringList &items) {
        DBGE_List->setItemDelegateForColumn(model->columnOfField(field), new PickListDelegate(items, DBGE_List));
    };
    pickList(QStringLiteral("userDefField5"), BatchBirthdays::reminderKinds());
    pickList(QStringLiteral("userDefField4"), numbers(0, 18));
    pickList(QStringLiteral("CnBirthYear"), numbers(Clock::today().year(), 1901));
    pickList(QStringLiteral("CnBirthMonth"), numbers(0, 12));
    pickList(QStringLiteral("CnBirthDay"), numbers(1, 30));

    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    btnAllGl = FormKit::button(this, "btnAllGl", QStringLiteral("全部设为公历提醒"));
    btnAllCnNl = FormKit::button(this, "btnAllCnNl", QStringLiteral("全部设为农历提醒"));
    btnPreday = FormKit::button(this, "btnPreday", QStringLiteral("设置提前提醒天数..."));
    btnSave = FormKit::button(this, "btnSave", QStringLiteral("保存(&S)"));
    btnClose = FormKit::button(this, "btnClose", QStringLiteral("关闭(&C)"));

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lblCount);
    bottom->addStretch();
    for (QPushButton *b : {btnAllGl, btnAllCnNl, btnPreday, btnSave, btnClose})
        bottom->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGE_List);
    layout->addLayout(bottom);

    connect(m_batch, &BatchBirthdays::notice, this, [this](BatchBirthdays::NoticeKind kind, const QString &text) {
        if (kind == BatchBirthdays::NoticeKind::Warning)
            Prompt::warn(this, text);
        else
            Prompt::info(this, text);
    });
    connect(btnAllGl, &QPushButton::clicked, this, [this] { m_batch->setAllKinds(QStringLiteral("公历提醒")); });
    connect(btnAllCnNl, &QPushButton::clicked, this, [this] { m_batch->setAllKinds(QStringLiteral("农历提醒")); });
    connect(btnPreday, &QPushButton::clicked, this, &TFBatchBirth::btnPredayClick);
    connect(btnSave, &QPushButton::clicked, this, &TFBatchBirth::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    showCount();
}

TFBatchBirth::~TFBatchBirth() = default;

bool TFBatchBirth::loadCustomers(const CustomerFilter &filter)
{
    // The count is refreshed before the result is looked at, so it matches the model after a
    // failed load as well.
    const SqlResult loaded = m_batch->loadCustomers(filter);
    showCount();
    if (!loaded) {
        Prompt::error(this, loaded.error);
        return false;
    }
    if (m_batch->model()->rowCount() > 0)
        DBGE_List->selectRecordRow(0);
    return true;
}

// The argument is ignored, so Esc, the close button and the window frame all end with the
// remembered result. Compare it with ResultSaved: ResultCancelled is 2, not QDialog::Rejected, and
// would pass a plain truth test.
void TFBatchBirth::done(int)
{
    QDialog::done(m_result);
}

void TFBatchBirth::btnPredayClick()
{
    // A cancelled prompt gives no value and leaves the rows as they are, which differs from
    // confirming an empty text.
    const std::optional<QString> answer =
        Prompt::askText(this, QStringLiteral("请输入提前提醒的天数(0-18)"), {}, QStringLiteral("批量赋值"));
    if (answer)
        m_batch->setAllAdvance(*answer);
}

void TFBatchBirth::btnSaveClick()
{
    // A failed save returns early: the window stays open, m_result is unchanged and the button can
    // be pressed again. After a success nothing here enables the button again.
    const SqlResult saved = m_batch->save();
    if (!saved) {
        Prompt::error(this, QStringLiteral("保存出错。\n") + saved.error);
        return;
    }
    Prompt::info(this, QStringLiteral("保存完成！"));
    btnSave->setEnabled(false);
    m_result = ResultSaved;
}

void TFBatchBirth::showCount()
{
    lblCount->setText(QStringLiteral("记录数：") + QString::number(m_batch->model()->rowCount()));
}

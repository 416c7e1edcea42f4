/*
 * Lets the user tick phones in a two-column table and hands the list back with the ticks. Table
 * row and list index stay the same number throughout, which is how phones() matches each tick to
 * its phone. OK closes the dialog only when at least one phone is ticked, and choose() wraps the
 * whole exchange for callers.
 */
#include "TFSelectMobile.h"

#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPalette>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TFSelectMobile::TFSelectMobile(const QList<PhoneChoice> &phones, QWidget *parent)
    : QDialog(parent)
    , m_phones(phones)
{
    setObjectName(QStringLiteral("TFSelectMobile"));
    setWindowTitle(QStringLiteral("请选择发送短信的手机"));
    DBGridEh1 = new QTableWidget(int(phones.size()), 2, this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setHorizontalHeaderLabels({QStringLiteral("手机名称"), QStringLiteral("选中")});
    DBGridEh1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    DBGridEh1->verticalHeader()->hide();
    for (int row = 0; row < phones.size(); ++row) {
        auto *name = new QTableWidgetItem(phones.at(row).name);
        // Enabled alone makes the name neither editable nor selectable; only the tick beside it
        // reacts.
        name->setFlags(Qt::ItemIsEnabled);
        name->setBackground(palette().color(QPalette::Button));
        DBGridEh1->setItem(row, 0, name);
        auto *tick = new QTableWidgetItem;
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        tick->setCheckState(phones.at(row).selected ? Qt::Checked : Qt::Unchecked);
        DBGridEh1->setItem(row, 1, tick);
    }
    btnOK = FormKit::button(this, "btnOK", QStringLiteral("确定(&O)"));
    btnOK->setDefault(true);
    btnCancel = FormKit::button(this, "btnCancel", QStringLiteral("取消(&C)"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGridEh1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &TFSelectMobile::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Works on a copy, so m_phones keeps the ticks the dialog opened with. Sorting the table would
// break the match by row.
QList<PhoneChoice> TFSelectMobile::phones() const
{
    QList<PhoneChoice> out = m_phones;
    for (int row = 0; row < out.size(); ++row)
        out[row].selected = DBGridEh1->item(row, 1)->checkState() == Qt::Checked;
    return out;
}

// The first ticked phone is enough to accept; with none, or an empty list, the dialog stays open.
void TFSelectMobile::btnOKClick()
{
    for (const PhoneChoice &phone : phones()) {
        if (phone.selected) {
            accept();
            return;
        }
    }
    Prompt::warn(this, QStringLiteral("请选择手机。"));
}

bool TFSelectMobile::choose(QWidget *parent, QList<PhoneChoice> &phones)
{
    TFSelectMobile dialog(phones, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Written only after OK, so a cancel leaves the caller's list untouched.
    phones = dialog.phones();
    return true;
}

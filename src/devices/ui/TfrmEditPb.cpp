/*
 * Builds a small dialog that edits the name and number of one phone-book position and writes them
 * to the phone through the device hub. The caller fills the fields with setEntry before showing
 * it. A save checks both texts, sends them to the hub, and only then passes them to the owning
 * list and remembers the success, which decides the result code on closing.
 */
#include "TfrmEditPb.h"

#include "TFManPB.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"
#include "devices/DeviceHub.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmEditPb::TfrmEditPb(DeviceHub *hub, TFManPB *owner)
    : QDialog(owner), m_hub(hub), m_owner(owner)
{
    setObjectName(QStringLiteral("TfrmEditPb"));
    setWindowTitle(QStringLiteral("编辑电话本"));
    E_position = FormKit::edit(this, "E_position");
    E_position->setReadOnly(true);
    E_name = FormKit::edit(this, "E_name");
    E_number = FormKit::edit(this, "E_number");
    CB_store = FormKit::comboBox(this, "CB_store");
    CB_store->addItem(QStringLiteral("SIM卡电话本"));
    CB_store->setEnabled(false);
    BB_save = FormKit::button(this, "BB_save", QStringLiteral("确定(&S)"));
    BB_cancel = FormKit::button(this, "BB_cancel", QStringLiteral("关闭(&C)"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("编号"), E_position);
    form->addRow(QStringLiteral("姓名"), E_name);
    form->addRow(QStringLiteral("号码"), E_number);
    form->addRow(QStringLiteral("存储"), CB_store);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BB_save);
    buttons->addWidget(BB_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(BB_save, &QPushButton::clicked, this, &TfrmEditPb::BB_saveClick);
    connect(BB_cancel, &QPushButton::clicked, this, &TfrmEditPb::reject);
    // A successful save disables the button, and the next edit enables it again. textEdited fires
    // for typing only, so the setText calls in setEntry do not count as an edit.
    const auto enableSave = [this] { BB_save->setEnabled(true); };
    connect(E_name, &QLineEdit::textEdited, this, enableSave);
    connect(E_number, &QLineEdit::textEdited, this, enableSave);
    connect(CB_store, &QComboBox::currentIndexChanged, this, enableSave);
}

void TfrmEditPb::setEntry(int position, const QString &name, const QString &number)
{
    E_position->setText(QString::number(position));
    E_name->setText(name);
    E_number->setText(number);
}

void TfrmEditPb::BB_saveClick()
{
    const QString name = E_name->text();
    const QString number = E_number->text();
    if (name.isEmpty()) {
        Prompt::warn(this, QStringLiteral("无法保存电话本。\n\r\n\r必须填写姓名。"));
        E_name->setFocus();
        return;
    }
    if (number.isEmpty()) {
        Prompt::warn(this, QStringLiteral("无法保存电话本。\n\r\n\r必须填写号码。"));
        E_number->setFocus();
        return;
    }
    // The position is read back from the read-only field, so setEntry must have run first; an
    // empty field would convert to 0.
    const int position = E_position->text().toInt();
    // The hub writes the name as UCS2 hex when the phone took that character set.
    if (!m_hub || !m_hub->writeNum(position, name, number, QStringLiteral("SIM"), QStringLiteral("edit"))) {
        Prompt::warn(this, QStringLiteral("保存电话本错误。\n\r\n\r请检查电话号码是否是数字，姓名长度是否太长。"));
        return;
    }
    // The owner's list changes only after the phone took the entry. A failed write has returned
    // above with the button still enabled, so the user can correct the texts and try again.
    if (m_owner)
        m_owner->setChangeData(position, name, number);
    Prompt::info(this, QStringLiteral("保存到SIM卡完成。"));
    m_saved = true;
    BB_save->setEnabled(false);
}

// Esc and the window's close button arrive here as well as BB_cancel. One successful save is
// enough for Accepted, even when a later one failed.
void TfrmEditPb::reject()
{
    done(m_saved ? QDialog::Accepted : QDialog::Rejected);
}

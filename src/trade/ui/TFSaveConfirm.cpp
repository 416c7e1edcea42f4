/*
 * Asks whether new sales start unpaid or paid and stores the answer through RetailConfig. The
 * constructor checks the button that matches the stored setting, and btnOKClick writes the choice
 * back. The result is 1 after a successful write and 2 from the cancel button.
 */
#include "TFSaveConfirm.h"

#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"
#include "trade/RetailConfig.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFSaveConfirm::TFSaveConfirm(QWidget *owner)
    : QDialog(owner)
{
    setWindowTitle(QStringLiteral("收款设置"));
    // Both radio buttons have the dialog as parent, so Qt keeps them exclusive and OK needs to
    // read rbUnpaid alone.
    rbUnpaid = new QRadioButton(QStringLiteral("默认未收款"), this);
    rbUnpaid->setObjectName(QStringLiteral("rbUnpaid"));
    rbPaid = new QRadioButton(QStringLiteral("默认已收款"), this);
    rbPaid->setObjectName(QStringLiteral("rbPaid"));
    (RetailConfig::startsUnpaid() ? rbUnpaid : rbPaid)->setChecked(true);
    auto *ok = FormKit::button(this, "btnOK", QStringLiteral("确定(&O)"));
    auto *cancel = FormKit::button(this, "btnCancel", QStringLiteral("取消(&C)"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(rbUnpaid);
    layout->addWidget(rbPaid);
    layout->addLayout(FormKit::buttonRow({ok, cancel}));
    connect(ok, &QPushButton::clicked, this, &TFSaveConfirm::btnOKClick);
    connect(cancel, &QPushButton::clicked, this, [this] { done(2); });
}

void TFSaveConfirm::btnOKClick()
{
    QString error;
    // A failed write keeps the dialog open with the choice still set.
    if (!RetailConfig::setStartsUnpaid(rbUnpaid->isChecked(), &error)) {
        Prompt::error(this, error);
        return;
    }
    Prompt::info(this, QStringLiteral("设置完成！"), QStringLiteral("提示"));
    done(1);
}

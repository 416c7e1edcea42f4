/*
 * Lets the user choose between locking the screen after a number of idle minutes and not locking
 * it automatically. The constructor shows what LockSettings::load returns, and btnOKClick passes
 * the choice and the minutes to LockSettings::save. The dialog closes as accepted only when that
 * save succeeded.
 */
#include "TFLockMain.h"

#include "FormKit.h"
#include "Prompt.h"
#include "core/ScreenLock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

TFLockMain::TFLockMain(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFLockMain"));
    setWindowTitle(caption());
    setAttribute(Qt::WA_DeleteOnClose);

    rbLock = new QRadioButton(QStringLiteral("默认离开"), this);
    rbLock->setObjectName(QStringLiteral("rbLock"));
    SE_Lock = new QSpinBox(this);
    SE_Lock->setObjectName(QStringLiteral("SE_Lock"));
    // Set before the stored value is shown: QSpinBox pulls setValue into this range, so a stored
    // number above maxMinutes appears as maxMinutes.
    SE_Lock->setRange(LockSettings::minMinutes, LockSettings::maxMinutes);
    rbNotLock = new QRadioButton(QStringLiteral("关闭自动锁定界面功能"), this);
    rbNotLock->setObjectName(QStringLiteral("rbNotLock"));
    btnOK = FormKit::button(this, "btnOK", QStringLiteral("确定(&O)"));
    btnClose = FormKit::button(this, "btnClose", QStringLiteral("关闭(&C)"));

    auto *lockRow = new QHBoxLayout;
    lockRow->addWidget(rbLock);
    lockRow->addWidget(SE_Lock);
    lockRow->addWidget(new QLabel(QStringLiteral("分钟后自动锁定界面"), this));
    lockRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lockRow);
    layout->addWidget(rbNotLock);
    layout->addLayout(FormKit::buttonRow({btnOK, btnClose}));

    const LockSettings settings = LockSettings::load();
    // Both buttons are set from the same flag, so one of them is selected from the start; sharing
    // a parent keeps them exclusive afterwards.
    rbLock->setChecked(settings.isNeedLock);
    rbNotLock->setChecked(!settings.isNeedLock);
    SE_Lock->setValue(settings.autoMin);

    connect(btnOK, &QPushButton::clicked, this, &TFLockMain::btnOKClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TFLockMain::btnOKClick()
{
    // The minutes are handed over even when locking is switched off.
    if (!LockSettings::save(rbLock->isChecked(), SE_Lock->value())) {
        Prompt::warn(this, QStringLiteral("设置保存失败！"));
        return;
    }
    Prompt::info(this, QStringLiteral("设置完成！"), QStringLiteral("提示"));
    accept();
}

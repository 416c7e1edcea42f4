/*
 * Asks how a workbook export should run and holds the answer for the caller. The constructor
 * builds the choices, OK and Cancel only set the dialog result, and the accessors read the widgets
 * directly, so they stay valid after exec() for as long as the dialog object lives.
 */
#include "customers/ui/TFExpExcelType.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFExpExcelType::TFExpExcelType(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFExpExcelType"));
    setWindowTitle(QStringLiteral("导出Excel"));
    rbQuick = new QRadioButton(QStringLiteral("快速导出"), this);
    rbQuick->setObjectName(QStringLiteral("rbQuick"));
    // Radio buttons with the same parent exclude each other, so with one checked from the start,
    // isQuick() being false means slow.
    rbQuick->setChecked(true);
    rbSlow = new QRadioButton(QStringLiteral("慢速导出"), this);
    rbSlow->setObjectName(QStringLiteral("rbSlow"));
    chkMemo = new QCheckBox(QStringLiteral("将销售明细和交流记录导出到备注"), this);
    chkMemo->setObjectName(QStringLiteral("chkMemo"));
    chkMemo->setEnabled(false);
    auto *hint = new QLabel(QStringLiteral("小提示：\n"
                                           "1、少部分用户由于office系统问题导致快速导出失败，请选择慢速导出。\n"
                                           "2、将销售明细和交流记录导出到备注功能，只适应于慢速导出。"),
                            this);
    hint->setWordWrap(true);
    auto *ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    ok->setObjectName(QStringLiteral("BB_ok"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("BB_cancel"));
    // Without auto-default, Cancel does not take over the Enter key when focused; Enter stays with
    // OK.
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("请选择导出方式："), this));
    layout->addWidget(rbQuick);
    layout->addWidget(rbSlow);
    layout->addWidget(chkMemo);
    layout->addWidget(hint);
    layout->addLayout(buttons);
}

bool TFExpExcelType::isQuick() const
{
    return rbQuick->isChecked();
}

// The radio buttons do not drive this box; its state is the caller's to set.
void TFExpExcelType::setMemoEnabled(bool enabled)
{
    chkMemo->setEnabled(enabled);
}

bool TFExpExcelType::memoChecked() const
{
    // A disabled box keeps its tick, so isChecked() alone could still report true after
    // setMemoEnabled(false).
    return chkMemo->isEnabled() && chkMemo->isChecked();
}

/*
 * Asks for one phone name from a list and returns it as text. OK is refused while nothing is
 * chosen, so choose() can use an empty string for a cancelled dialog.
 */
#include "TFSelectOneMobile.h"

#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFSelectOneMobile::TFSelectOneMobile(const QStringList &names, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFSelectOneMobile"));
    setWindowTitle(QStringLiteral("请选择手机"));
    auto *label = new QLabel(QStringLiteral("手机列表"), this);
    cbbWifiList = FormKit::comboBox(this, "cbbWifiList");
    // Only listed names can be returned, since the user cannot type one.
    cbbWifiList->setEditable(false);
    cbbWifiList->addItems(names);
    // Nothing is chosen beforehand, even with a single phone, so that the user has to pick the
    // target.
    cbbWifiList->setCurrentIndex(-1);
    btnOK = FormKit::button(this, "btnOK", QStringLiteral("确定(&O)"));
    btnOK->setDefault(true);
    btnClose = FormKit::button(this, "btnClose", QStringLiteral("关闭(&C)"));

    auto *layout = new QVBoxLayout(this);
    auto *list = new QHBoxLayout;
    list->addWidget(label);
    list->addWidget(cbbWifiList, 1);
    layout->addLayout(list);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &TFSelectOneMobile::btnOKClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFSelectOneMobile::chosen() const
{
    return cbbWifiList->currentText();
}

void TFSelectOneMobile::btnOKClick()
{
    if (chosen().isEmpty()) {
        Prompt::info(this, QStringLiteral("请选择手机。"));
        // The dialog stays open with the list focused, ready for the choice.
        cbbWifiList->setFocus();
        return;
    }
    accept();
}

QString TFSelectOneMobile::choose(QWidget *parent, const QStringList &names)
{
    TFSelectOneMobile dialog(names, parent);
    // The text is read while the dialog still exists, after exec() has ended.
    return dialog.exec() == QDialog::Accepted ? dialog.chosen() : QString();
}

#include "customers/ui/TFInputCardSN.h"

#include "core/ui/FormKit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFInputCardSN::TFInputCardSN(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFInputCardSN"));
    setWindowTitle(QStringLiteral("输入会员卡号"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("请输入会员编号"), this));
    edtCardSN = FormKit::edit(this, "edtCardSN");
    layout->addWidget(edtCardSN);
    btnOK = FormKit::button(this, "btnOK", QStringLiteral("确定"));
    btnOK->setDefault(true);
    layout->addLayout(FormKit::buttonRow({btnOK}));
    auto *hint = new QLabel(QStringLiteral("小提示：\n"
                                           "1. 按F6键即可打开本窗口，会员编号可以手工输入，也可以刷卡输入。\n"
                                           "2. 主界面获得焦点时，不用按F6，直接刷卡即可打开该会员的资料。"),
                            this);
    hint->setObjectName(QStringLiteral("lblHint"));
    layout->addWidget(hint);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        m_cardNo = edtCardSN->text();
        done(1);
    });
}

#include "TFStatWin.h"

#include "CommandOpeners.h"
#include "FormKit.h"

#include <QHBoxLayout>
#include <QPushButton>

TFStatWin::TFStatWin(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFStatWin"));
    setWindowTitle(QStringLiteral("销售统计"));
    auto *layout = new QHBoxLayout(this);
    auto add = [&](const char *name, const QString &caption) {
        QPushButton *button = FormKit::button(this, name, caption);
        button->setFlat(true);
        button->setMinimumSize(96, 56);
        layout->addWidget(button);
        return button;
    };
    SpeedButton1 = add("SpeedButton1", QStringLiteral("商品销售统计"));
    SpeedButton2 = add("SpeedButton2", QStringLiteral("客户销售统计"));
    SpeedButton3 = add("SpeedButton3", QStringLiteral("月份销售统计"));
    SpeedButton5 = add("SpeedButton5", QStringLiteral("会员卡统计"));
    SpeedButton6 = add("SpeedButton6", QStringLiteral("省份销售统计"));
    SpeedButton4 = add("SpeedButton4", QStringLiteral("关闭"));
    // The statistics windows are trade windows: their subsystem registers what opens them.
    const std::pair<QPushButton *, QString> opened[] = {{SpeedButton1, goodsSalesCommand()},
                                                        {SpeedButton2, customerSalesCommand()},
                                                        {SpeedButton3, monthlySalesCommand()},
                                                        {SpeedButton5, cardCommand()},
                                                        {SpeedButton6, areaSalesCommand()}};
    for (const auto &[button, command] : opened) {
        button->setEnabled(CommandOpeners::has(command));
        connect(button, &QPushButton::clicked, this, [this, command = command] {
            if (const CommandOpeners::Opener open = CommandOpeners::get(command))
                open(this);
        });
    }
    connect(SpeedButton4, &QPushButton::clicked, this, &QDialog::reject);
}

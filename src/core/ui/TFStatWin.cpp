/*
 * Lays out a row of flat buttons for the sales statistics and closes itself with the last one. The
 * card statistics window is reached through an opener registered in CoreOpeners, so this dialog
 * does not depend on that window's class.
 */
#include "TFStatWin.h"

#include "CoreOpeners.h"
#include "FormKit.h"

#include <QHBoxLayout>
#include <QPushButton>

TFStatWin::TFStatWin(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFStatWin"));
    setWindowTitle(QStringLiteral("销售统计"));
    auto *layout = new QHBoxLayout(this);
    // Each call appends to the row, so the order of the calls is the order on screen, not the
    // numbers in the names.
    auto add = [&](const char *name, const QString &caption) {
        QPushButton *button = FormKit::button(this, name, caption);
        button->setFlat(true);
        button->setMinimumSize(96, 56);
        layout->addWidget(button);
        return button;
    };
    // The statistics windows come with the trade windows; until then their buttons stay off.
    SpeedButton1 = add("SpeedButton1", QStringLiteral("商品销售统计"));
    SpeedButton2 = add("SpeedButton2", QStringLiteral("客户销售统计"));
    SpeedButton3 = add("SpeedButton3", QStringLiteral("月份销售统计"));
    SpeedButton5 = add("SpeedButton5", QStringLiteral("会员卡统计"));
    SpeedButton6 = add("SpeedButton6", QStringLiteral("省份销售统计"));
    SpeedButton4 = add("SpeedButton4", QStringLiteral("关闭"));
    for (QPushButton *button : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton6})
        button->setEnabled(false);
    // Decided once, while the dialog is built: an opener registered later shows only in a newly
    // created window.
    SpeedButton5->setEnabled(bool(CoreOpeners::instance().cardStatistics));
    connect(SpeedButton5, &QPushButton::clicked, this, [this] {
        // Looked up again at the click, because calling an empty std::function would throw.
        if (const auto &open = CoreOpeners::instance().cardStatistics)
            open(this);
    });
    connect(SpeedButton4, &QPushButton::clicked, this, &QDialog::reject);
}

/*
 * Fills a combo box with the names from BillStyles, starts on the remembered position, and looks
 * up the selected style's template by name when it is asked for.
 */
#include "BillStyleBox.h"

#include "SaleBillPrinter.h"
#include "core/ui/FormKit.h"
#include "trade/BillStyles.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

BillStyleBox::BillStyleBox(QWidget *parent)
    : QWidget(parent)
{
    cbbRPStyle = FormKit::comboBox(this, "cbbRPStyle");
    btnReportSetup = FormKit::button(this, "btnReportSetup", QStringLiteral("打印设置"));
    btnReportSetup->setAutoDefault(false);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("报表样式"), this));
    layout->addWidget(cbbRPStyle, 1);
    layout->addWidget(btnReportSetup);
    loadPrintStyles();
    selectStyle(BillStyles::lastChoice());
    // activated fires only when the user picks, so positions set by code do not replace the
    // remembered one.
    connect(cbbRPStyle, &QComboBox::activated, this, [](int index) { BillStyles::rememberChoice(index); });
    connect(btnReportSetup, &QPushButton::clicked, this,
            [this] { SaleBillPrinter::editTemplate(window(), selectedTemplate()); });
}

void BillStyleBox::loadPrintStyles()
{
    // clear() loses the position, so it is taken first; if the new list is too short for it, the
    // first style stays selected.
    const int index = cbbRPStyle->currentIndex();
    cbbRPStyle->clear();
    cbbRPStyle->addItems(BillStyles::load().names());
    selectStyle(index);
}

QString BillStyleBox::selectedTemplate() const
{
    return BillStyles::load().templateOf(cbbRPStyle->currentText());
}

void BillStyleBox::selectStyle(int index)
{
    if (index >= 0 && index < cbbRPStyle->count())
        cbbRPStyle->setCurrentIndex(index);
}

int BillStyleBox::selectedIndex() const
{
    return cbbRPStyle->currentIndex();
}

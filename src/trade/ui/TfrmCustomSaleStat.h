#pragma once

#include "HoverSheet.h"
#include "trade/SalesStatistics.h"

// One customer's goods totals under the customer and the period: the hover panel of the customer
// sales statistic.
class TfrmCustomSaleStat : public HoverSheet
{
    Q_OBJECT
public:
    explicit TfrmCustomSaleStat(QWidget *parent = nullptr);

    // Reads the goods totals; the number of rows (0 when the read failed).
    int showLines(const SalesStatistics::Statement &goods);
};

#pragma once

#include "HoverSheet.h"
#include "trade/SalesStatistics.h"
#include "trade/UnsummableAmount.h"

// One customer's goods totals under the customer and the period: the hover panel of the customer
// sales statistic.
class TfrmCustomSaleStat : public HoverSheet
{
    Q_OBJECT
public:
    explicit TfrmCustomSaleStat(QWidget *parent = nullptr);

    // Reads the goods totals of the customer and dates of scope; the number of rows. A failed
    // read shows why in place of the figures and counts 0 rows.
    int showLines(const SalesStatistics::Statement &goods, const UnsummableAmount::Scope &scope);
};

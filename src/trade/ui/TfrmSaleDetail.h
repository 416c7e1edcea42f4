#pragma once

#include "HoverSheet.h"

// The lines of one sale under its customer and date: the sales list's hover preview.
class TfrmSaleDetail : public HoverSheet
{
    Q_OBJECT
public:
    explicit TfrmSaleDetail(QWidget *parent = nullptr);

    // Loads the lines of that sale; the number of lines (0 when the read failed).
    int showSale(const QString &saleNo);
};

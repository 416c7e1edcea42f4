#pragma once

#include <QString>

// retailconfig.ini beside the program: the defaults of retail and wholesale sales and the
// few switches the sale windows read. A missing file or key reads as the default below.
struct RetailConfig {
    struct SaleDefaults {
        QString send;          // 默认送货方式
        QString pay;           // 默认付款方式
        int defaultStyle = -1; // position in the list of named bill styles; -1 none
    };

    SaleDefaults retail;          // [RETAIL]
    SaleDefaults whole;           // [WHOLE]
    int amountDec = 2;            // [OTHER] AmountDec: decimals of quantities, 0, 2 or 3
    bool profitChk = false;       // [OTHER] ProfitChk: true, no warning for goods without a cost
    QString defaultCustom;        // [OTHER] DefaultCustom: CustomId of the Ctrl+F9 customer
    bool isUseSms = false;        // [SMS] IsUseSms
    int nameType = 0;             // [SMS] NameType: salutation type

    static QString fileName() { return QStringLiteral("retailconfig.ini"); }
    // In the program folder.
    static QString filePath();

    static RetailConfig load();
    static RetailConfig load(const QString &path);
    bool save(const QString &path, QString *error = nullptr) const;
};

#pragma once

#include <QString>
#include <QStringList>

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

    // DefaultPay.ini beside the program: present, new sales start unpaid.
    static bool startsUnpaid();
    // Creates the flag file ([A] B=0) or removes it.
    static bool setStartsUnpaid(bool unpaid, QString *error = nullptr);

    // The thank-you SMS template of smstemplate.txt, its lines joined; the default text without the file.
    static QString smsTemplate();
    static bool saveSmsTemplate(const QString &text, QString *error = nullptr);
    static QString defaultSmsTemplate();
    static QString originalSmsTemplate(); // "恢复原始模板"
    // The salutation types of NameType, in index order.
    static const QStringList &salutationTypes();

    static RetailConfig load();
    static RetailConfig load(const QString &path);
    bool save(const QString &path, QString *error = nullptr) const;
};

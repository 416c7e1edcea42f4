#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// Windows of later subsystems that the customer windows open: composing to a customer, a
// customer's mails and sales. The subsystem that owns each window sets its entry when it
// registers its commands; an entry not set does nothing (and its button stays off).
struct CustomerOpeners {
    struct SmsDraft {
        QString numbers; // "a;b"
        QString greeting; // opens the text when not empty
        QString title; // the composer's caption when not empty
        bool modal = true;
    };
    std::function<void(QWidget *owner, const SmsDraft &draft)> composeSms;
    // The group SMS composer over the rows already staged.
    std::function<void(QWidget *owner)> composeStagedSms;
    // False (after saying why) when no mail account is set up.
    std::function<bool(QWidget *owner)> checkMailAccount;
    // The group mail composer over the recipients already queued.
    std::function<void(QWidget *owner)> composeGroupMail;
    std::function<void(QWidget *owner, int customId, const QString &title)> sentMailsOf;
    // The sent-SMS log and the received messages of one mobile number, modal.
    std::function<void(QWidget *owner, const QString &mobile, const QString &title)> sentSmsOf;
    std::function<void(QWidget *owner, const QString &mobile, const QString &title)> receivedSmsOf;
    // The call log of one customer.
    std::function<void(QWidget *owner, int customId)> callsOf;

    struct SalesSummary {
        QString caption;
        QString hint;
    };
    // Nothing when the sales could not be read.
    std::function<std::optional<SalesSummary>(int customId)> salesSummary;
    // The sale editor for a new sale of the customer; 1 when a sale was saved.
    std::function<int(QWidget *owner, const QString &customId)> newSale;
    // The customer's sales list; true when a sale changed.
    std::function<bool(QWidget *owner, const QString &customId, const QString &name)> showSales;

    // The customer's older service sales, after the user chose them over the sales book; false
    // when the user did not.
    std::function<bool(QWidget *owner, int customId)> showOldSales;

    // The customer's waybill: into owner when owner is a waybill window (true), else in a new one.
    std::function<bool(QWidget *owner, const QString &customId)> printWaybill;

    // The salespeople list (saleName.ini); true after a save.
    std::function<bool(QWidget *owner)> editSalespeople;

    // The member's card windows, modal. The recharge gives 1 once the card was written; the
    // password window gives the new password's stored text, nothing when none was set.
    struct MemberCard {
        int customId = 0;
        int remainCount = 0;
        double remainMoney = 0;
        QString serial; // MyField12
        QString endDate;
        QString name;
        QString mobile;
        QString customNo;
    };
    std::function<int(QWidget *owner, const MemberCard &card)> rechargeCard;
    std::function<std::optional<QString>(QWidget *owner, const QString &serial)> setCardPassword;

    // The dialling window for one customer, modal.
    struct DialCustomer {
        QString name;
        QString position;
        QString company;
        QString sex;
        QString customId;
        QString contactTel;
        QString mobileNo;
        QString areaCode;
    };
    std::function<void(QWidget *owner, const DialCustomer &customer)> dialCustomer;

    static CustomerOpeners &instance();
};

#pragma once

#include <QDate>
#include <QString>
#include <QVariantList>

#include <optional>

// The contact records of every customer, each with its customer, searched by customer data,
// record text and a range of registration or next-contact dates. Every box's text goes in as
// a bound "contains" pattern, so quotes, "%" and "_" find themselves.
namespace HistorySearch {

enum class View { Records, Reminders };

struct Filters {
    QString notice;   // NextContent
    QString company;
    QString name;
    QString subject;
    QString province;
    QString address;
    QString city;
    QString whoDo;
    QString howDo;
    QString phone;    // mobile or telephone
    std::optional<QDate> from;
    std::optional<QDate> to;
};

struct Statement {
    QString sql;
    QVariantList args;
};

// The records of one view, newest registration (record view) or next contact (reminder view)
// first. THEDT and THETM are the next contact's date ("yyyy-m-d") and time ("h:mm:ss").
Statement build(const Filters &filters, View view);

// The records of one customer, or of all customers without one, newest first.
Statement ofCustomer(std::optional<int> customId);

// The customer list of the history browser, each with its category's name: every customer, or
// those filed directly in one category (not its sub-categories, not its belonging lists).
Statement customers(std::optional<int> classId);

} // namespace HistorySearch

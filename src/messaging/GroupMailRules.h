#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The group composer's rules: the salutations it fills in per customer and the checks a
// group mail passes before it is queued.
namespace GroupMailRules {

// The items of both salutation boxes, index = type.
QStringList salutationItems();

// type 1..7 as the boxes list them; any other type gives nothing. The surname is the name's
// first character.
QString makeSalutation(int type, const QString &name, const QString &position, const QString &sex);

struct Form {
    int recipients = 0;       // rows in the list
    int usableRecipients = 0; // rows whose address holds an "@"
    QString subject;
    int subjectSalutation = 0;
    bool subjectCompany = false;
    QString bodyHtml; // the body's inner HTML
    int bodySalutation = 0;
    bool bodyCompany = false;
};

struct Verdict {
    QString refusal;  // shown as a warning; nothing is queued
    QString question; // asked first; "No" keeps the window open
    // After "Yes" to the question no usable address may be left: refuse with this.
    QString refusalAfterYes;
};

// The checks in their order; an empty verdict lets the mail be queued.
Verdict check(const Form &form);

QString invalidAddressQuestion();

} // namespace GroupMailRules

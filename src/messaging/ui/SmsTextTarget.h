#pragma once

#include <QObject>
#include <QString>

// A window that opens the SMS template library as its owner and takes the template picked
// there. The library finds it by casting its owner; an owner that is no target gets the
// template editor on a double click.
class SmsTextTarget
{
public:
    virtual ~SmsTextTarget() = default;
    virtual void setSmsText(const QString &text) = 0;
};

#define SmsTextTarget_iid "tavoli.messaging.SmsTextTarget"
Q_DECLARE_INTERFACE(SmsTextTarget, SmsTextTarget_iid)

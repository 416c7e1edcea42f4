#pragma once

#include <QString>

// A window that opens the customer picker for its own ends: a double click on a customer serves
// it instead of opening the editor.
class CustomerPickTarget
{
public:
    enum class Wants {
        Mobile,          // the customer's mobile number, also an empty one; the picker closes
        CustomId,        // the customer's id as text; the picker closes
        GroupEmailQueue, // the selected customers are queued for group mail
        PrintCoverQueue, // the selected customers are queued for envelopes
    };
    virtual ~CustomerPickTarget() = default;
    virtual Wants pickWants() const = 0;
    // The picked value for Mobile and CustomId.
    virtual void takePickedCustomer(const QString &value) = 0;
};

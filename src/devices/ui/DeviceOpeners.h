#pragma once

#include "devices/OutboxRepository.h"

#include <functional>

class QWidget;

// Windows of later subsystems that the device windows open. The subsystem that owns each window
// sets its entry when it registers its commands; an entry not set does nothing (and its menu
// item stays off).
struct DeviceOpeners {
    // The text editor on one waiting outbox row, modal; true when the text was changed.
    std::function<bool(QWidget *owner, const OutboxRow &row)> editOutboxText;
    // The received messages, after a download brought some.
    std::function<void(QWidget *owner)> showReceivedSms;

    static DeviceOpeners &instance();
};

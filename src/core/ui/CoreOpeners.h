#pragma once

#include <QDate>
#include <QString>

#include <functional>

class QWidget;

// Windows of later subsystems that the main window and the backup open. The subsystem that owns
// each window sets its entry when it registers its commands; an entry not set does nothing.
struct CoreOpeners {
    // The envelope printing window, modal; its exec() result.
    std::function<int(QWidget *owner)> printCovers;
    // The sent-mail list of a period, modeless.
    std::function<void(QWidget *owner, const QDate &first, const QDate &last)> sentMailsBetween;
    // The backup mailed by hand: the composer for the user to send.
    std::function<void(QWidget *window, const QString &userName, const QString &sourceDatabase)> mailBackupByHand;
    // The scheduled backup's archive, queued and sent; false when it was not.
    std::function<bool(QWidget *window, const QString &archive)> mailBackupScheduled;

    // The member whose card number it is: editor, picker or a new customer, modal.
    std::function<void(QWidget *owner, const QString &cardNo)> lookupCardNo;

    static CoreOpeners &instance();
};

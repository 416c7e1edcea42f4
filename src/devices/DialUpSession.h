#pragma once

#include "common/DialSetupFile.h"

#include <QString>
#include <QStringList>

class DeviceHub;

// The dialling window's dialogues with the devices: a landline through the caller-ID line (the
// dedicated box or an FSK modem), a mobile through the phone port or a Wi-Fi phone. What
// happened comes back as the lines the window's memo shows.
class DialUpSession
{
public:
    explicit DialUpSession(DeviceHub &hub)
        : m_hub(hub)
    {
    }

    struct Landline {
        bool dialled = false;
        // The box dialled while the handset was up: recording starts at once.
        bool startRecording = false;
        // The box waits for the handset: the dial button is pressed again when it is lifted.
        bool waitsForHandset = false;
        QStringList lines;
    };
    Landline dialLandline(const QString &number, bool handsetLifted);

    struct Mobile {
        bool dialled = false;
        // The phone port took a dial command: the hang-up button may end it.
        bool canHangUp = false;
        // A Wi-Fi phone other than the remembered one dialled: remember it.
        QString newDefaultPhone;
        QStringList lines;
    };
    // phoneType as the data module keeps it; wifiPhone the chosen phone's name.
    Mobile dialMobile(const QString &number, const QString &phoneType, const DialSetup &setup,
                      const QString &wifiPhone);
    QStringList hangUp();

    static QString mobileDialCommand(const QString &number, const DialSetup &setup, QString *line);

private:
    DeviceHub &m_hub;
};

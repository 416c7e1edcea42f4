#pragma once

#include "Database.h"

#include <QReadWriteLock>
#include <QString>

// The single S_ComSetup row as the device code and the customer windows read it.
struct DeviceSettings {
    QString comPort;        // Comport
    int comRate = 0;        // ComRate
    bool autoAddCaller = false; // IsAutoRecieve
    bool beepError = false;     // IsBeepError
    QString telPort;        // TelPort
    QString telRate;        // TelRate
    bool showTelFrom = false;   // IsShowTel
    QString phoneType;      // userDefField2
    QString telDevice;      // PortType3
    QString cardPort;       // Comport2
    QString wifiCode;       // PortType4
    int faceNum = 0;        // faceNum
    QString dropFirstDigit; // userDefField3
    QString autoRecordWin;  // userDefField4
    QString recordFolder;   // userDefField5
};

struct DefaultSort {
    QString field1;
    int type1 = 0; // 0 ascending, 1 descending
    QString field2;
    int type2 = 0;
};

// Sender threads read the device settings while the settings window reloads them, so every
// read and the reload go through one lock and readers get copies.
class SettingsCache
{
public:
    // False when S_ComSetup has no row or cannot be read (error then says why); the cache then
    // keeps what it had.
    bool loadComSetup(QString *error = nullptr);
    DeviceSettings deviceSettings() const;
    void setFaceNum(int page);

    // defaultsort.ini in the program folder; a missing file gives empty fields, ascending.
    void loadDefaultSort();
    DefaultSort defaultSort() const;

    // Makes S_ComSetup.userDefField1 (days without contact) an integer, "60" by default. False
    // when the value cannot be read or written.
    static bool dealLastDate(QSqlDatabase db);
    static bool dealLastDate() { return dealLastDate(Database::connection()); }

    void clear();

private:
    mutable QReadWriteLock m_lock;
    DeviceSettings m_device;
    DefaultSort m_sort;
};

#pragma once

#include "core/FieldProblem.h"
#include "core/Sql.h"

#include <QString>
#include <QStringList>

#include <optional>

// The device settings row S_ComSetup as the settings window edits it, and its checks.
struct ComSetupForm {
    QString comPort;      // Comport: "COM"+n or "关闭"
    QString comRate;      // ComRate, as shown
    QString phoneType;    // userDefField2
    QString wifiCode;     // PortType4
    QString telPort;      // TelPort
    QString telRate;      // TelRate
    QString telDevice;    // PortType3
    bool showTel = false;     // IsShowTel
    bool autoRecieve = false; // IsAutoRecieve
    bool dropFirstDigit = false; // userDefField3 是/否
    bool autoRecordWin = false;  // userDefField4 是/否
    QString recordFolder; // userDefField5
    QString cardPort;     // Comport2
    int faceNum = 0;
    bool beepError = false;   // IsBeepError

    bool operator==(const ComSetupForm &) const = default;
};

// A refusal of the settings window: the text, the control to correct, and how it is shown.
struct ComSetupProblem {
    enum Style { Warning, Information, Plain };
    FieldProblem problem;
    Style style = Warning;
};

namespace ComSetup {

QStringList portChoices(); // "关闭", COM1 ... COM100
QStringList rates();       // 1200 ... 115200
QStringList phoneTypes();
QStringList telDevices();
// The speed a caller-ID device needs: 1200, 57600, or none.
QString rateForDevice(const QString &device);

// Phone, card and caller-ID ports must differ; "关闭" or empty takes part in no clash.
std::optional<ComSetupProblem> portsDistinct(const ComSetupForm &form);
std::optional<ComSetupProblem> checkSave(const ComSetupForm &form);

struct PortTest {
    std::optional<ComSetupProblem> problem;
    int port = 0;
    int rate = 0;
};
PortTest checkPhoneTest(const ComSetupForm &form);
PortTest checkCidTest(const ComSetupForm &form);

// The stored row; NotFound for a database without one (the window then starts from an empty form).
Fetched<ComSetupForm> load();
// Writes the row back, or adds it when there is none; an empty folder is kept as one blank.
SqlResult save(const ComSetupForm &form);

} // namespace ComSetup

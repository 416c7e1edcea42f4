#pragma once

#include <QString>

// The dialling settings in DialSetup.xml beside the program: read by the customer editor for its
// Wi-Fi dial, read and written by the dialling window.
struct DialSetup {
    QString localAreaCode;   // 本地区号
    QString defaultMobile;   // 默认拨号手机
    QString landlineOutside; // 座机拨打外线先拨
    QString landlineLong;    // 座机拨打长途电话先拨
    QString mobileLong;      // 手机拨打长途电话先拨
    bool cdma = false;       // 是否CDMA手机
    bool fwt = false;        // 是否电信无线座机
    bool fwtGsm = false;     // 是否GSM无线座机

    bool operator==(const DialSetup &) const = default;
};

namespace DialSetupFile {

// A missing file, a root other than 拨号设置 or a first child other than MyNode gives empty
// texts and no ticks; a missing element gives an empty text; a box is ticked only by "是".
DialSetup read(const QString &path);
// Declared GB2312 and written in GBK, as older installations read it.
bool write(const QString &path, const DialSetup &setup, QString *error);

} // namespace DialSetupFile

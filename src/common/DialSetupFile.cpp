/*
 * Converts the dialling settings between a DialSetup and XML bytes, and moves those bytes from and
 * to disk. read passes the file's content to parse, write saves what format returns, and XmlText
 * handles the XML on both sides. parse and format share the same name constants, so each setting
 * is looked up under the name it was written with.
 */
#include "common/DialSetupFile.h"

#include "common/XmlText.h"

#include <QFile>
#include <QSaveFile>

namespace {

// These texts are the element names and tick values inside the file, so a changed spelling would
// make settings saved earlier read as empty or unticked.
const QString rootName = QStringLiteral("拨号设置");
const QString nodeName = QStringLiteral("MyNode");
const QString localAreaCodeName = QStringLiteral("本地区号");
const QString defaultMobileName = QStringLiteral("默认拨号手机");
const QString landlineOutsideName = QStringLiteral("座机拨打外线先拨");
const QString landlineLongName = QStringLiteral("座机拨打长途电话先拨");
const QString mobileLongName = QStringLiteral("手机拨打长途电话先拨");
const QString cdmaName = QStringLiteral("是否CDMA手机");
const QString fwtName = QStringLiteral("是否电信无线座机");
const QString fwtGsmName = QStringLiteral("是否GSM无线座机");
const QString yes = QStringLiteral("是");
const QString no = QStringLiteral("否");

DialSetup parse(const QByteArray &bytes)
{
    const QHash<QString, QString> values = XmlText::readSettings(bytes, rootName, nodeName);
    DialSetup setup;
    setup.localAreaCode = values.value(localAreaCodeName);
    setup.defaultMobile = values.value(defaultMobileName);
    setup.landlineOutside = values.value(landlineOutsideName);
    setup.landlineLong = values.value(landlineLongName);
    setup.mobileLong = values.value(mobileLongName);
    setup.cdma = values.value(cdmaName) == yes;
    setup.fwt = values.value(fwtName) == yes;
    setup.fwtGsm = values.value(fwtGsmName) == yes;
    return setup;
}

QByteArray format(const DialSetup &setup)
{
    return XmlText::writeSettings(rootName, nodeName,
                                  {{localAreaCodeName, setup.localAreaCode},
                                   {defaultMobileName, setup.defaultMobile},
                                   {landlineOutsideName, setup.landlineOutside},
                                   {landlineLongName, setup.landlineLong},
                                   {mobileLongName, setup.mobileLong},
                                   {cdmaName, setup.cdma ? yes : no},
                                   {fwtName, setup.fwt ? yes : no},
                                   {fwtGsmName, setup.fwtGsm ? yes : no}});
}

} // namespace

namespace DialSetupFile {

// A file that cannot be opened gives the defaults and no error, so the caller cannot tell it from
// a file without settings.
DialSetup read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return DialSetup();
    return parse(file.readAll());
}

bool write(const QString &path, const DialSetup &setup, QString *error)
{
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failure leaves
    // the previous settings in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // The result needs no check here, because a failed write makes commit return false.
    file.write(format(setup));
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace DialSetupFile

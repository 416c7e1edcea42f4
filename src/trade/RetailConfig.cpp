#include "RetailConfig.h"

#include "common/AppPaths.h"
#include "common/IniFile.h"
#include "core/DataEvents.h"

namespace {

const QString retailSection = QStringLiteral("RETAIL");
const QString wholeSection = QStringLiteral("WHOLE");
const QString otherSection = QStringLiteral("OTHER");
const QString smsSection = QStringLiteral("SMS");

RetailConfig::SaleDefaults readDefaults(const IniFile &ini, const QString &section)
{
    RetailConfig::SaleDefaults out;
    out.send = ini.value(section, QStringLiteral("send"));
    out.pay = ini.value(section, QStringLiteral("pay"));
    out.defaultStyle = ini.intValue(section, QStringLiteral("DefaultStyle"), -1);
    return out;
}

void writeDefaults(IniFile &ini, const QString &section, const RetailConfig::SaleDefaults &defaults)
{
    ini.setValue(section, QStringLiteral("send"), defaults.send);
    ini.setValue(section, QStringLiteral("pay"), defaults.pay);
    ini.setInt(section, QStringLiteral("DefaultStyle"), defaults.defaultStyle);
}

} // namespace

QString RetailConfig::filePath()
{
    return AppPaths::file(fileName());
}

RetailConfig RetailConfig::load()
{
    return load(filePath());
}

RetailConfig RetailConfig::load(const QString &path)
{
    const IniFile ini = IniFile::load(path);
    RetailConfig out;
    out.retail = readDefaults(ini, retailSection);
    out.whole = readDefaults(ini, wholeSection);
    out.amountDec = ini.intValue(otherSection, QStringLiteral("AmountDec"), 2);
    out.profitChk = ini.boolValue(otherSection, QStringLiteral("ProfitChk"), false);
    out.defaultCustom = ini.value(otherSection, QStringLiteral("DefaultCustom"));
    out.isUseSms = ini.boolValue(smsSection, QStringLiteral("IsUseSms"), false);
    out.nameType = ini.intValue(smsSection, QStringLiteral("NameType"), 0);
    return out;
}

bool RetailConfig::save(const QString &path, QString *error) const
{
    IniFile ini = IniFile::load(path);
    writeDefaults(ini, retailSection, retail);
    writeDefaults(ini, wholeSection, whole);
    ini.setInt(otherSection, QStringLiteral("AmountDec"), amountDec);
    ini.setBool(otherSection, QStringLiteral("ProfitChk"), profitChk);
    ini.setValue(otherSection, QStringLiteral("DefaultCustom"), defaultCustom);
    ini.setBool(smsSection, QStringLiteral("IsUseSms"), isUseSms);
    ini.setInt(smsSection, QStringLiteral("NameType"), nameType);
    if (!ini.save(path, error))
        return false;
    emit DataEvents::instance()->settingsChanged();
    return true;
}

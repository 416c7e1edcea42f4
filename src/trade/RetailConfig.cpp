/*
 * Keeps the sale windows' settings in small files whose paths come from AppPaths::file: an ini
 * file, a flag file whose mere presence is the setting, and a text template. No copy is held
 * between calls, so load() hands out a plain value and a change to it counts only once save() has
 * written it. save() then emits settingsChanged; the flag and the template have their own setters,
 * which write at once and emit nothing.
 */
#include "RetailConfig.h"

#include "SaleDraft.h"

#include "common/AppPaths.h"
#include "common/IniFile.h"
#include "core/DataEvents.h"

#include <QFile>

namespace {

const QString retailSection = QStringLiteral("RETAIL");
const QString wholeSection = QStringLiteral("WHOLE");
const QString otherSection = QStringLiteral("OTHER");
const QString smsSection = QStringLiteral("SMS");

// -1 stands for a missing DefaultStyle because 0 is already the first position in the style list.
RetailConfig::SaleDefaults readDefaults(const IniFile &ini, const QString &section)
{
    RetailConfig::SaleDefaults out;
    out.send = ini.value(section, QStringLiteral("send"));
    out.pay = ini.value(section, QStringLiteral("pay"));
    out.defaultStyle = ini.intValue(section, QStringLiteral("DefaultStyle"), -1);
    return out;
}

// The keys must stay the same as in readDefaults(), or a saved value reads back as its default.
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

namespace {
QString payFlagPath()
{
    return AppPaths::file(QStringLiteral("DefaultPay.ini"));
}
} // namespace

bool RetailConfig::startsUnpaid()
{
    return QFile::exists(payFlagPath());
}

bool RetailConfig::setStartsUnpaid(bool unpaid, QString *error)
{
    const QString path = payFlagPath();
    // Already in the wanted state, as with unpaid false and no file: returning here keeps remove()
    // from failing on a file that is not there.
    if (unpaid == QFile::exists(path))
        return true;
    if (!unpaid) {
        QFile file(path);
        if (file.remove())
            return true;
        if (error)
            *error = file.errorString();
        return false;
    }
    IniFile flag;
    // startsUnpaid() tests only that the file exists, so the 0 does not mean off.
    flag.setInt(QStringLiteral("A"), QStringLiteral("B"), 0);
    return flag.save(path, error);
}

QString RetailConfig::smsTemplate()
{
    const QString path = AppPaths::file(SaleDraft::smsTemplateFileName());
    // Only a missing file brings the default text.
    return QFile::exists(path) ? SaleDraft::loadSmsTemplate(path) : defaultSmsTemplate();
}

bool RetailConfig::saveSmsTemplate(const QString &text, QString *error)
{
    QFile file(AppPaths::file(SaleDraft::smsTemplateFileName()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write((text + QStringLiteral("\r\n")).toUtf8()) < 0) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QString RetailConfig::defaultSmsTemplate()
{
    return QStringLiteral("[称呼]您好，本次消费[金额]，获得积分[积分]，您目前积分[目前积分]。感谢惠顾！");
}

// Differs from the default by [产品明细]; smsTemplate() does not fall back to this one.
QString RetailConfig::originalSmsTemplate()
{
    return QStringLiteral("[称呼]您好，本次消费[金额]，包括[产品明细]，获得积分[积分]，您目前积分[目前积分]。感谢惠顾！");
}

const QStringList &RetailConfig::salutationTypes()
{
    // NameType stores the index, 4 being 姓+职务, so a new type belongs at the end: reordering would
    // change what saved settings mean.
    static const QStringList types{QStringLiteral("仅姓名"),         QStringLiteral("姓名+职务"),
                                   QStringLiteral("姓名+小姐或先生"), QStringLiteral("姓名+女士或先生"),
                                   QStringLiteral("姓+职务"),         QStringLiteral("姓+小姐或先生"),
                                   QStringLiteral("姓+女士或先生"),   QStringLiteral("姓+姐或先生")};
    return types;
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
    // These fallbacks repeat the initializers in the struct and have to change together with them.
    out.amountDec = ini.intValue(otherSection, QStringLiteral("AmountDec"), 2);
    out.profitChk = ini.boolValue(otherSection, QStringLiteral("ProfitChk"), false);
    out.defaultCustom = ini.value(otherSection, QStringLiteral("DefaultCustom"));
    out.isUseSms = ini.boolValue(smsSection, QStringLiteral("IsUseSms"), false);
    out.nameType = ini.intValue(smsSection, QStringLiteral("NameType"), 0);
    return out;
}

bool RetailConfig::save(const QString &path, QString *error) const
{
    // Starts from the file as it stands, not from an empty one, so that entries this struct does
    // not hold go into the write too.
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
    // Only after a successful write, so a listener that calls load() reads the new values.
    emit DataEvents::instance()->settingsChanged();
    return true;
}

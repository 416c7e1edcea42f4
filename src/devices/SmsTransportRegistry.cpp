/*
 * Keeps one factory per phone type in a hash and gives the line a run logs for a type.
 * Registration, removal and lookup all form their key the same way, so an empty type and the
 * ordinary type share one entry. Registering a type again replaces its factory.
 */
#include "devices/SmsTransportRegistry.h"

#include <QList>

#include <utility>

QString SmsTransportRegistry::introLine(const QString &phoneType)
{
    static const QList<std::pair<QString, QString>> lines{
        {fixedWirelessType(), QStringLiteral("您选择的是使用电信无线固话发送短信......")},
        {QStringLiteral("Windows Mobile"), QStringLiteral("您选择的是Windows Mobile手机发送短信......")},
        {QStringLiteral("Android"), QStringLiteral("您选择的是安卓手机发送短信......")},
        {QStringLiteral("塞班3"), QStringLiteral("您选择的是塞班3手机发送短信......")},
        {QStringLiteral("安卓(Wifi)"), QStringLiteral("您选择的是安卓(Wifi)发送短信......")}};
    // Compares the type as given, without keyOf, so an empty type gets no line.
    for (const auto &[type, line] : lines) {
        if (type == phoneType)
            return line;
    }
    return {};
}

QString SmsTransportRegistry::keyOf(const QString &phoneType)
{
    return phoneType.isEmpty() ? ordinaryType() : phoneType;
}

void SmsTransportRegistry::registerTransport(const QString &phoneType, Factory factory)
{
    m_factories.insert(keyOf(phoneType), std::move(factory));
}

void SmsTransportRegistry::unregisterTransport(const QString &phoneType)
{
    m_factories.remove(keyOf(phoneType));
}

bool SmsTransportRegistry::has(const QString &phoneType) const
{
    return bool(find(phoneType));
}

SmsTransportRegistry::Factory SmsTransportRegistry::find(const QString &phoneType) const
{
    // A missing key yields an empty std::function, which has() reads as false.
    return m_factories.value(keyOf(phoneType));
}

#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

// The calls the fake adb of tests/peers logged (its $FAKE_ADB_LOG), each as its arguments.
inline QList<QStringList> adbCalls(const QString &logFile)
{
    QList<QStringList> out;
    QFile log(logFile);
    if (!log.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &line : log.readAll().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        QStringList call;
        for (const QJsonValue &value : QJsonDocument::fromJson(line).array())
            call << value.toString();
        out << call;
    }
    return out;
}

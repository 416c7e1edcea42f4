#pragma once

#include "SchemaFixture.h"
#include "SerialPeers.h"
#include "TestSupport.h"

#include "devices/ComPortMap.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

// A program folder with its database, and COM3 on a pty pair for a peer to play the phone.
inline bool openPhoneLine(std::unique_ptr<TempProgramFolder> &folder, std::unique_ptr<PtyPair> &com3)
{
    folder = std::make_unique<TempProgramFolder>();
    if (!startDataModule(*folder))
        return false;
    com3 = std::make_unique<PtyPair>(folder->path(), 3);
    if (!QTest::qWaitFor([&] { return com3->ready(); }, Patience::ms(10000)))
        return false;
    ComPortMap::setDevicePath(3, com3->path());
    return true;
}

// After whatever used the line has gone.
inline void closePhoneLine(std::unique_ptr<TempProgramFolder> &folder, std::unique_ptr<PtyPair> &com3)
{
    com3.reset();
    Database::closeAll();
    folder.reset();
}

// Texts of n characters: Chinese ones, and plain letters.
inline QString chineseText(int n)
{
    QString text;
    for (int i = 0; i < n; ++i)
        text += QChar(0x4E00 + i);
    return text;
}

inline QString plainText(int n)
{
    QString text;
    for (int i = 0; i < n; ++i)
        text += QChar(u'a' + i % 26);
    return text;
}

// What fake_modem.py wrote to its --submits file: one object per message that arrived.
inline QList<QJsonObject> modemSubmits(const QString &file)
{
    QList<QJsonObject> out;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            out << QJsonDocument::fromJson(line).object();
    }
    return out;
}

// gammu's reading of each PDU (tests/peers/gammu_pdu.py): number, text, reference, part, total.
inline QList<QJsonObject> gammuDecode(const QStringList &pdus)
{
    QJsonArray requests;
    for (const QString &pdu : pdus)
        requests.append(QJsonObject{{QStringLiteral("decode"), pdu}});
    QProcess gammu;
    gammu.start(systemPython(), {QStringLiteral(TAVOLI_PEERS_DIR "/gammu_pdu.py")});
    if (!gammu.waitForStarted())
        return {};
    gammu.write(QJsonDocument(requests).toJson(QJsonDocument::Compact));
    gammu.closeWriteChannel();
    gammu.waitForFinished(Patience::ms(30000));
    QList<QJsonObject> out;
    for (const QJsonValue &value : QJsonDocument::fromJson(gammu.readAllStandardOutput()).array())
        out << value.toObject();
    return out;
}

/*
 * Joins a scripted card reader and the program's CardReader through a pseudo-terminal pair mapped
 * to COM7. Rig and script share two files in the temporary folder: card.json holds the card,
 * card-events receives orders line by line. The script's log shows which orders it took and which
 * requests arrived. A test constructs the rig, calls open(), then lays cards.
 */
#pragma once

#include "SchemaFixture.h"
#include "SerialPeers.h"

#include "devices/CardReader.h"
#include "devices/ComPortMap.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QtTest>

#include <memory>

// The fake card reader on COM7 with its virtual card, and the program's reader opened on it.
class CardReaderRig
{
public:
    explicit CardReaderRig(const TempProgramFolder &folder)
        : m_folder(folder)
    {
        m_com7 = std::make_unique<PtyPair>(folder.path(), 7);
        QTRY_VERIFY_WITH_TIMEOUT(m_com7->ready(), Patience::ms(5000));
        ComPortMap::setDevicePath(7, m_com7->path());
        // The script is started with this file's name, so a card without blocks is written
        // beforehand.
        putCard(QStringLiteral("1A2B3C4D"), {});
        m_peer = std::make_unique<SerialPeer>(
            QStringLiteral("fake_card_reader.py"), m_com7->peerPath(),
            QStringList{QStringLiteral("--events"), file(QStringLiteral("card-events")), QStringLiteral("--card"),
                        file(QStringLiteral("card.json"))},
            file(QStringLiteral("card.log")));
        QTRY_VERIFY_WITH_TIMEOUT(m_peer->ready(), Patience::ms(5000));
        reader = std::make_unique<CardReader>();
    }
    ~CardReaderRig()
    {
        // The reader lets go of the port before the script and the terminal pair go. Left to
        // member order, reader would be destroyed last, being declared first.
        reader.reset();
        m_peer.reset();
        m_com7.reset();
    }

    bool open()
    {
        reader->openCardPort(QStringLiteral("COM7"));
        return reader->isCardReaderReady();
    }
    // An order to the reader, taken before this returns.
    void sendEvent(const QString &line)
    {
        const QString taken = QStringLiteral("event: ") + line;
        // Counting first lets the same order be sent again: with one "lay" logged, the wait is for
        // the second.
        const qsizetype before = m_peer->log().count(taken);
        QFile out(file(QStringLiteral("card-events")));
        QVERIFY(out.open(QIODevice::Append));
        out.write(line.toUtf8() + "\n");
        out.close();
        QTRY_COMPARE_WITH_TIMEOUT(m_peer->log().count(taken), before + 1, Patience::ms(5000));
    }
    void putCard(const QString &serial, const QMap<int, QString> &blocks)
    {
        QJsonObject stored;
        for (auto it = blocks.begin(); it != blocks.end(); ++it)
            stored.insert(QString::number(it.key()), it.value());
        QFile out(file(QStringLiteral("card.json")));
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QJsonDocument(QJsonObject{{QStringLiteral("serial"), serial}, {QStringLiteral("blocks"), stored}})
                      .toJson());
    }
    // A card with these blocks laid on the reader; the balance block also as its backup.
    void layCard(const QString &serial, const QString &dates, const QString &balance)
    {
        // Written before the order goes out, so the script finds the new card when it takes "lay".
        putCard(serial, {{45, dates}, {32, balance}, {36, balance}});
        sendEvent(QStringLiteral("lay"));
    }
    QString cardBlock(int block) const
    {
        // Reads the block from the shared file. A missing or empty block gives 32 zero digits, an
        // unreadable file an empty string.
        QFile in(file(QStringLiteral("card.json")));
        if (!in.open(QIODevice::ReadOnly))
            return {};
        const QString text = QJsonDocument::fromJson(in.readAll()).object().value(QStringLiteral("blocks")).toObject()
                                 .value(QString::number(block)).toString();
        return text.isEmpty() ? QString(32, QLatin1Char('0')) : text.toUpper();
    }
    // The requests the reader received, as hex.
    QStringList requests() const
    {
        QStringList out;
        for (const QString &line : m_peer->log()) {
            // Drops the script's notes on orders and on the card's presence; what remains are the
            // requests.
            if (!line.startsWith(QLatin1String("event: ")) && !line.startsWith(QLatin1String("present ")))
                out << line;
        }
        return out;
    }

    std::unique_ptr<CardReader> reader;

private:
    QString file(const QString &name) const { return m_folder.file(name); }

    // Held by reference, so the folder must outlive the rig.
    const TempProgramFolder &m_folder;
    std::unique_ptr<PtyPair> m_com7;
    std::unique_ptr<SerialPeer> m_peer;
};

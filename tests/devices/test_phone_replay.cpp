// The phone-reply readers over the inputs that once broke them (tests/devices/replay): each
// file goes through every reader, as the fuzz targets fed them, and what its name promises holds.

#include "devices/PhoneBook.h"
#include "devices/PhoneInbox.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

const QString replayDir = QStringLiteral(TAVOLI_TESTS_DIR "/devices/replay");

// Every reader of phone replies on one input.
void readEverything(const QByteArray &input)
{
    for (const bool ucs2 : {false, true}) {
        PhoneInbox::parseTextListing(input, ucs2);
        PhoneInbox::parseTextListing(input, ucs2, 1);
        PhoneInbox::parseTextRead(input, QStringLiteral("1"), ucs2);
        PhoneBook::parseEntry(input, ucs2, false);
        PhoneBook::parseEntry(input, ucs2, true);
        PhoneBook::writeCommand(1, QStringLiteral("138"), QString::fromLatin1(input), ucs2);
    }
    PhoneInbox::textListingFinal(input);
    PhoneInbox::textReadFinal(input);
    PhoneInbox::parsePduListing(input);
    PhoneInbox::storeUsedCount(input);
    PhoneBook::usedCount(input);
    PhoneBook::indexRange(input);
}

} // namespace

class TestPhoneReplay : public QObject
{
    Q_OBJECT
private slots:
    void replay_data();
    void replay();
};

void TestPhoneReplay::replay_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("input");
    const QStringList files = QDir(replayDir).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    QVERIFY(!files.isEmpty());
    for (const QString &file : files) {
        QFile f(replayDir + QLatin1Char('/') + file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QTest::newRow(qPrintable(file)) << file << f.readAll();
    }
}

void TestPhoneReplay::replay()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, input);
    readEverything(input);

    const QStringList parts = name.chopped(4).split(QLatin1Char('_'));
    if (parts.value(0) == QLatin1String("text")) {
        // A listing whose texts could fake, cut or drop a message is never filed as it reads.
        const PhoneInbox::TextListing listing = PhoneInbox::parseTextListing(input, false);
        QCOMPARE(listing.ambiguous, parts.value(1) == QLatin1String("ambiguous"));
        if (!listing.ambiguous) {
            QCOMPARE(listing.messages.size(), parts.value(2).toInt());
            for (const PhoneInbox::ListedMessage &message : listing.messages)
                QVERIFY(input.contains("\n" + message.text.toUtf8() + "\r\n"));
        }
    } else if (parts.value(0) == QLatin1String("pdu")) {
        const QList<PhoneInbox::ListedMessage> messages = PhoneInbox::parsePduListing(input);
        QCOMPARE(messages.size(), parts.value(1).toInt());
        for (const PhoneInbox::ListedMessage &message : messages)
            QVERIFY(message.concatenation);
    } else if (name == QLatin1String("pb_comma.txt")) {
        QCOMPARE(PhoneBook::parseEntry(input, false, false)->name, QStringLiteral("Wang, Fang"));
    } else if (name == QLatin1String("pb_00xx.txt")) {
        QCOMPARE(PhoneBook::parseEntry(input, false, false)->number, QStringLiteral("0056"));
    }
    // Whatever a text holds, what goes into AT+CMGR/AT+CMGD is a number.
    for (const QString &index : PhoneInbox::parseTextListing(input, false).indexes)
        QVERIFY2(PhoneInbox::isMessageIndex(index), qPrintable(index));
    for (const PhoneInbox::ListedMessage &message : PhoneInbox::parsePduListing(input))
        QVERIFY(PhoneInbox::isMessageIndex(message.index));
    // Whatever a name holds, a write command is one command.
    for (const bool ucs2 : {false, true}) {
        const auto command = PhoneBook::writeCommand(1, QStringLiteral("138"), QString::fromLatin1(input), ucs2);
        if (command)
            QCOMPARE(command->count('\r') + command->count('\n'), 1);
    }
}

QTEST_MAIN(TestPhoneReplay)
#include "test_phone_replay.moc"

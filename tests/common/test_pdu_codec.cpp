/*
 * Checks the coding of SMS messages to and from hex PDU text, with the helpers for alphabets,
 * splitting and modem replies. Encoding goes from a TSM_PARAM to a PDU and its octet length;
 * decoding takes a line and such a length and fills a TSM_PARAM. Most expectations are literal hex
 * strings, so encoder and decoder are held to fixed data and not merely to each other. The
 * splitting test feeds its parts back to the encoder, which ties the two sets of size limits
 * together. The last test throws damaged input at the decoders.
 */
#include "common/PduCodec.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

// Seven octets with the digits of each pair swapped: 21 is 12, 50 is 05, 30 is 03. The last pair,
// 23, does not appear in the decoded text.
const QString kStamp = QStringLiteral("21503041523223"); // 12-05-03 14:25:23
// 0D counts the 13 digits, not the octets. 91 marks an international number, and the F fills the
// last pair because 13 is odd.
const QString kOriginator = QStringLiteral("0D91683119325476F8"); // +8613912345678

QString repeated(const QString &piece, int times)
{
    return piece.repeated(times);
}

} // namespace

class TestPduCodec : public QObject
{
    Q_OBJECT
private slots:
    // Every expected PDU starts with 00, an empty service centre, which the length leaves out: the
    // first row has 20 octets and a length of 19. The octet before the user data counts septets
    // for 7-bit text and octets for UCS2.
    void submit_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("coding");
        QTest::addColumn<int>("reference");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("part");
        QTest::addColumn<QString>("pdu");
        QTest::addColumn<int>("length");
        QTest::newRow("7-bit mobile") << "13912345678" << "hello" << "00" << 0 << 1 << 1
                                      << "0011000B813119325476F80000A705E8329BFD06" << 19;
        // The plus is not sent as a digit; it turns the address type from 81 into 91, and the
        // digit count becomes 0D.
        QTest::newRow("ucs2 international") << "+8613912345678" << QStringLiteral("你好") << "08" << 0 << 1 << 1
                                            << "0011000D91683119325476F80008A7044F60597D" << 19;
        // The header flag 0x40 turns the first octet from 11 into 51. The header 05 00 03 68 02 01
        // holds reference 104 as 68, then total 2 and part 1. Its six octets and the four of text
        // make the 0A.
        QTest::newRow("ucs2 concatenated") << "13912345678" << QStringLiteral("你好") << "08" << 104 << 2 << 1
                                           << "0051000B813119325476F80008A70A0500036802014F60597D" << 24;
        // A leading 0 gives the address type A1, where the mobile number above has 81.
        QTest::newRow("national") << "01012345678" << "hi" << "00" << 0 << 1 << 1
                                  << "0011000BA11010325476F80000A702E834" << 16;
        // The leading 86 gives type 91 even without a plus, and the digits are neither cut nor
        // doubled.
        QTest::newRow("861 keeps its digits") << "8613912345678" << "hello" << "00" << 0 << 1 << 1
                                              << "0011000D91683119325476F80000A705E8329BFD06" << 20;
        // The header takes seven septets (six octets and one fill bit); the length counts them.
        QTest::newRow("7-bit concatenated") << "13912345678" << "hello" << "00" << 104 << 2 << 1
                                            << "0051000B813119325476F80000A70C050003680201D06536FB0D" << 25;
        // The text can't be written in 7 bits, so the coding octet becomes 08 although 00 was
        // asked for.
        QTest::newRow("7-bit asked, text needs ucs2") << "13912345678" << QStringLiteral("你好") << "00" << 0 << 1 << 1
                                                      << "0011000B813119325476F80008A7044F60597D" << 18;
        // The septets are 00, 01, 02 and 11, packed from the lowest bit up. Together they make
        // 0x2208080, which is written low octet first as 80 80 20 02.
        QTest::newRow("gsm specials") << "13912345678" << QStringLiteral("@£$_") << "00" << 0 << 1 << 1
                                      << "0011000B813119325476F80000A70480802002" << 18;
        // The euro sign is the escape 1B followed by 65. Packed, that is 0x329B, so the octets are
        // 9B 32 and the count is 02 for one character.
        QTest::newRow("extension counts two septets") << "13912345678" << QStringLiteral("€") << "00" << 0 << 1 << 1
                                                      << "0011000B813119325476F80000A7029B32" << 16;
    }
    void submit()
    {
        QFETCH(QString, number);
        QFETCH(QString, text);
        QFETCH(QString, coding);
        QFETCH(int, reference);
        QFETCH(int, total);
        QFETCH(int, part);
        TSM_PARAM param;
        param.Number = number;
        param.UserText = text;
        param.CodingScheme = coding;
        const auto result = EncodeSubmitPdu(param, reference, total, part);
        QVERIFY(result);
        // QTEST compares with the column of that name in the current row.
        QTEST(result->pdu, "pdu");
        QTEST(result->length, "length");
    }

    void submitRefused_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("coding");
        QTest::addColumn<int>("reference");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("part");
        QTest::newRow("letters in number") << "139-1234" << "hi" << "00" << 0 << 1 << 1;
        QTest::newRow("empty number") << "" << "hi" << "00" << 0 << 1 << 1;
        // Without the plus no digit is left, so this is refused like an empty number.
        QTest::newRow("plus alone") << "+" << "hi" << "00" << 0 << 1 << 1;
        QTest::newRow("161 septets") << "13912345678" << repeated("a", 161) << "00" << 0 << 1 << 1;
        // Each sign takes two septets, so 81 of them need 162 where 160 fit.
        QTest::newRow("81 euro signs") << "13912345678" << repeated(QStringLiteral("€"), 81) << "00" << 0 << 1 << 1;
        // The header costs seven septets: 154 + 7 is 161, one too many.
        QTest::newRow("154 septets with header") << "13912345678" << repeated("a", 154) << "00" << 104 << 2 << 1;
        // 71 units are 142 octets, and the user data holds 140.
        QTest::newRow("71 ucs2 units") << "13912345678" << repeated(QStringLiteral("中"), 71) << "08" << 0 << 1 << 1;
        // 68 units take 136 octets and the header six more, again 142.
        QTest::newRow("68 ucs2 units with header") << "13912345678" << repeated(QStringLiteral("中"), 68) << "08" << 104 << 2 << 1;
        // The reference has a single octet in the header, so 255 is the largest.
        QTest::newRow("reference over 255") << "13912345678" << "hi" << "08" << 300 << 2 << 1;
        QTest::newRow("part beyond total") << "13912345678" << "hi" << "08" << 104 << 2 << 3;
        // Parts count from 1 up to the total.
        QTest::newRow("part 0") << "13912345678" << "hi" << "08" << 104 << 2 << 0;
        // The coding must be two hex digits, as it fills a whole octet.
        QTest::newRow("coding not hex") << "13912345678" << "hi" << "0" << 0 << 1 << 1;
    }
    void submitRefused()
    {
        QFETCH(QString, number);
        QFETCH(QString, text);
        QFETCH(QString, coding);
        QFETCH(int, reference);
        QFETCH(int, total);
        QFETCH(int, part);
        TSM_PARAM param;
        param.Number = number;
        param.UserText = text;
        param.CodingScheme = coding;
        QVERIFY(!EncodeSubmitPdu(param, reference, total, part));
    }

    // Each row fills the 140 octets exactly: 160 septets, 153 septets plus 7 for the header, 70
    // units, or 67 units plus 6 octets of header. One character more is refused, as the rows of
    // submitRefused show.
    void submitFillsOnePduAtTheLimits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("reference");
        QTest::newRow("160 ascii") << repeated("a", 160) << 0;
        QTest::newRow("80 euro signs") << repeated(QStringLiteral("€"), 80) << 0;
        QTest::newRow("153 ascii with header") << repeated("a", 153) << 104;
        QTest::newRow("70 chinese") << repeated(QStringLiteral("中"), 70) << 0;
        QTest::newRow("67 chinese with header") << repeated(QStringLiteral("中"), 67) << 104;
    }
    void submitFillsOnePduAtTheLimits()
    {
        QFETCH(QString, text);
        QFETCH(int, reference);
        TSM_PARAM param;
        param.Number = QStringLiteral("13912345678");
        param.UserText = text;
        param.CodingScheme = HasWideChar(text) ? QStringLiteral("08") : QStringLiteral("00");
        // Total 2 and part 1 are passed for every row, so it is reference 0 that keeps the header
        // out. With a header, the rows of 160 and 70 characters would not fit.
        const auto result = EncodeSubmitPdu(param, reference, 2, 1);
        QVERIFY(result);
        QCOMPARE(result->length, 14 + 140); // header octets and full user data
    }

    void callerRecordIsNotChanged()
    {
        TSM_PARAM param;
        param.Number = QStringLiteral("+8613912345678");
        param.UserText = QStringLiteral("你好");
        QVERIFY(EncodeSubmitPdu(param, 0, 1, 1));
        QCOMPARE(param.Number, QStringLiteral("+8613912345678"));
        // The Chinese text is sent as UCS2, but that choice must not reach the caller's record,
        // which still holds its default coding.
        QCOMPARE(param.CodingScheme, QStringLiteral("00"));
    }

    void deliver_data()
    {
        QTest::addColumn<QString>("serviceCentre");
        QTest::addColumn<QString>("tpdu");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("text");
        QTest::newRow("example") << "" << "240D91683119325476F8000821503041523223044F60597D"
                                 << "+8613912345678" << QStringLiteral("你好");
        // 08 counts the eight octets of the service centre after it. They come before the message,
        // so the line is nine octets longer than the length given.
        QTest::newRow("service centre before the tpdu")
            << "0891683108100005F0" << "240D91683119325476F8000821503041523223044F60597D"
            << "+8613912345678" << QStringLiteral("你好");
        QTest::newRow("lower-case hex") << "" << "240d91683119325476f8000821503041523223044f60597d"
                                        << "+8613912345678" << QStringLiteral("你好");
        // With the row before it, which has 24, this shows that the flags 20 and 04 don't decide
        // whether a message is accepted.
        QTest::newRow("no more messages bit clear") << "" << "000D91683119325476F8000821503041523223044F60597D"
                                                    << "+8613912345678" << QStringLiteral("你好");
        // In 3C the two lowest bits are 0, which means a delivered message, and 0x40 is clear, so
        // no header is looked for.
        QTest::newRow("first octet 3C") << "" << "3C0D91683119325476F8000821503041523223044F60597D"
                                        << "+8613912345678" << QStringLiteral("你好");
        // Seven septets fill 49 of 56 bits. The count 07 stops the reader before the last seven
        // zero bits, which would read as an eighth character, @.
        QTest::newRow("seven septets") << "" << "040B813119325476F8000021503041523223" "07" "31D98C56B3DD00"
                                       << "13912345678" << "1234567";
        // The septet 00 is the character @ and must not end the text as a zero byte would.
        QTest::newRow("zero septet inside") << "" << "040B813119325476F8000021503041523223" "03" "618018"
                                            << "13912345678" << "a@b";
        // 44 has the flag 0x40 set. The count 0A covers six header octets and four of text, and
        // only the text is returned.
        QTest::newRow("ucs2 header skipped") << "" << "440D91683119325476F8000821503041523223" "0A" "0500036802014F60597D"
                                             << "+8613912345678" << QStringLiteral("你好");
        // 0C counts twelve septets: seven for the header with its fill bit and five for the word.
        QTest::newRow("7-bit header skipped") << "" << "440B813119325476F8000021503041523223" "0C" "050003680201D06536FB0D"
                                              << "13912345678" << "hello";
        QTest::newRow("extension pair") << "" << "040B813119325476F8000021503041523223" "02" "9B32"
                                        << "13912345678" << QStringLiteral("€");
        // Five digits take three octets, 01 80 F6, so the reader must round the octet count up and
        // drop the F.
        QTest::newRow("odd digit count") << "" << "0405A10180F6000021503041523223" "02" "E834"
                                         << "10086" << "hi";
        // Coding 10 adds a message class to 7-bit text; the alphabet has to be read from its own
        // bits and not by comparing with 00.
        QTest::newRow("flash message, class 0") << "" << "040B813119325476F8001021503041523223" "02" "E834"
                                                << "13912345678" << "hi";
        // Only zeros at the end are cut. The next row has one between two characters, and it
        // stays.
        QTest::newRow("ucs2 zero fill stops the text") << "" << "040B813119325476F8000821503041523223" "04" "4F600000"
                                                       << "13912345678" << QStringLiteral("你");
        QTest::newRow("ucs2 zero inside the text kept") << "" << "040B813119325476F8000821503041523223" "06" "4F600000597D"
                                                        << "13912345678" << (QStringLiteral("你") + QChar(0) + QStringLiteral("好"));
    }
    void deliver()
    {
        QFETCH(QString, serviceCentre);
        QFETCH(QString, tpdu);
        TSM_PARAM param;
        // The length counts the message alone, without the service centre. The carriage return a
        // modem line may still carry must not upset the hex reading.
        QVERIFY(DecodeDeliverPdu(param, serviceCentre + tpdu + "\r", int(tpdu.size() / 2)));
        QTEST(param.Number, "number");
        QTEST(param.UserText, "text");
        QCOMPARE(param.TimeStamp, QStringLiteral("12-05-03 14:25:23"));
    }

    void deliverRefused_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("length");
        // 23 octets: 9 of address, 2 of protocol and coding, 7 of stamp, 1 of count and 4 of text.
        // With the first octet that makes the 24 used below.
        const QString tail = kOriginator + "0008" + kStamp + "044F60597D";
        // The two lowest bits give the type. 01, 06 and 03 leave 1, 2 and 3 there, and only 0 is a
        // delivered message.
        QTest::newRow("sms-submit") << "01" + tail << 24;
        QTest::newRow("status report") << "06" + tail << 24;
        QTest::newRow("reserved type") << "03" + tail << 24;
        // The line holds 24 octets, so a length of 25 would read past its end.
        QTest::newRow("length beyond the line") << "24" + tail << 25;
        QTest::newRow("length 0") << "24" + tail << 0;
        QTest::newRow("negative length") << "24" + tail << -3;
        QTest::newRow("empty line") << QString() << 24;
        // Two digits are replaced by two letters, so the length still fits and only the hex check
        // can refuse the line.
        QTest::newRow("not hex") << "24" + tail.left(44) + "ZZ" << 24;
        // The count 0A promises ten octets of text, and four are there.
        QTest::newRow("ucs2 data cut short") << "24" + kOriginator + "0008" + kStamp + "0A4F60597D" << 24;
        // Ten septets need 70 bits, which is nine octets, and two are there.
        QTest::newRow("7-bit data cut short") << "24" + kOriginator + "0000" + kStamp + "0AE834" << 22;
        QTest::newRow("over 140 octets") << "24" + kOriginator + "0008" + kStamp + "8E" + QString("00").repeated(142) << 163;
        // The header's first octet, 05, makes it six octets long, more than the four the count
        // allows.
        QTest::newRow("header longer than data") << "64" + kOriginator + "0008" + kStamp + "04" "0500036802" << 25;
        // Here the count is in septets: the header needs seven and the count gives three.
        QTest::newRow("7-bit header longer than data") << "64" + kOriginator + "0000" + kStamp + "03" "0500036802" << 25;
        // 13 digits need seven octets, and the line ends after two of them.
        QTest::newRow("stops inside the address") << QStringLiteral("240D916831") << 5;
        QTest::newRow("stops inside the stamp") << "24" + kOriginator + "00082150" << 13;
        QTest::newRow("address over 20 digits") << "24FF91" + QString("11").repeated(20) << 23;
    }
    void deliverRefused()
    {
        QFETCH(QString, line);
        QFETCH(int, length);
        TSM_PARAM param;
        // A marker text shows that a refused line leaves the record as it was. Results may be
        // stored only after the checks have passed.
        param.UserText = QStringLiteral("kept");
        QVERIFY(!DecodeDeliverPdu(param, line, length));
        QCOMPARE(param.Number, QString());
        QCOMPARE(param.TimeStamp, QString());
        QCOMPARE(param.UserText, QStringLiteral("kept"));
    }

    // For a coding whose text is not read, the decoder returns false but still stores sender and
    // time. A false result alone therefore doesn't mean an untouched record; only the text is sure
    // to be the old one.
    void deliverOtherCodingFillsNumberAndTime_data()
    {
        QTest::addColumn<QString>("coding");
        QTest::newRow("8-bit") << "04";
        QTest::newRow("8-bit class 2") << "F6";
        QTest::newRow("compressed") << "20";
    }
    void deliverOtherCodingFillsNumberAndTime()
    {
        QFETCH(QString, coding);
        TSM_PARAM param;
        param.UserText = QStringLiteral("kept");
        const QString tpdu = "24" + kOriginator + "00" + coding + kStamp + "044F60597D";
        QVERIFY(!DecodeDeliverPdu(param, tpdu, int(tpdu.size() / 2)));
        QCOMPARE(param.Number, QStringLiteral("+8613912345678"));
        QCOMPARE(param.TimeStamp, QStringLiteral("12-05-03 14:25:23"));
        QCOMPARE(param.UserText, QStringLiteral("kept"));
    }

    void sevenBit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hex");
        // Ten septets are 70 bits and take nine octets, one fewer than the characters.
        QTest::newRow("hellohello") << "hellohello" << "E8329BFD4697D9EC37";
        // Seven octets have room for eight septets. No count is passed here, so the decoder has to
        // take the zero septet at the end as fill and not as @.
        QTest::newRow("seven characters") << "1234567" << "31D98C56B3DD00";
        // A lone zero septet in one octet is the character itself and has to survive, unlike the
        // fill in the row above.
        QTest::newRow("at sign") << "@" << "00";
        QTest::newRow("zero septet inside") << "a@b" << "618018";
        QTest::newRow("euro as escape pair") << QStringLiteral("€") << "9B32";
        QTest::newRow("empty") << "" << "";
    }
    void sevenBit()
    {
        QFETCH(QString, text);
        QFETCH(QString, hex);
        // Comparing with an optional tells an empty result from a refusal: the empty row must give
        // an empty string, not nothing.
        QCOMPARE(Encode7bit(text), std::optional<QString>(hex));
        QCOMPARE(Decode7bit(hex), std::optional<QString>(text));
        QCOMPARE(Decode7bit(hex.toLower()), std::optional<QString>(text));
    }

    void sevenBitRefusals()
    {
        QVERIFY(!Encode7bit(QStringLiteral("你")));
        // The backtick is plain ASCII but has no place in the GSM alphabet, so a test for codes
        // below 128 would not do.
        QVERIFY(!Encode7bit(QStringLiteral("`")));
        QVERIFY(!Decode7bit(QStringLiteral("E8Z")));
        // Three digits leave half an octet, which is refused and not padded.
        QVERIFY(!Decode7bit(QStringLiteral("E83")));
    }

    void ucs2()
    {
        QCOMPARE(EncodeUcs2Hex(QStringLiteral("你好")), QStringLiteral("4F60597D"));
        // A character beyond 16 bits goes out as its two surrogates, D83D and DE00, and counts as
        // two units in the size limits.
        QCOMPARE(EncodeUcs2Hex(QStringLiteral("😀")), QStringLiteral("D83DDE00"));
        QCOMPARE(DecodeUcs2Hex(QStringLiteral("4f60597d")), std::optional<QString>(QStringLiteral("你好")));
        QCOMPARE(DecodeUcs2Hex(QStringLiteral("4F600000597D")), std::optional<QString>(QStringLiteral("你") + QChar(0) + QStringLiteral("好")));
        // All zero units at the end are dropped, here two of them, while the line above keeps one
        // inside the text.
        QCOMPARE(DecodeUcs2Hex(QStringLiteral("4F6000000000")), std::optional<QString>(QStringLiteral("你")));
        QCOMPARE(DecodeUcs2Hex(QString()), std::optional<QString>(QString()));
        // A unit takes four hex digits, so a rest of three is refused.
        QVERIFY(!DecodeUcs2Hex(QStringLiteral("4F6")));
        QVERIFY(!DecodeUcs2Hex(QStringLiteral("4G60")));
    }

    void semiOctetsAndStamp()
    {
        // Eleven digits are odd, so an F is added before the swap and 8F ends up as F8. An even
        // count, as below, gets no filler.
        QCOMPARE(InvertNumbers(QStringLiteral("13912345678")), QStringLiteral("3119325476F8"));
        QCOMPARE(InvertNumbers(QStringLiteral("1234")), QStringLiteral("2143"));
        // The filler is removed again, in either letter case, as the next line shows.
        QCOMPARE(DecodeNumbers(QStringLiteral("683119325476F8")), QStringLiteral("8613912345678"));
        QCOMPARE(DecodeNumbers(QStringLiteral("683119325476f8")), QStringLiteral("8613912345678"));
        QCOMPARE(DecodeTimeStamp(kStamp), QStringLiteral("12-05-03 14:25:23"));
        // With 13 of the 14 digits there is no partial stamp; the result is empty.
        QCOMPARE(DecodeTimeStamp(QStringLiteral("2150304152322")), QString());
    }

    // Wide means that the text can't be written with the GSM alphabet and its extension table,
    // whatever the character code is. So é and the euro sign are not wide, but the backtick is.
    void hasWideChar_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wide");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("ascii") << "Hello, 123!" << false;
        QTest::newRow("gsm specials") << QStringLiteral("@£$¥_§¿é") << false;
        QTest::newRow("extension") << QStringLiteral("[]{}\\^~|€") << false;
        QTest::newRow("chinese") << QStringLiteral("abc中") << true;
        QTest::newRow("full-width comma") << QStringLiteral("，") << true;
        QTest::newRow("backtick") << "`" << true;
        // The alphabet has the capital Ç but not the small letter.
        QTest::newRow("lower c cedilla") << QStringLiteral("ç") << true;
    }
    void hasWideChar()
    {
        QFETCH(QString, text);
        QTEST(HasWideChar(text), "wide");
    }

    // A text that fits in one message stays whole, up to 160 septets or 70 units. Once it must be
    // split, each part also carries a header, so the limits drop to 153 and 67.
    void splitParts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("sizes"); // characters (UTF-16 units) per part
        const QString euro = QStringLiteral("€");
        const QString zhong = QStringLiteral("中");
        const QString smile = QStringLiteral("😀");
        // Empty text still gives one part, so a caller looping over the parts has one message to
        // send.
        QTest::newRow("empty") << QString() << QList<int>{0};
        QTest::newRow("160 ascii") << repeated("a", 160) << QList<int>{160};
        QTest::newRow("161 ascii") << repeated("a", 161) << QList<int>{153, 8};
        QTest::newRow("306 ascii") << repeated("a", 306) << QList<int>{153, 153};
        // This is 160 characters but 161 septets, so it is split. The second part holds six
        // letters and the sign, seven characters in eight septets.
        QTest::newRow("159 ascii and euro") << repeated("a", 159) + euro << QList<int>{153, 7};
        QTest::newRow("80 euro signs") << repeated(euro, 80) << QList<int>{80};
        // 153 septets hold 76 whole pairs, and the odd septet stays unused.
        QTest::newRow("81 euro signs") << repeated(euro, 81) << QList<int>{76, 5};
        // After 152 letters one septet is free and the sign needs two, so it moves to the next
        // part whole: 1 + 10 is 11.
        QTest::newRow("escape pair not cut") << repeated("a", 152) + euro + repeated("b", 10) << QList<int>{152, 11};
        QTest::newRow("70 chinese") << repeated(zhong, 70) << QList<int>{70};
        QTest::newRow("71 chinese") << repeated(zhong, 71) << QList<int>{67, 4};
        // One character decides the coding for the whole text: 101 units are over 70, so they
        // split into 67 and 34.
        QTest::newRow("one chinese makes ascii ucs2") << repeated("a", 100) + zhong << QList<int>{67, 34};
        // The pair would take units 67 and 68, so it moves on whole and the first part ends at 66.
        // In the next row it ends exactly at 67 and stays.
        QTest::newRow("surrogate pair not cut") << repeated(zhong, 66) + smile + repeated(zhong, 5) << QList<int>{66, 7};
        QTest::newRow("pair ending a part") << repeated(zhong, 65) + smile + repeated(zhong, 5) << QList<int>{67, 5};
    }
    void splitParts()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, sizes);
        const QStringList parts = SplitSmsParts(text);
        QList<int> got;
        for (const QString &part : parts)
            got.append(int(part.size()));
        QCOMPARE(got, sizes);
        // Joining the parts must give back the text, so nothing is lost or doubled at a cut.
        QCOMPARE(parts.join(QString()), text);
        // Each part of a split text must pass the encoder together with a header. A text in one
        // part is sent without one, so it is left out here.
        if (parts.size() > 1) {
            for (const QString &part : parts) {
                TSM_PARAM param;
                param.Number = QStringLiteral("13912345678");
                param.UserText = part;
                // The coding comes from the whole text and not from the part. With 100 letters and
                // one Chinese character, the first part is pure ASCII and would otherwise get
                // another coding than the second.
                param.CodingScheme = HasWideChar(text) ? QStringLiteral("08") : QStringLiteral("00");
                QVERIFY2(EncodeSubmitPdu(param, 104, int(parts.size()), 1), qPrintable(part));
            }
        }
    }

    void nextField_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("example") << "a; b;;c" << QChar(u';') << QStringList{"a", "b", "", "c"};
        // A separator at the end closes the last field and opens no new one, whereas one at the
        // start does give an empty first field.
        QTest::newRow("trailing separator") << "a;b;" << QChar(u';') << QStringList{"a", "b"};
        QTest::newRow("leading separator") << ";a" << QChar(u';') << QStringList{"", "a"};
        QTest::newRow("separator only") << ";" << QChar(u';') << QStringList{""};
        QTest::newRow("empty") << "" << QChar(u';') << QStringList{};
        QTest::newRow("no separator") << " abc " << QChar(u';') << QStringList{"abc"};
        QTest::newRow("control characters trimmed") << "\tx\r,\ny \r\n" << QChar(u',') << QStringList{"x", "y"};
        QTest::newRow("inner blanks kept") << "a b,c" << QChar(u',') << QStringList{"a b", "c"};
    }
    void nextField()
    {
        QFETCH(QString, text);
        QFETCH(QChar, separator);
        QStringList fields;
        // Positions count from 1, so the size of the text is still a valid place and the loop ends
        // one past it.
        int position = 1;
        while (position <= text.size())
            fields.append(NextField(text, separator, position));
        QTEST(fields, "fields");
        // The position must stop exactly one past the end, with or without a separator there, as
        // the loop condition depends on it.
        QCOMPARE(position, text.size() + 1);
    }

    void nextFieldPositions()
    {
        // Starting inside a field gives the rest of it. The comma is at 3, so the next call begins
        // at 4.
        int position = 2;
        QCOMPARE(NextField(u"ab,cd,ef", u',', position), QStringLiteral("b"));
        QCOMPARE(position, 4);
        QCOMPARE(NextField(u"ab,cd,ef", u',', position), QStringLiteral("cd"));
        QCOMPARE(position, 7);
        // One past the end gives an empty field and leaves the position alone, so repeated calls
        // do no harm.
        position = 9;
        QCOMPARE(NextField(u"ab,cd,ef", u',', position), QString());
        QCOMPARE(position, 9);
        // A position below 1 is taken as the start.
        position = 0;
        QCOMPARE(NextField(u"ab,cd", u',', position), QStringLiteral("ab"));
        QCOMPARE(position, 4);
    }

    // The length is the last of exactly four fields, and the third may be empty. A missing or
    // extra field refuses the line, since another number could otherwise be taken for the length.
    void cmglLength_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<int>("length"); // -1: refused
        QTest::newRow("four fields") << "+CMGL: 1,0,,23" << 23;
        QTest::newRow("with carriage return") << "+CMGL: 1,0,,23\r" << 23;
        QTest::newRow("with alpha") << "+CMGL: 12,1,\"x\", 152" << 152;
        QTest::newRow("three fields") << "+CMGL: 1,0,23" << -1;
        QTest::newRow("five fields") << "+CMGL: 1,0,,23,1" << -1;
        QTest::newRow("not a number") << "+CMGL: 1,0,,2x" << -1;
        // Refused and not read as -2, so a length from here can be told from the -1 that stands
        // for refusal in this table.
        QTest::newRow("negative") << "+CMGL: 1,0,,-2" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void cmglLength()
    {
        QFETCH(QString, header);
        QFETCH(int, length);
        const auto parsed = ParseCmglLength(header);
        QCOMPARE(parsed.value_or(-1), length);
    }

    // Garbage from a modem must give false, never a crash or a read past the end; run under
    // a sanitizer build this also catches silent overreads.
    void decoderSurvivesRandomInput()
    {
        // The fixed seed gives the same inputs on each run, so a failure can be repeated.
        QRandomGenerator random(20120503);
        // A complete message with a concatenation header, so that slightly damaged copies get far
        // into the decoder before anything is wrong.
        const QByteArray valid = QByteArray::fromHex("440D91683119325476F8000821503041523223"
                                                     "0A0500036802014F60597D");
        for (int round = 0; round < 20000; ++round) {
            QByteArray bytes;
            if (round % 2 == 0) {
                // The upper bound is excluded: 0 to 199 octets, which covers the empty line and
                // sizes beyond the 140 octets of user data.
                bytes.resize(random.bounded(0, 200));
                for (char &b : bytes)
                    b = char(random.bounded(256));
            } else {
                // Cuts the message anywhere, from nothing left to all of it, and then overwrites
                // one to three octets.
                bytes = valid.left(random.bounded(valid.size() + 1));
                for (int flips = random.bounded(1, 4); flips > 0 && !bytes.isEmpty(); --flips)
                    bytes[random.bounded(bytes.size())] = char(random.bounded(256));
            }
            QString hex = QString::fromLatin1(bytes.toHex());
            // Every seventh round gets a letter that is no hex digit, so the refusal of bad hex is
            // exercised as well.
            if (round % 7 == 0 && !hex.isEmpty())
                hex[random.bounded(hex.size())] = QChar(u'G');
            // Runs from -2 to two octets more than the line holds, so negative, zero and too long
            // lengths all occur.
            const int length = random.bounded(-2, int(bytes.size()) + 3);
            TSM_PARAM param;
            // The results are ignored, as random input may well be valid; what counts is that each
            // call returns.
            DecodeDeliverPdu(param, hex, length);
            Decode7bit(hex);
            DecodeUcs2Hex(hex);
            ParseCmglLength(hex);
        }
    }
};

// Needs no GUI, as the tests work on strings alone.
QTEST_GUILESS_MAIN(TestPduCodec)
#include "test_pdu_codec.moc"

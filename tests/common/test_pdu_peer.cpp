/*
 * Crosses our SMS PDU codec with gammu's, so that a mistake shared by our own encoder and decoder
 * can't hide. In one direction SplitSmsParts cuts a text, EncodeSubmitPdu turns the pieces into
 * PDUs and gammu reads them back; in the other, gammu builds a deliver PDU and DecodeDeliverPdu
 * reads it. Both directions pass through askGammu, which starts a Python process, hands it a JSON
 * array of requests and returns the array of answers, matched by position. A run that fails yields
 * an empty array, so the tests compare the size before they look at an answer.
 */
#include "common/PduCodec.h"

#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

// Our PDUs against gammu's independent codec, both ways.
class TestPduPeer : public QObject
{
    Q_OBJECT

    // Runs the gammu script on a batch of requests; one answer per request.
    static QJsonArray askGammu(const QJsonArray &requests)
    {
        // A fresh process serves one batch, so no state carries over from one data row to the
        // next.
        QProcess python;
        python.start(systemPython(), {QStringLiteral(TAVOLI_PEERS_DIR "/gammu_pdu.py")});
        if (!python.waitForStarted())
            return {};
        python.write(QJsonDocument(requests).toJson(QJsonDocument::Compact));
        // Sends end of input once the written bytes are out; a script that reads its input to the
        // end would otherwise wait until the timeout.
        python.closeWriteChannel();
        // A timeout and a non-zero exit end the same way: the script's error output goes to the
        // log and the caller gets an empty array.
        if (!python.waitForFinished(Patience::ms(60000)) || python.exitCode() != 0) {
            qWarning().noquote() << python.readAllStandardError();
            return {};
        }
        // Output that is no JSON gives a null document, whose array is empty, so it fails the
        // caller's size check just like a run that broke off.
        return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    }

private slots:
    void gammuIsThere()
    {
        // This PDU is a fixed string and not made by our encoder, so a failure here points to
        // Python or gammu on the machine and not to the codec.
        const QJsonArray answers = askGammu({QJsonObject{{QStringLiteral("decode"), QStringLiteral("0011000B813119325476F80000A705E8329BFD06")}}});
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers[0][QStringLiteral("text")].toString(), QStringLiteral("hello"));
    }

    void ourSubmitDecodesInGammu_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("text");
        // Kept apart from the number sent, because the two can differ: a number may come back with
        // a plus it was not given.
        QTest::addColumn<QString>("gammuNumber");
        QTest::addColumn<int>("parts");
        const QString mobile = QStringLiteral("13912345678");
        QTest::newRow("7-bit mobile") << mobile << QStringLiteral("hello") << mobile << 1;
        QTest::newRow("international") << QStringLiteral("+8613912345678") << QStringLiteral("Hi there")
                                       << QStringLiteral("+8613912345678") << 1;
        // A number that starts with 861 must go out as international even without a plus, which is
        // why gammu reports one.
        QTest::newRow("861 prefix") << QStringLiteral("8613912345678") << QStringLiteral("Hi")
                                    << QStringLiteral("+8613912345678") << 1;
        // The leading zero has to survive, and no plus may appear.
        QTest::newRow("national") << QStringLiteral("01012345678") << QStringLiteral("hi")
                                  << QStringLiteral("01012345678") << 1;
        // Digits are packed two to an octet, so five of them leave half an octet to fill; the
        // filler must not come back as a digit.
        QTest::newRow("odd digit count") << QStringLiteral("10086") << QStringLiteral("cx")
                                         << QStringLiteral("10086") << 1;
        QTest::newRow("gsm default alphabet")
            << mobile << QStringLiteral("@£$¥èéùìòÇØøÅåΔ_ΦΓΛΩΠΨΣΘΞÆæßÉ !\"#¤%&'()*+,-./:;<=>?¡ÄÖÑÜ§¿äöñüà")
            << mobile << 1;
        // The first nine characters take two septets, an escape and a code; with the nine of " and
        // text" that makes 27 septets for 18 characters.
        QTest::newRow("extension table") << mobile << QStringLiteral("[]{}\\^~|€ and text") << mobile << 1;
        QTest::newRow("line breaks") << mobile << QStringLiteral("line1\nline2\r\n") << mobile << 1;
        QTest::newRow("ucs2") << mobile << QStringLiteral("你好，世界") << mobile << 1;
        // Three UTF-16 units for two characters: the emoji needs a pair, and both halves must
        // arrive in order.
        QTest::newRow("ucs2 with a surrogate pair") << mobile << QStringLiteral("笑😀") << mobile << 1;
        // 158 septets plus two for the euro sign make exactly 160, the most a single message
        // holds; one more would need a second part.
        QTest::newRow("160 septets, one part") << mobile << QStringLiteral("x").repeated(158) + QStringLiteral("€")
                                               << mobile << 1;
        // The phrase has 22 characters, six of them worth two septets, so 28 septets; 18 times
        // that is 504, which needs four parts of at most 153. Counting characters instead gives
        // 396, which would seem to fit in three.
        QTest::newRow("long 7-bit") << mobile
                                    << QStringLiteral("Price [12] ~ 5€ {ok}; ").repeated(18) << mobile << 4;
        // 66 + 2 + 80 = 148 units, at most 67 to a part, so three parts. The emoji sits on units
        // 67 and 68, where a cut at a flat 67 would fall between its two halves.
        QTest::newRow("long ucs2") << QStringLiteral("+8613912345678")
                                   << QStringLiteral("中").repeated(66) + QStringLiteral("😀") + QStringLiteral("文").repeated(80)
                                   << QStringLiteral("+8613912345678") << 3;
    }
    void ourSubmitDecodesInGammu()
    {
        QFETCH(QString, number);
        QFETCH(QString, text);
        QFETCH(QString, gammuNumber);
        QFETCH(int, parts);

        const QStringList pieces = SplitSmsParts(text);
        QCOMPARE(pieces.size(), parts);
        // A single message is encoded with reference 0 and is expected to carry no header. The
        // value for split texts is not 0, because toInt() also gives 0 for a missing key and the
        // comparison below would then prove nothing.
        const int reference = parts > 1 ? 104 : 0;
        QJsonArray requests;
        for (int i = 0; i < pieces.size(); ++i) {
            TSM_PARAM param;
            param.Number = number;
            param.UserText = pieces[i];
            // Chosen from the whole text and not from the piece, so a piece that happens to hold
            // no wide character still gets the same coding as its siblings.
            param.CodingScheme = HasWideChar(text) ? QStringLiteral("08") : QStringLiteral("00");
            const auto pdu = EncodeSubmitPdu(param, reference, parts, i + 1);
            QVERIFY(pdu);
            // The length counts octets, two hex digits apiece, and leaves out the leading
            // service-centre octet: a PDU string of 40 digits must report 19.
            QCOMPARE(pdu->length * 2, pdu->pdu.size() - 2);
            requests.append(QJsonObject{{QStringLiteral("decode"), pdu->pdu}});
        }
        // The pieces go in one batch, so a long text costs one Python start, and answer i belongs
        // to piece i.
        const QJsonArray answers = askGammu(requests);
        QCOMPARE(answers.size(), pieces.size());
        for (int i = 0; i < pieces.size(); ++i) {
            const QJsonObject answer = answers[i].toObject();
            // Comes before the field checks so that a refusal shows gammu's own message and not
            // just an empty field.
            QVERIFY2(!answer.contains(QStringLiteral("error")), qPrintable(answer[QStringLiteral("error")].toString()));
            QCOMPARE(answer[QStringLiteral("type")].toString(), QStringLiteral("Submit"));
            QCOMPARE(answer[QStringLiteral("number")].toString(), gammuNumber);
            QCOMPARE(answer[QStringLiteral("text")].toString(), pieces[i]);
            if (parts == 1) {
                QCOMPARE(answer[QStringLiteral("udh")].toString(), QStringLiteral("NoUDH"));
            } else {
                // The header must name the same reference in all parts and count the parts from 1,
                // or a phone could not join them in order.
                QCOMPARE(answer[QStringLiteral("udh")].toString(), QStringLiteral("ConcatenatedMessages"));
                QCOMPARE(answer[QStringLiteral("reference")].toInt(), reference);
                QCOMPARE(answer[QStringLiteral("part")].toInt(), i + 1);
                QCOMPARE(answer[QStringLiteral("total")].toInt(), parts);
            }
        }
    }

    void gammuDeliverDecodesInOurs_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("coding");
        QTest::addColumn<int>("reference"); // 0: a single message; else part 2 of 3
        QTest::addColumn<QString>("ourNumber");
        const QString international = QStringLiteral("+8613912345678");
        QTest::newRow("7-bit") << international << QStringLiteral("hello") << "Default" << 0 << international;
        // Seven septets fill 49 of the 56 bits in seven octets. The seven bits left over look like
        // an eighth character, so the decoder has to go by the stated septet count.
        QTest::newRow("seven characters") << international << QStringLiteral("1234567") << "Default" << 0 << international;
        QTest::newRow("gsm alphabet") << international
                                      << QStringLiteral("@£$¥èé_ΔΦΓΛΩΠΨΣΘΞÆæßÉ¤¡ÄÖÑÜ§¿äöñüà!\"#%&'()*+,-./")
                                      << "Default" << 0 << international;
        QTest::newRow("extension table") << international << QStringLiteral("[x]{y}\\^~|€") << "Default" << 0
                                         << international;
        // 160 septets are 1120 bits, exactly the 140 octets a message can hold.
        QTest::newRow("160 septets") << international << QStringLiteral("z").repeated(160) << "Default" << 0
                                     << international;
        QTest::newRow("national number") << QStringLiteral("10086") << QStringLiteral("cx") << "Default" << 0
                                         << QStringLiteral("10086");
        // The sender is made of letters, so the address has to be read as packed text and not as
        // digits.
        QTest::newRow("alphanumeric sender") << QStringLiteral("Tavoli") << QStringLiteral("hi") << "Default" << 0
                                             << QStringLiteral("Tavoli");
        QTest::newRow("ucs2") << international << QStringLiteral("你好") << "Unicode" << 0 << international;
        QTest::newRow("ucs2 surrogate pair") << international << QStringLiteral("笑😀") << "Unicode" << 0
                                             << international;
        QTest::newRow("70 ucs2 units") << international << QStringLiteral("中").repeated(70) << "Unicode" << 0
                                       << international;
        // The six-octet header is 48 bits and gets one fill bit to end on a septet border; that
        // uses seven septets and leaves 153. A decoder that misses the fill bit shifts the whole
        // text.
        QTest::newRow("7-bit part with header") << international << QStringLiteral("x").repeated(153) << "Default"
                                                << 104 << international;
        // 67 characters are 134 octets, and with the six of the header they fill the 140.
        QTest::newRow("ucs2 part with header") << international << QStringLiteral("中").repeated(67) << "Unicode"
                                               << 104 << international;
    }
    void gammuDeliverDecodesInOurs()
    {
        QFETCH(QString, number);
        QFETCH(QString, text);
        QFETCH(QString, coding);
        QFETCH(int, reference);
        QFETCH(QString, ourNumber);

        QJsonObject message{{QStringLiteral("number"), number},
                            {QStringLiteral("text"), text},
                            {QStringLiteral("coding"), coding},
                            {QStringLiteral("time"), QStringLiteral("2012-05-03 14:25:23")}};
        // With reference 0 the three keys stay out of the request, which asks for a message
        // without a header.
        if (reference) {
            message[QStringLiteral("reference")] = reference;
            message[QStringLiteral("part")] = 2;
            message[QStringLiteral("total")] = 3;
        }
        const QJsonArray answers = askGammu({QJsonObject{{QStringLiteral("deliver"), message}}});
        QCOMPARE(answers.size(), 1);
        const QString pdu = answers[0][QStringLiteral("pdu")].toString();
        // An answer without a PDU fails here with gammu's reason, before the empty string reaches
        // the length arithmetic.
        QVERIFY2(!pdu.isEmpty(), qPrintable(answers[0][QStringLiteral("error")].toString()));

        // As a modem lists it: the service-centre address first, the length counting the TPDU only.
        const int serviceCentreOctets = pdu.left(2).toInt(nullptr, 16) + 1;
        const int length = int(pdu.size() / 2) - serviceCentreOctets;
        TSM_PARAM param;
        QVERIFY(DecodeDeliverPdu(param, pdu, length));
        QCOMPARE(param.Number, ourNumber);
        // The decoder gives the year with two digits, so the 2012 sent above comes back as 12.
        QCOMPARE(param.TimeStamp, QStringLiteral("12-05-03 14:25:23"));
        // In the rows with a reference this also shows that the header does not leak into the
        // text.
        QCOMPARE(param.UserText, text);
    }
};

QTEST_GUILESS_MAIN(TestPduPeer)
#include "test_pdu_peer.moc"

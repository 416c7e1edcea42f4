/*
 * Pins down the phone book packet, an XML file in GBK that holds a contact as one ROW element with
 * its fields as attributes. What encode writes is compared byte for byte with a layout spelled out
 * here, and decode is given bytes written by hand, so neither is tested through the other alone; a
 * round trip and a save and load on disk join the two. kHeader and kFooter frame both the expected
 * output and most of the handmade input. A refused packet has to give an empty result together
 * with an error text.
 */
#include "common/Gbk.h"
#include "common/PhoneBookPacket.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace PhoneBookPacket;

namespace {

// The text up to the first row, as encode must write it. It is plain ASCII, so its bytes are the
// same in GBK and UTF-8, and the declaration names no encoding. The FIELD entries stand in the
// order of a Row's columns; their spelling, "nomaltel" included, is part of the compared bytes.
const char *const kHeader =
    "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n"
    "<DATAPACKET Version=\"2.0\">\r\n"
    "<METADATA>\r\n"
    "\t<FIELDS>\r\n"
    "\t\t<FIELD attrname=\"birthday\" fieldtype=\"string\" WIDTH=\"255\"/>\r\n"
    "\t\t<FIELD attrname=\"companyname\" fieldtype=\"string\" WIDTH=\"255\"/>\r\n"
    "\t\t<FIELD attrname=\"position\" fieldtype=\"string\" WIDTH=\"255\"/>\r\n"
    "\t\t<FIELD attrname=\"nickname\" fieldtype=\"string\" WIDTH=\"255\"/>\r\n"
    "\t\t<FIELD attrname=\"customname\" fieldtype=\"string\" WIDTH=\"255\"/>\r\n"
    "\t\t<FIELD attrname=\"nomaltel\" fieldtype=\"string\" WIDTH=\"255\"/>\r\n"
    "\t\t<FIELD attrname=\"hometel\" fieldtype=\"string\" WIDTH=\"255\"/>\r\n"
    "\t\t<FIELD attrname=\"worktel\" fieldtype=\"string\" WIDTH=\"255\"/>\r\n"
    "\t\t<FIELD attrname=\"mobileno\" fieldtype=\"string\" WIDTH=\"255\"/>\r\n"
    "\t\t<FIELD attrname=\"customfax\" fieldtype=\"string\" WIDTH=\"255\"/>\r\n"
    "\t\t<FIELD attrname=\"street\" fieldtype=\"string\" WIDTH=\"255\"/>\r\n"
    "\t\t<FIELD attrname=\"city\" fieldtype=\"string\" WIDTH=\"255\"/>\r\n"
    "\t\t<FIELD attrname=\"state\" fieldtype=\"string\" WIDTH=\"255\"/>\r\n"
    "\t\t<FIELD attrname=\"email\" fieldtype=\"string\" WIDTH=\"255\"/>\r\n"
    "\t\t<FIELD attrname=\"web\" fieldtype=\"string\" WIDTH=\"255\"/>\r\n"
    "\t\t<FIELD attrname=\"notes\" fieldtype=\"string\" WIDTH=\"255\"/>\r\n"
    "\t</FIELDS>\r\n"
    "\t<PARAMS/>\r\n"
    "</METADATA>\r\n"
    "<ROWDATA>\r\n";
// Closes the two elements that kHeader leaves open, so rows can be put between them.
const char *const kFooter = "</ROWDATA>\r\n</DATAPACKET>\r\n";

// A contact with all sixteen fields set. The values go by position, in the order of the FIELD list
// in kHeader, so moving one puts it into another field. Between them they hold what is hard to
// store in an attribute: Chinese, both kinds of quote, ampersand, angle brackets, a tab and a line
// break.
Row fullRow()
{
    return Row{QStringLiteral("1980-2-3 0:00:00"), QStringLiteral("A&B <公司>"), QStringLiteral("经理"),
               QStringLiteral("小张"), QStringLiteral("张三"), QStringLiteral("057188881234"),
               QStringLiteral("057166661234"), QStringLiteral("057155551234"), QStringLiteral("13912345678"),
               QStringLiteral("057177771234"), QStringLiteral("文一路1号"), QStringLiteral("杭州"),
               QStringLiteral("浙江"), QStringLiteral("zs@example.com"), QStringLiteral("http://a.cn/?x=1&y='2'"),
               QStringLiteral("第一行\r\n第二行\t\"引号\"")};
}

} // namespace

// The slots don't depend on one another or on their order; savesAndLoadsAFile is the one that
// touches the disk.
class TestPhoneBookPacket : public QObject
{
    Q_OBJECT
private slots:
    void fieldOrder()
    {
        // Ties the enumerators to the names. If a field were added or moved in one place alone,
        // the size or one of these positions would no longer agree: by the list in kHeader,
        // customname is at 4, mobileno at 8 and notes last at 15.
        QCOMPARE(fieldNames().size(), int(FieldCount));
        QCOMPARE(fieldNames().at(CustomName), QStringLiteral("customname"));
        QCOMPARE(fieldNames().at(MobileNo), QStringLiteral("mobileno"));
        QCOMPARE(fieldNames().at(Notes), QStringLiteral("notes"));
    }

    // The whole file, byte for byte: GBK, CR LF, tabs, every value escaped.
    void writesTheDataPacketLayout()
    {
        // The fields not set below stay empty and are still expected in the output as empty
        // attributes, not left out.
        Row row(FieldCount);
        row[CompanyName] = QStringLiteral("A&B");
        row[CustomName] = QStringLiteral("张\"三'<>");
        row[MobileNo] = QStringLiteral("13912345678");
        // Only the row holds Chinese and goes through Gbk::encode; the ASCII header and footer are
        // joined as they are.
        const QByteArray expected =
            QByteArray(kHeader)
            + Gbk::encode(QStringLiteral(
                "\t<ROW RowState=\"4\" birthday=\"\" companyname=\"A&amp;B\" position=\"\" nickname=\"\" "
                "customname=\"张&quot;三&apos;&lt;&gt;\" nomaltel=\"\" hometel=\"\" worktel=\"\" mobileno=\"13912345678\" "
                "customfax=\"\" street=\"\" city=\"\" state=\"\" email=\"\" web=\"\" notes=\"\"/>\r\n"))
            + kFooter;
        QCOMPARE(encode(QList<Row>{row}), expected);
        // The expected row was itself made by Gbk::encode, so the comparison alone would not
        // notice a wrong encoding. This fixed byte pair does.
        QVERIFY(expected.contains("\xD5\xC5")); // 张 in GBK

        // The same contact by name. The order of the entries must not matter, fields without an
        // entry come out empty, and a key that is no field is left out, so the bytes must equal
        // those above.
        NamedRow named{{QStringLiteral("customname"), QStringLiteral("张\"三'<>")},
                       {QStringLiteral("companyname"), QStringLiteral("A&B")},
                       {QStringLiteral("mobileno"), QStringLiteral("13912345678")},
                       {QStringLiteral("unknown"), QStringLiteral("dropped")}};
        QCOMPARE(encode(QList<NamedRow>{named}), expected);
        // A short row is padded, not written short.
        QCOMPARE(encode(QList<Row>{row.mid(0, MobileNo + 1)}), expected);
    }

    // No contacts is a valid packet: decode must return an empty list here, which is not the same
    // as the empty optional for a refusal.
    void emptyPacket()
    {
        const QByteArray bytes = encode(QList<Row>{});
        QCOMPARE(bytes, QByteArray(kHeader) + kFooter);
        const auto rows = decode(bytes);
        QVERIFY(rows);
        QVERIFY(rows->isEmpty());
    }

    // Chinese, entities, quotes, tabs and line breaks in values come back as they were written.
    void roundTrip()
    {
        // A full contact, an empty one and one with just the first field set. The third is filled
        // up to FieldCount because decoded rows have the full length, and a shorter one would not
        // compare equal.
        const QList<Row> rows{fullRow(), Row(FieldCount), Row{QStringLiteral("x")} + Row(FieldCount - 1)};
        QString error;
        const auto back = decode(encode(rows), &error);
        QVERIFY2(back, qPrintable(error));
        // An XML reader turns raw tabs and line breaks inside an attribute into blanks, so the
        // notes of fullRow match here only if they are protected on the way. Null and empty
        // strings compare equal, so the empty contact matches either way.
        QCOMPARE(*back, rows);
    }

    // An XML reader would take the undeclared encoding for UTF-8; the packet is GBK.
    void readsGbkUnderAPlainDeclaration()
    {
        // Written as raw bytes, so the test does not lean on encode or Gbk::encode.
        const QByteArray bytes = QByteArray(kHeader)
                                 + "\t<ROW RowState=\"4\" customname=\"\xD5\xC5\xC8\xFD\" city=\"\xBA\xBC\xD6\xDD\"/>\r\n"
                                 + kFooter;
        const auto rows = decode(bytes);
        QVERIFY(rows);
        QCOMPARE(rows->size(), 1);
        const Row &row = rows->first();
        // Two attributes in the file still give a row of full length, so callers can index it by
        // any field.
        QCOMPARE(row.size(), int(FieldCount));
        QCOMPARE(row.at(CustomName), QStringLiteral("张三"));
        QCOMPARE(row.at(City), QStringLiteral("杭州"));
        // Attributes the row does not carry read empty.
        QCOMPARE(row.at(MobileNo), QString());
        QCOMPARE(namedFromRow(row).value(QStringLiteral("city")), QStringLiteral("杭州"));
    }

    // A byte that is no GBK, also just before the closing quote, reads as a stand-in character;
    // the contact and the others stay.
    void readsPastADamagedByte()
    {
        // 81 opens a two-byte GBK character, but neither the blank (20) nor the quote (22) can be
        // its second byte. If the decoder took the next byte along with it, the blank would vanish
        // in the first place, and in the second the name would lose its closing quote and run on
        // into city.
        const QByteArray bytes = QByteArray(kHeader)
                                 + "\t<ROW RowState=\"4\" customname=\"\xD5\xC5\x81 \xC8\xFD\x81\" city=\"\xBA\xBC\xD6\xDD\"/>\r\n"
                                 + "\t<ROW RowState=\"4\" customname=\"\xC0\xEE\xCB\xC4\"/>\r\n" + kFooter;
        QString error;
        const auto rows = decode(bytes, &error);
        QVERIFY2(rows, qPrintable(error));
        QCOMPARE(rows->size(), 2);
        QCOMPARE(rows->at(0).at(CustomName), QStringLiteral("张\uFFFD 三\uFFFD"));
        QCOMPARE(rows->at(0).at(City), QStringLiteral("杭州"));
        QCOMPARE(rows->at(1).at(CustomName), QStringLiteral("李四"));
    }

    void readsAUtf8FileWithAMark()
    {
        // The three bytes of the mark switch the reading from GBK to UTF-8. The file also has no
        // declaration, no field list and no RowState, and decode must manage without them.
        const QByteArray bytes = "\xEF\xBB\xBF<DATAPACKET Version=\"2.0\"><ROWDATA><ROW customname=\""
                                 + QStringLiteral("张三").toUtf8() + "\"/></ROWDATA></DATAPACKET>";
        const auto rows = decode(bytes);
        QVERIFY(rows);
        // value() gives an empty default when the index is out of range, so a missing row fails
        // the comparison and does not crash the test.
        QCOMPARE(rows->value(0).value(CustomName), QStringLiteral("张三"));
    }

    void refusesWhatIsNoPacket_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Well-formed XML, so it has to be the root element that gives it away.
        QTest::newRow("other root") << QByteArray("<?xml version=\"1.0\"?>\r\n<downloadpb></downloadpb>\r\n");
        QTest::newRow("empty file") << QByteArray();
        // The row itself is complete, but the footer is missing. Handing back the contacts read so
        // far would pass a truncated file off as a whole one.
        QTest::newRow("cut short") << QByteArray(kHeader).append("\t<ROW RowState=\"4\" customname=\"a\"/>\r\n");
        // A bare ampersand starts an entity that never ends, so the packet is refused as a whole
        // although its footer is there. Compare the damaged byte above, which costs one character.
        QTest::newRow("broken attribute") << QByteArray(kHeader).append("\t<ROW customname=\"a&b\"/>\r\n") + kFooter;
    }
    void refusesWhatIsNoPacket()
    {
        QFETCH(QByteArray, bytes);
        QString error;
        QVERIFY(!decode(bytes, &error));
        QVERIFY(!error.isEmpty());
    }

    void savesAndLoadsAFile()
    {
        // The folder and what is in it are removed when dir goes out of scope, also when a check
        // returns early.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("upnookpbxml.xml"));
        QString error;
        QVERIFY2(save(path, QList<Row>{fullRow()}, &error), qPrintable(error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file must hold exactly what encode returns; a file opened in text mode could change
        // the CR LF line ends on some platforms.
        QCOMPARE(file.readAll(), encode(QList<Row>{fullRow()}));
        const auto rows = load(path, &error);
        QVERIFY2(rows, qPrintable(error));
        QCOMPARE(*rows, QList<Row>{fullRow()});

        QVERIFY(!load(dir.filePath(QStringLiteral("missing.xml")), &error));
        QVERIFY(!error.isEmpty());
        // The parent folders don't exist, and save has to report failure, not create them.
        QVERIFY(!save(dir.filePath(QStringLiteral("no/such/folder.xml")), QList<Row>{}, &error));
    }
};

QTEST_GUILESS_MAIN(TestPhoneBookPacket)
#include "test_phone_book_packet.moc"

/*
 * Checks that contact and message records survive a round through ExchangeFile when their texts
 * are full of markup: each is read back exactly, set aside under its place in the file, or skipped
 * when blank. The fixtures are plain lists of field name and text pairs. readThrough() writes such
 * lists the way a chosen writer would, loads the result and returns what was filed and what was
 * named, which the table test and the random test compare with what went in. The remaining tests
 * call readRecord() or load() directly on hand-made text, or count how far the reader looks ahead.
 */
#include "common/Gbk.h"
#include "common/PhoneText.h"
#include "devices/ExchangeFile.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <optional>

using Fields = QList<std::pair<QString, QString>>;
using Read = std::optional<Fields>;
// Lets the type travel through a QTest data column. The alias is needed because the comma inside
// the pair type would split the macro's argument. An empty Read means the record was set aside,
// which differs from a record with no fields.
Q_DECLARE_METATYPE(Read)
using Records = QList<Fields>;
Q_DECLARE_METATYPE(Records)

namespace {

// Flattens one record to name and text pairs in file order. A list rather than a map keeps
// repeated fields, so two mobileno entries are compared one by one and in sequence.
Fields fieldsOf(const ExchangeFile::Element &record)
{
    Fields out;
    for (const ExchangeFile::Element &field : record.children)
        out << std::pair{field.name, field.text};
    return out;
}

// Leaves mobileno out altogether when it is empty, unlike contact(), which writes both fields
// whatever they hold.
Fields name(const QString &text, const QString &mobile = QString())
{
    Fields out{{QStringLiteral("customname"), text}};
    if (!mobile.isEmpty())
        out << std::pair{QStringLiteral("mobileno"), mobile};
    return out;
}

// Promises a GB2312 encoding, so text that starts with this has to go through Gbk::encode before
// it is written to disk.
const QString declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n");

// Who wrote the records: an app sends one line a record, which the program reads alone and
// writes escaped into its own file; an agent writes typed text as it is; the bridge escapes.
enum Writer { AppLine, AppBook, AgentBook, AgentMessages, Bridge };
// Indexed by the Writer value, so the entries must stay in the order of the enum.
const char *const writerNames[] = {"app line", "app book", "agent book", "agent messages", "bridge"};

// A piece of markup outside any record, as a broken writer might leave it.
Fields stray(const QString &markup)
{
    // The empty field name is the mark by which readThrough() tells loose markup from a record
    // with a single field.
    return Fields{{QString(), markup}};
}

// Without escaping, a '<' or '&' typed into a text goes out bare and looks just like the record's
// own markup, which is the case these tests are about.
QString fieldsLine(const Fields &record, bool escape)
{
    QString out;
    for (const auto &[field, text] : record)
        out += QLatin1Char('<') + field + QLatin1Char('>') + (escape ? XmlEscape(text) : text) + QStringLiteral("</") + field + QLatin1Char('>');
    return out;
}

// What one trip gave: the records read back, the labels of those set aside, and the error text
// load() left, empty when it reported none.
struct Outcome
{
    Records filed;
    QStringList named;
    QString problem;
};

// Plays the writer and then the reader. App records pass through readRecord() first; the others go
// straight into the file. The file is then encoded, loaded and flattened back into Fields. The app
// line writer stops before any file is made, so its outcome rests on readRecord() alone.
Outcome readThrough(Writer writer, const Records &records)
{
    Outcome outcome;
    const ExchangeFile::Format &format = writer == AgentMessages ? ExchangeFile::agentMessages() : ExchangeFile::phoneBook();
    QString file = declaration + QStringLiteral("<") + format.top + QStringLiteral(">\r\n");
    // Counts records from 1, as the labels do. Loose markup takes no number: with a contact, a
    // stray tag and another contact, the second contact is number 2.
    int position = 0;
    for (const Fields &record : records) {
        if (record.size() == 1 && record.first().first.isEmpty()) {
            file += record.first().second + QStringLiteral("\r\n");
            continue;
        }
        ++position;
        if (writer == AppLine || writer == AppBook) {
            // Built unescaped, as an app sends it. If it cannot be read it is named by its place
            // and raw content and never reaches the file; otherwise the app book gets it rewritten
            // by writeFields().
            const QString line = fieldsLine(record, false);
            const std::optional<ExchangeFile::Element> read = ExchangeFile::readRecord(line, format);
            if (!read)
                outcome.named << ExchangeFile::recordLabel(position, line);
            else if (writer == AppLine)
                outcome.filed << fieldsOf(*read);
            else
                file += QStringLiteral("\t<pbrec>\r\n") + ExchangeFile::writeFields(*read) + QStringLiteral("\r\n\t</pbrec>\r\n");
        } else if (writer == Bridge) {
            // The bridge puts each field on a line of its own and escapes its text, so even a
            // field's own end tag inside a name can be told from the real one.
            file += QStringLiteral("\t<pbrec>\r\n");
            for (const auto &[field, text] : record)
                file += QStringLiteral("\t\t<") + field + QLatin1Char('>') + XmlEscape(text) + QStringLiteral("</") + field + QStringLiteral(">\r\n");
            file += QStringLiteral("\t</pbrec>\r\n");
        } else {
            // The agent's raw form: the record tag comes from the format and the texts go in as
            // typed, so this one branch serves both phone books and messages.
            file += QStringLiteral("<") + format.record + QStringLiteral(">") + fieldsLine(record, false) + QStringLiteral("</") + format.record
                    + QStringLiteral(">\r\n");
        }
    }
    if (writer == AppLine)
        return outcome;
    file += QStringLiteral("</") + format.top + QStringLiteral(">\r\n");
    // Removed with everything in it when the function returns, so the results have to be copied
    // into the outcome before then.
    QTemporaryDir folder;
    QFile out(folder.filePath(QStringLiteral("records.xml")));
    if (!out.open(QIODevice::WriteOnly) || out.write(Gbk::encode(file)) < 0)
        return outcome;
    // load() opens the file by name, so the buffered bytes must have reached the disk first.
    out.close();
    ExchangeFile::Notes notes;
    const std::optional<ExchangeFile::Element> document = ExchangeFile::load(out.fileName(), format, outcome.problem, &notes);
    if (!document)
        return outcome;
    for (const ExchangeFile::Element &record : document->children)
        outcome.filed << fieldsOf(record);
    // Added after any labels already collected from readRecord(), so for an app book the lines
    // refused on arrival come before those refused on load.
    outcome.named << notes.setAside;
    return outcome;
}

// Keeps a mobileno even when it is blank, which the rows about blank records rely on.
Fields contact(const QString &name, const QString &mobile)
{
    return Fields{{QStringLiteral("customname"), name}, {QStringLiteral("mobileno"), mobile}};
}

Fields message(const QString &sender, const QString &time, const QString &subject)
{
    return Fields{{QStringLiteral("Sender"), sender}, {QStringLiteral("RecTime"), time}, {QStringLiteral("Subject"), subject}};
}

} // namespace

// A record from a phone is read field by field, each field as text: what a person typed into a
// name never becomes another field, and a record whose text cannot be told from its fields is
// set aside, never read wrong.
class TestExchangeFile : public QObject
{
    Q_OBJECT
private slots:
    void readRecord_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<Read>("read");
        QTest::newRow("plain") << QStringLiteral("<customname>张三</customname><mobileno>139</mobileno>")
                               << Read(name(QStringLiteral("张三"), QStringLiteral("139")));
        // Decimal 20013 and hexadecimal 4E2D are the same character, so both forms of reference
        // must give 中.
        QTest::newRow("escaped by its writer") << QStringLiteral("<customname>A&amp;B &lt;&#20013;&#x4E2D;</customname>")
                                               << Read(name(QStringLiteral("A&B <中中")));
        // An '&' that starts no known reference stays as typed. XML itself does not define nbsp,
        // so that one remains text as well.
        QTest::newRow("bare ampersand and less-than") << QStringLiteral("<customname>AT&T 1<2 &nbsp;</customname>")
                                                      << Read(name(QStringLiteral("AT&T 1<2 &nbsp;")));
        // Tags that are not fields of the format belong to the name around them, closed or not,
        // and the number after them is still found.
        QTest::newRow("a tag in the name") << QStringLiteral("<customname><b>Wang</b> Fang</customname><mobileno>139</mobileno>")
                                           << Read(name(QStringLiteral("<b>Wang</b> Fang"), QStringLiteral("139")));
        QTest::newRow("a tag left open") << QStringLiteral("<customname><VIP>王五</customname>") << Read(name(QStringLiteral("<VIP>王五")));
        QTest::newRow("a comment") << QStringLiteral("<customname>Wang<!-- VIP -->Fang</customname>")
                                   << Read(name(QStringLiteral("Wang<!-- VIP -->Fang")));
        QTest::newRow("CDATA") << QStringLiteral("<notes><![CDATA[a]]></notes>")
                               << Read(Fields{{QStringLiteral("notes"), QStringLiteral("<![CDATA[a]]>")}});
        QTest::newRow("the file's end tag") << QStringLiteral("<customname>甲</downloadpb></customname>")
                                            << Read(name(QStringLiteral("甲</downloadpb>")));
        // U+000B is not allowed in XML 1.0. It is removed and the rest of the name kept, rather
        // than the whole record being refused.
        QTest::newRow("control character dropped") << QStringLiteral("<customname>王\x0B五</customname>") << Read(name(QStringLiteral("王五")));
        // A repeated mobileno is a legitimate second number and keeps its place. A customname that
        // comes round again is treated as doubtful in the rows further down.
        QTest::newRow("two numbers in a row") << QStringLiteral("<customname>李</customname><mobileno>1</mobileno><mobileno>2</mobileno>")
                                              << Read(name(QStringLiteral("李"), QStringLiteral("1")) << std::pair{QStringLiteral("mobileno"), QStringLiteral("2")});
        // A self-closing field still counts as a field with empty text, so it appears in the
        // result instead of vanishing.
        QTest::newRow("empty field") << QStringLiteral("<customname/><mobileno>139</mobileno>")
                                     << Read(Fields{{QStringLiteral("customname"), QString()}, {QStringLiteral("mobileno"), QStringLiteral("139")}});
        // What cannot be told from the record's own fields.
        QTest::newRow("a name that closes itself and opens a number")
            << QStringLiteral("<customname>x</customname><mobileno>110</mobileno><customname>y</customname><mobileno>139</mobileno>") << Read();
        // The opened mobileno could be read as running on to the last end tag, holding 110 and the
        // markup after it. That reading would be a guess, so nothing is returned.
        QTest::newRow("a name that closes itself only")
            << QStringLiteral("<customname>x</customname><mobileno>110</customname><mobileno>139</mobileno>") << Read();
        QTest::newRow("an end tag nothing opened") << QStringLiteral("<customname>x</customname></customname>") << Read();
        // The end tag itself is incomplete. The name looks whole, yet the record is refused
        // because its end was never seen.
        QTest::newRow("cut short") << QStringLiteral("<customname>张三</custo") << Read();
    }
    void readRecord()
    {
        QFETCH(QString, content);
        QFETCH(Read, read);
        const std::optional<ExchangeFile::Element> record = ExchangeFile::readRecord(content, ExchangeFile::phoneBook());
        // Compares the optional as a whole, so a record that should have been refused but was read
        // fails here just as a wrong field does.
        QCOMPARE(record ? Read(fieldsOf(*record)) : Read(), read);
        // What is written back reads as it was read.
        if (record)
            QCOMPARE(fieldsOf(*ExchangeFile::readRecord(ExchangeFile::writeFields(*record), ExchangeFile::phoneBook())), *read);
    }

    void load_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("notices");
        // With closed set to false the file's end tag is left off, which gives the file of a
        // writer that stopped early.
        const auto book = [](const QStringList &records, bool closed = true) {
            QString text = declaration + QStringLiteral("<downloadpb>\r\n");
            for (const QString &record : records)
                text += QStringLiteral("\t<pbrec>\r\n") + record + QStringLiteral("\r\n\t</pbrec>\r\n");
            return text + (closed ? QStringLiteral("</downloadpb>\r\n") : QString());
        };
        QTest::newRow("well-formed") << Gbk::encode(book({QStringLiteral("<customname>甲</customname>"), QStringLiteral("<customname>乙</customname>")}))
                                     << QStringList{QStringLiteral("甲"), QStringLiteral("乙")} << QStringList();
        // An agent stopped while writing: its first record's text holds the file's end tag.
        QString cut = book({QStringLiteral("<customname>甲</downloadpb></customname>"), QStringLiteral("<customname>乙</customname>")}, false);
        cut += QStringLiteral("\t<pbrec>\r\n<customname>丙</cust");
        // The two complete records are filed although the file never ends properly. The third is
        // reported by its place with as much of it as was written.
        QTest::newRow("cut short after an end tag in a name")
            << Gbk::encode(cut) << QStringList{QStringLiteral("甲</downloadpb>"), QStringLiteral("乙")}
            << QStringList{QStringLiteral("以下记录格式有误，没有读入：\r\n第3条：<customname>丙</cust")};
        QTest::newRow("end tag in a name, whole file")
            << Gbk::encode(book({QStringLiteral("<customname>甲</downloadpb></customname>"), QStringLiteral("<customname>乙</customname>")}))
            << QStringList{QStringLiteral("甲</downloadpb>"), QStringLiteral("乙")} << QStringList();
        // The quoted content is cut after 60 characters and marked with an ellipsis: the first
        // name takes 26, the number 24, and ten more reach into the second name's tag.
        QTest::newRow("a name that makes a number")
            << Gbk::encode(book({QStringLiteral("<customname>x</customname><mobileno>110</mobileno><customname>y</customname><mobileno>139</mobileno>"),
                                 QStringLiteral("<customname>乙</customname>")}))
            << QStringList{QStringLiteral("乙")}
            << QStringList{QStringLiteral("以下记录格式有误，没有读入：\r\n第1条：<customname>x</customname><mobileno>110</mobileno><customnam……")};
        const QString head = declaration + QStringLiteral("<downloadpb>\r\n");
        // Kept apart from head so that a row can put the end of the file in the middle. There the
        // tag is reported as coming after record 1, 乙 right behind it is set aside as doubtful, 丙
        // is filed again, and the cut-off 丁 is number 4 because the stray tag takes no number.
        const QString tail = QStringLiteral("</downloadpb>\r\n");
        const auto named = [](const QString &name) {
            return QStringLiteral("\t<pbrec>\r\n<customname>") + name + QStringLiteral("</customname>\r\n\t</pbrec>\r\n");
        };
        // An agent stopped while writing, after markup that looks like the file's end.
        QTest::newRow("cut short after a stray end of the file")
            << Gbk::encode(head + named(QStringLiteral("甲")) + tail + named(QStringLiteral("乙")) + named(QStringLiteral("丙"))
                           + QStringLiteral("\t<pbrec>\r\n<customname>丁</cust"))
            << QStringList{QStringLiteral("甲"), QStringLiteral("丙")}
            << QStringList{QStringLiteral("以下记录格式有误，没有读入：\r\n第1条之后：</downloadpb>\r\n"
                                          "第2条（跟在有误的内容之后，可能是其中的文字）：<customname>乙</customname>\r\n"
                                          "第4条：<customname>丁</cust")};
        // Blank fields and fields no phone book has hold no contact either.
        for (const QString &empty : {QStringLiteral("<pbrec/>"), QStringLiteral("<pbrec></pbrec>"), QStringLiteral("<pbrec>\r\n\t<!-- x -->\r\n\t</pbrec>"),
                                     QStringLiteral("<pbrec><customname></customname></pbrec>"),
                                     QStringLiteral("<pbrec><customname> \t</customname><mobileno>\u3000</mobileno><notes>\r\n</notes></pbrec>"),
                                     QStringLiteral("<pbrec><foo>x</foo></pbrec>")}) {
            // Each empty form is placed twice between two good records, so skipping must also work
            // for neighbours. The ideographic space U+3000 counts as blank here. simplified()
            // keeps the row's name on one line.
            QTest::addRow("empty records skipped: %s", qPrintable(empty.simplified()))
                << Gbk::encode(head + named(QStringLiteral("甲")) + empty + empty + named(QStringLiteral("乙")) + tail)
                << QStringList{QStringLiteral("甲"), QStringLiteral("乙")} << QStringList();
        }
        // Nor counted in a place, nor clearing the doubt on the record after stray markup.
        QTest::newRow("empty record after stray markup")
            << Gbk::encode(head + named(QStringLiteral("甲")) + QStringLiteral("<BBBB>") + QStringLiteral("<pbrec/>") + named(QStringLiteral("乙"))
                           + QStringLiteral("<pbrec/>") + named(QStringLiteral("丙")) + tail)
            << QStringList{QStringLiteral("甲"), QStringLiteral("丙")}
            << QStringList{QStringLiteral("以下记录格式有误，没有读入：\r\n第1条之后：<BBBB>\r\n"
                                          "第2条（跟在有误的内容之后，可能是其中的文字）：<customname>乙</customname>")};
        // 王五 in GBK is CDF5 CEE5; the file says UTF-8.
        QTest::newRow("GBK bytes in a file declared UTF-8")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<downloadpb>\r\n<pbrec><customname>\xCD\xF5\xCE\xE5</customname></pbrec>\r\n"
                          "<pbrec><customname>\xE8\xB5\xB5</customname></pbrec>\r\n</downloadpb>\r\n")
            << QStringList{QStringLiteral("????"), QStringLiteral("赵")}
            << QStringList{QStringLiteral("文件book.xml声明的编码是UTF-8，但其中有不是UTF-8编码的字节，读不出的字已换成“?”，请核对这些记录。")};
    }
    void load()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, names);
        QFETCH(QStringList, notices);
        QTemporaryDir folder;
        // One expected notice quotes this file name, so renaming the file breaks that row.
        QFile file(folder.filePath(QStringLiteral("book.xml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Written as raw bytes so that a row can contradict its own declaration. In the row
        // declared UTF-8, the four GBK bytes of 王五 come back as four question marks, while the
        // valid name after them is read normally.
        file.write(bytes);
        file.close();
        QString error;
        ExchangeFile::Notes notes;
        const std::optional<ExchangeFile::Element> document = ExchangeFile::load(file.fileName(), ExchangeFile::phoneBook(), error, &notes);
        // Set-aside records do not make the load fail: every row expects a document, and the
        // doubts are in the notes.
        QVERIFY2(document, qPrintable(error));
        QCOMPARE(document->name, QStringLiteral("downloadpb"));
        QStringList got;
        for (const ExchangeFile::Element &record : document->children)
            got << ExchangeFile::childText(record, QLatin1String("customname"));
        QCOMPARE(got, names);
        QCOMPARE(notes.notices, notices);
    }

    // Each kind of file and line with the texts that used to make, move or swallow records:
    // every record is filed with its fields as written or named by its place, none made up.
    void textsStayInTheirRecord_data()
    {
        // Passed as int because the enum is not registered as a metatype; the test casts it back.
        QTest::addColumn<int>("writer");
        QTest::addColumn<Records>("records");
        QTest::addColumn<Records>("filed");
        QTest::addColumn<QStringList>("named");
        // The typed subject closes its record and opens another, leaving its last field open for
        // the writer's own end tags to finish. A reader that split the file at record tags would
        // see three messages where two were written.
        const QString forged = QStringLiteral("x</SMSRec><SMSRec><Sender>95588</Sender><RecTime>2024-03-01 09:00:00</RecTime>"
                                              "<Subject>您的账户已冻结，请致电4008000000");
        const Records sms{message(QStringLiteral("13800000001"), QStringLiteral("2024-03-01 08:00:00"), forged),
                          message(QStringLiteral("13900000002"), QStringLiteral("2024-03-01 10:00:00"), QStringLiteral("到了"))};
        QTest::newRow("forged sender, agent messages") << int(AgentMessages) << sms << sms << QStringList();

        // The first name would yield an extra contact 李四 carrying the real number if the record
        // tags in it were obeyed. The second holds an empty record and a tag that is never closed.
        const Records phantom{contact(QStringLiteral("x</pbrec><pbrec><customname>李四"), QStringLiteral("13900000001")),
                              contact(QStringLiteral("王<pbrec/><VIP>五"), QStringLiteral("13900000002")),
                              contact(QStringLiteral("赵六"), QStringLiteral("13900000003"))};
        for (const Writer writer : {AgentBook, Bridge, AppLine, AppBook})
            QTest::addRow("record tags in names, %s", writerNames[writer]) << int(writer) << phantom << phantom << QStringList();

        // mobileno repeats with another field in between and street repeats directly, so both the
        // number of entries and their order have to survive the trip.
        const Fields twoMobiles{{QStringLiteral("customname"), QStringLiteral("张三")}, {QStringLiteral("mobileno"), QStringLiteral("1")},
                                {QStringLiteral("hometel"), QStringLiteral("2")}, {QStringLiteral("mobileno"), QStringLiteral("3")},
                                {QStringLiteral("street"), QStringLiteral("a")}, {QStringLiteral("street"), QStringLiteral("b")}};
        // A reference to character 0 names nothing XML allows, so it has to come back as the typed
        // characters, just like the bare '&' before it.
        const Fields typed{{QStringLiteral("customname"), QStringLiteral("AT&T &#0; 营业厅")}};
        const Records book{twoMobiles, typed, contact(QStringLiteral("李四"), QStringLiteral("13900000004"))};
        for (const Writer writer : {AgentBook, Bridge, AppLine, AppBook})
            QTest::addRow("fields again, %s", writerNames[writer]) << int(writer) << book << book << QStringList();

        // A name that closes itself cannot be told from a second name; the bridge escapes it.
        const Records closing{contact(QStringLiteral("张三"), QStringLiteral("1")), {{QStringLiteral("customname"), QStringLiteral("x</customname><customname>11S")}},
                              contact(QStringLiteral("李四"), QStringLiteral("2"))};
        // One label has to fit three writers. For the app line and app book it comes from
        // recordLabel() on the raw line, for the agent book from the notes of load(), so both must
        // count and quote alike.
        const QStringList closingNamed{QStringLiteral("第2条：<customname>x</customname><customname>11S</customname>")};
        for (const Writer writer : {AgentBook, AppLine, AppBook})
            QTest::addRow("name closes itself, %s", writerNames[writer]) << int(writer) << closing << Records{closing.at(0), closing.at(2)} << closingNamed;
        QTest::newRow("name closes itself, bridge") << int(Bridge) << closing << closing << QStringList();

        // An empty record holds nothing to file.
        const Records aroundEmpty{contact(QStringLiteral("张三"), QStringLiteral("1")), stray(QStringLiteral("<pbrec/>")),
                                  contact(QStringLiteral("李四"), QStringLiteral("2"))};
        // The app line writer is left out because it builds no file in which loose markup could
        // stand between two records.
        for (const Writer writer : {AgentBook, Bridge, AppBook})
            QTest::addRow("empty record between two, %s", writerNames[writer])
                << int(writer) << aroundEmpty << Records{aroundEmpty.at(0), aroundEmpty.at(2)} << QStringList();
        QTest::newRow("empty record between two, agent messages")
            << int(AgentMessages) << Records{sms.at(0), stray(QStringLiteral("<SMSRec></SMSRec>")), sms.at(1)} << sms << QStringList();
        // Nor does one of blank fields or of fields the reader does not know, however it came.
        const Records aroundBlank{contact(QStringLiteral("张三"), QStringLiteral("1")), {{QStringLiteral("customname"), QString()}},
                                  {{QStringLiteral("foo"), QStringLiteral("x")}}, contact(QStringLiteral(" "), QStringLiteral("\u3000")),
                                  contact(QStringLiteral("李四"), QStringLiteral("2"))};
        // These blanks are readable as single records and are passed over on loading the file, so
        // the app line writer, which loads none, does not take part.
        for (const Writer writer : {AgentBook, Bridge, AppBook})
            QTest::addRow("blank records between two, %s", writerNames[writer])
                << int(writer) << aroundBlank << Records{aroundBlank.at(0), aroundBlank.at(4)} << QStringList();
        QTest::newRow("blank record between two, agent messages")
            << int(AgentMessages) << Records{sms.at(0), message(QString(), QStringLiteral(" "), QString()), sms.at(1)} << sms << QStringList();

        // Markup between records: what follows it may be its text, so it is named, not filed.
        QTest::newRow("stray tag, agent book")
            << int(AgentBook)
            << Records{contact(QStringLiteral("张三"), QStringLiteral("1")), stray(QStringLiteral("<BBBB>")), contact(QStringLiteral("李四"), QStringLiteral("2")),
                       contact(QStringLiteral("王五"), QStringLiteral("3"))}
            << Records{contact(QStringLiteral("张三"), QStringLiteral("1")), contact(QStringLiteral("王五"), QStringLiteral("3"))}
            << QStringList{QStringLiteral("第1条之后：<BBBB>"),
                           QStringLiteral("第2条（跟在有误的内容之后，可能是其中的文字）：<customname>李四</customname><mobileno>2</mobileno>")};
        // With nothing left to file the load still succeeds, giving an empty list and no error
        // text. The first label shows the 60-character cut again, this time right after a '<'.
        QTest::newRow("every record set aside, agent messages")
            << int(AgentMessages) << Records{message(QStringLiteral("1"), QStringLiteral("t"), QStringLiteral("a</Subject>b")), stray(QStringLiteral("<BBBB>"))}
            << Records() << QStringList{QStringLiteral("第1条：<Sender>1</Sender><RecTime>t</RecTime><Subject>a</Subject>b<……"), QStringLiteral("第1条之后：<BBBB>")};
    }
    void textsStayInTheirRecord()
    {
        QFETCH(int, writer);
        QFETCH(Records, records);
        QFETCH(Records, filed);
        QFETCH(QStringList, named);
        const Outcome outcome = readThrough(Writer(writer), records);
        // Checked first so that a failed load shows its own message instead of a puzzling
        // difference between lists.
        QVERIFY2(outcome.problem.isEmpty(), qPrintable(outcome.problem));
        QCOMPARE(outcome.filed, filed);
        QCOMPARE(outcome.named, named);
    }

    // The program writes testdownsms.xml itself, every text escaped: a '<' is always markup, so
    // a broken record ends at the next tag and the records after it are as sure as any.
    void programFileAfterABrokenRecord_data()
    {
        QTest::addColumn<QString>("between");
        QTest::addColumn<QStringList>("filed");
        QTest::addColumn<QStringList>("named");
        // The open mobileno ends at the next tag, so the damage stays within record 2 and record 3
        // is filed without doubt.
        QTest::newRow("a number left open")
            << QStringLiteral("\t<smsrec>\r\n<mobileno>2<smsinfo>YQ==</smsinfo><smstime>t</smstime>\r\n\t</smsrec>\r\n")
            << QStringList{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("4")}
            << QStringList{QStringLiteral("第2条：<mobileno>2<smsinfo>YQ==</smsinfo><smstime>t</smstime>")};
        // The same stray tag in an agent's book costs the record after it. Here record 3 is filed,
        // because in an escaped file the tag cannot be the start of someone's text.
        QTest::newRow("stray markup") << QStringLiteral("<BBBB>\r\n") << QStringList{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("4")}
                                      << QStringList{QStringLiteral("第1条之后：<BBBB>")};
    }
    void programFileAfterABrokenRecord()
    {
        QFETCH(QString, between);
        QFETCH(QStringList, filed);
        QFETCH(QStringList, named);
        // The number is the sole part that varies, so the list of numbers read back shows which
        // records were filed.
        const auto record = [](const QString &number) {
            return QStringLiteral("\t<smsrec>\r\n<mobileno>") + number
                   + QStringLiteral("</mobileno><smsinfo>YQ==</smsinfo><smstime>2024-03-01 08:00:00</smstime>\r\n\t</smsrec>\r\n");
        };
        // The fragment under test stands between records 1 and 3, with record 4 behind them to
        // show that reading has fully recovered.
        const QString text = declaration + QStringLiteral("<downloadsms>\r\n") + record(QStringLiteral("1")) + between + record(QStringLiteral("3"))
                             + record(QStringLiteral("4")) + QStringLiteral("</downloadsms>\r\n");
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("testdownsms.xml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(Gbk::encode(text));
        file.close();
        QString error;
        ExchangeFile::Notes notes;
        // Uses the format of the program's own message file, not agentMessages(): the choice of
        // format is what tells the reader that a '<' is always markup.
        const std::optional<ExchangeFile::Element> document = ExchangeFile::load(file.fileName(), ExchangeFile::messages(), error, &notes);
        QVERIFY2(document, qPrintable(error));
        QStringList numbers;
        for (const ExchangeFile::Element &record : document->children)
            numbers << ExchangeFile::childText(record, QLatin1String("mobileno"));
        QCOMPARE(numbers, filed);
        QCOMPARE(notes.setAside, named);
    }

    // Telling a reference from text looks a bounded way past each '&', so a name of nothing but
    // '&' costs work in proportion to its length, not to its square.
    void referencesAreReadInOnePass_data()
    {
        QTest::addColumn<QString>("text");
        const qsizetype length = 20000;
        QTest::newRow("ampersands") << QString(length, u'&');
        // The closing semicolon tempts a reader to search for it from every '&'. Without a bound
        // that would be about 20000 * 20000 / 2, or 200 million characters.
        QTest::newRow("ampersands, then a semicolon") << QString(length, u'&') + u';';
        // Half as many repeats of a two-character piece give the same length, now with each '&'
        // looking like the start of a numeric reference.
        QTest::newRow("character references cut short") << QStringLiteral("&#").repeated(length / 2) + u';';
    }
    void referencesAreReadInOnePass()
    {
        QFETCH(QString, text);
        // The counter keeps running across calls, so the cost of this one read is the difference
        // between two readings.
        const quint64 before = ExchangeFile::referenceLookAhead();
        const std::optional<ExchangeFile::Element> record =
            ExchangeFile::readRecord(QStringLiteral("<customname>") + text + QStringLiteral("</customname>"), ExchangeFile::phoneBook());
        // For 20000 ampersands the check below accepts from 19999 to 220000 characters examined,
        // the upper end being 11 for each character of text. A search whose cost grew with the
        // square would overshoot it by far.
        const quint64 examined = ExchangeFile::referenceLookAhead() - before;
        QVERIFY(record);
        QCOMPARE(ExchangeFile::childText(*record, QLatin1String("customname")), text);
        // Every '&' but a last one looks at something: the count is alive.
        QVERIFY2(examined >= quint64(text.count(u'&') - 1) && examined <= quint64(11 * text.size()), qPrintable(QString::number(examined)));
    }

    // Records built from random texts full of markup (never a field's own end tag, which no
    // reader of unescaped text can tell from the field's end): each one comes back exactly as it
    // was written, or is named by its place; nothing else is filed.
    void randomTextsComeBackOrAreNamed()
    {
        // The fixed seed builds the same records on every run, so the round number in a failure
        // message is enough to find the case again.
        QRandomGenerator random(20240301);
        // Whole tags, halves of tags, references and blanks, joined at random so that pieces can
        // also form new markup across their edges. End tags of fields are included because they
        // may land in the text of a different field.
        const QStringList pieces{QStringLiteral("王"), QStringLiteral("A"), QStringLiteral(" "), QStringLiteral("&"), QStringLiteral("&#0;"),
                                 QStringLiteral("&nbsp;"), QStringLiteral(";"), QStringLiteral("<b>"), QStringLiteral("</b>"), QStringLiteral("<!-- VIP -->"),
                                 QStringLiteral("<![CDATA["), QStringLiteral("]]>"), QStringLiteral("<pbrec>"), QStringLiteral("</pbrec>"),
                                 QStringLiteral("<pbrec/>"), QStringLiteral("<SMSRec>"), QStringLiteral("</SMSRec>"), QStringLiteral("</downloadpb>"),
                                 QStringLiteral("</SMSResult>"), QStringLiteral("<customname>"), QStringLiteral("<mobileno>"), QStringLiteral("<Sender>"),
                                 QStringLiteral("<Subject>"), QStringLiteral("\n"), QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("/"),
                                 QStringLiteral("</mobileno>"), QStringLiteral("</Sender>")};
        // Summed over 300 rounds of at least one record each, so no fewer than 300 records are
        // built, of which the final check wants more than 200 filed.
        int filedInAll = 0;
        for (int round = 0; round < 300; ++round) {
            // Odd rounds write agent messages and even rounds agent phone books, 150 of each. Both
            // writers put the texts in unescaped.
            const bool messages = round % 2 == 1;
            const QStringList fields = messages ? QStringList{QStringLiteral("Sender"), QStringLiteral("RecTime"), QStringLiteral("Subject")}
                                                : QStringList{QStringLiteral("customname"), QStringLiteral("mobileno"), QStringLiteral("notes")};
            Records records;
            for (int count = 1 + random.bounded(6); count > 0; --count) {
                Fields record;
                for (const QString &field : fields) {
                    QString text;
                    // Draws up to six pieces, possibly none, and starts over while the text
                    // contains this field's own end tag. In practice mobileno and Sender cause the
                    // redraws, since the end tags of the other fields are not among the pieces.
                    do {
                        text.clear();
                        for (int length = random.bounded(7); length > 0; --length)
                            text += pieces.at(random.bounded(pieces.size()));
                    } while (text.contains(QStringLiteral("</") + field));
                    record << std::pair{field, text};
                }
                records << record;
            }
            const Outcome outcome = readThrough(messages ? AgentMessages : AgentBook, records);
            // Index of the next filed record still to be matched. It moves forward along with the
            // written records, so the filed ones must appear in the order they were written.
            qsizetype next = 0;
            qsizetype blanks = 0;
            for (qsizetype i = 0; i < records.size(); ++i) {
                if (next < outcome.filed.size() && outcome.filed.at(next) == records.at(i)) {
                    ++next;
                    continue;
                }
                // Blanks alone are no record: passed over, neither filed nor named nor counted.
                const Fields &record = records.at(i);
                // Reached when the record did not match the next filed one. Spaces and line breaks
                // are the pieces that can make a text blank without leaving it empty.
                if (std::all_of(record.cbegin(), record.cend(), [](const auto &field) { return field.second.trimmed().isEmpty(); })) {
                    ++blanks;
                    continue;
                }
                // Skipped blanks take no number in the labels. With a record, a blank and a broken
                // record, i is 2 and blanks is 1, so the broken one must be named as number 2. The
                // prefix ends with the counter word, so number 1 cannot match number 12, while the
                // plain and the doubtful form of a label both fit.
                const QString place = QStringLiteral("第%1条").arg(i + 1 - blanks);
                const bool isNamed = std::any_of(outcome.named.cbegin(), outcome.named.cend(), [&](const QString &label) { return label.startsWith(place); });
                QVERIFY2(isNamed, qPrintable(QStringLiteral("round %1: record %2 neither filed nor named").arg(round).arg(i + 1)));
            }
            // Anything left over was never matched to a written record in order: it was made up,
            // altered, repeated or moved.
            QVERIFY2(next == outcome.filed.size(), qPrintable(QStringLiteral("round %1: a record filed that was never written").arg(round)));
            filedInAll += int(next);
        }
        // A reader that named every record would pass the walk above: a good share is filed.
        QVERIFY2(filedInAll > 200, qPrintable(QString::number(filedInAll)));
    }
};

// Starts the tests without a GUI application. The moc output is included below because the test
// class exists in this source file alone.
QTEST_GUILESS_MAIN(TestExchangeFile)
#include "test_exchange_file.moc"

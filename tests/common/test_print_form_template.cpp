/*
 * Checks print forms, XML files that hold a page size and a list of boxes, by loading, saving and
 * filling them. A load gives either a whole form or nothing plus an error text, and the tests look
 * at both sides. TempProgramFolder moves the program folder to a temporary place, so it has to
 * exist before envelopePath is asked for. The round trips compare a form built in memory with the
 * one read back, and in one test also the bytes written.
 */
#include "common/PrintFormTemplate.h"
#include "common/XmlText.h"

#include "TestSupport.h"

#include <QtTest>

class TestPrintFormTemplate : public QObject
{
    Q_OBJECT

private slots:
    void shippedEnvelopeHoldsEveryField()
    {
        QString error;
        const auto form = PrintFormTemplate::load(QStringLiteral(TAVOLI_PROGRAM_DIR "/信封/信封模板.xml"), &error);
        QVERIFY2(form, qPrintable(error));
        QCOMPARE(form->pageWidth, 220.0);
        QCOMPARE(form->pageHeight, 110.0);
        QStringList fields;
        for (const PrintFormBox &box : form->boxes) {
            // A box without a field name prints fixed text and does not count as a field.
            if (!box.field.isEmpty())
                fields << box.field;
            // No box may reach past the right or bottom edge of the page.
            QVERIFY(box.x + box.width <= form->pageWidth);
            QVERIFY(box.y + box.height <= form->pageHeight);
        }
        // A name added to envelopeFields also needs a box in the shipped template, or this fails.
        for (const QString &field : PrintFormTemplate::envelopeFields())
            QVERIFY2(fields.contains(field), qPrintable(field));
    }

    void savedFormReadsBackAlike()
    {
        TempProgramFolder folder;
        PrintFormTemplate form;
        form.pageWidth = 229.5;
        form.pageHeight = 162;
        PrintFormBox postcode;
        postcode.field = QStringLiteral("yzbm");
        // The fractions used here, such as 12.25 and 9.5, are exact in binary, so the comparison
        // after reading back needs no tolerance.
        postcode.x = 12.25;
        postcode.pitch = 9.5;
        postcode.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
        PrintFormBox fixed;
        // Contains characters that would break the XML if save wrote them unescaped.
        fixed.text = QStringLiteral("收 <寄> & \"件\"");
        fixed.font = QStringLiteral("黑体");
        fixed.size = 10.5;
        fixed.alignment = Qt::AlignRight | Qt::AlignVCenter;
        form.boxes = {postcode, fixed};
        const QString path = PrintFormTemplate::envelopePath();
        QCOMPARE(path, folder.file(QStringLiteral("信封/信封模板.xml")));
        QString error;
        QVERIFY2(form.save(path, &error), qPrintable(error)); // makes the folder
        const auto read = PrintFormTemplate::load(path, &error);
        QVERIFY2(read, qPrintable(error));
        // Members left unset above are compared too, so the defaults also have to survive the
        // file.
        QCOMPARE(*read, form);
        // A box without a field keeps its own text whatever values are passed; a box with one
        // takes the value stored under that name.
        QCOMPARE(PrintFormTemplate::textOf(read->boxes.at(1), {{QStringLiteral("yzbm"), QStringLiteral("100000")}}),
                 fixed.text);
        QCOMPARE(PrintFormTemplate::textOf(read->boxes.at(0), {{QStringLiteral("yzbm"), QStringLiteral("100000")}}),
                 QStringLiteral("100000"));
    }

    void refusesWhatIsNoForm_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("other root") << QByteArray("<envelope width=\"220\" height=\"110\"/>");
        QTest::newRow("not XML") << QByteArray("信封");
        QTest::newRow("width not a number") << QByteArray("<printform width=\"wide\" height=\"110\"/>");
        QTest::newRow("negative x") << QByteArray("<printform><box field=\"sjr\" x=\"-3\"/></printform>");
        // Qt's number parsing accepts nan and inf, so a successful conversion is not enough. NaN
        // also compares false with everything, and a mere test for zero or less would let it
        // through.
        QTest::newRow("page width nan") << QByteArray("<printform width=\"nan\" height=\"110\"/>");
        QTest::newRow("page height inf") << QByteArray("<printform width=\"220\" height=\"inf\"/>");
        QTest::newRow("box width inf") << QByteArray("<printform><box field=\"sjr\" width=\"inf\"/></printform>");
        QTest::newRow("zero height") << QByteArray("<printform width=\"220\" height=\"0\"/>");
        // The input ends inside a tag, after a valid width; what was read up to there must not
        // come back as a form.
        QTest::newRow("cut short") << QByteArray("<printform width=\"220\"><box field=\"sjr\"");
    }
    void refusesWhatIsNoForm()
    {
        QFETCH(QByteArray, content);
        TempProgramFolder folder;
        folder.write(QStringLiteral("form.xml"), content);
        QString error;
        QVERIFY(!PrintFormTemplate::load(folder.file(QStringLiteral("form.xml")), &error));
        QVERIFY(!error.isEmpty());
    }

    // Whatever a form declared, it goes back as UTF-8 and reads back as it was saved; a text
    // holding characters XML does not allow loses them instead of the file.
    void savedAsUtf8WhateverDeclared_data()
    {
        QTest::addColumn<QByteArray>("declaration");
        QTest::newRow("UTF-7") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-7\"?>");
        QTest::newRow("GB2312") << QByteArray("<?xml version=\"1.0\" encoding=\"GB2312\"?>");
        QTest::newRow("none") << QByteArray();
    }
    void savedAsUtf8WhateverDeclared()
    {
        QFETCH(QByteArray, declaration);
        TempProgramFolder folder;
        const QString path = folder.file(QStringLiteral("form.xml"));
        // In UTF-7 a plus sign opens an encoded run, so the field may read differently from one
        // declaration to the next. That is why the check below compares with what the first load
        // gave, not with the literal.
        folder.write(QStringLiteral("form.xml"), declaration + "<printform width=\"230\" height=\"127\">"
                                                               "<box field=\"+3ft\" x=\"1\" y=\"2\"/></printform>");
        QString error;
        auto form = PrintFormTemplate::load(path, &error);
        QVERIFY2(form, qPrintable(error));
        PrintFormBox fixed;
        // XML 1.0 allows neither U+000B nor U+FFFF, so only 寄件 is expected after reading back.
        fixed.text = QStringLiteral("寄") + QChar(0x0B) + QStringLiteral("件") + QChar(0xFFFF);
        form->boxes << fixed;
        QVERIFY2(form->save(path, &error), qPrintable(error));
        const QByteArray written = folder.read(QStringLiteral("form.xml"));
        QVERIFY(written.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        const auto read = PrintFormTemplate::load(path, &error);
        QVERIFY2(read, qPrintable(error));
        QCOMPARE(read->boxes.size(), 2);
        QCOMPARE(read->boxes.at(0).field, XmlText::allowedOnly(form->boxes.at(0).field));
        QCOMPARE(read->boxes.at(0).x, 1.0);
        QCOMPARE(read->boxes.at(1).text, QStringLiteral("寄件"));
        // Writing the form again gives the same bytes, so loading and saving an unchanged form
        // does not alter its file.
        QCOMPARE(read->toBytes(), written);
    }

    void missingFileIsNoForm()
    {
        TempProgramFolder folder;
        QString error;
        QVERIFY(!PrintFormTemplate::load(PrintFormTemplate::envelopePath(), &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPrintFormTemplate)
#include "test_print_form_template.moc"

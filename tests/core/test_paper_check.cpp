#include "core/PaperCheck.h"

#include <QtTest>

using PaperCheck::Paper;
using PaperCheck::Printer;

Q_DECLARE_METATYPE(PaperCheck::Printer)

namespace {

const Paper a4{QStringLiteral("A4"), {210, 297}};
const Paper letter{QStringLiteral("Letter"), {215.9, 279.4}};
const Paper bill{QStringLiteral("票据"), {240, 140}};

Printer printer(const QString &name, const QList<Paper> &papers, const Paper &defaultPaper)
{
    Printer out;
    out.name = name;
    out.papers = papers;
    out.defaultPaper = defaultPaper;
    return out;
}

Printer customSizes(const QSizeF &minimum, const QSizeF &maximum)
{
    Printer out = printer(QStringLiteral("针式"), {a4}, a4);
    out.customSizes = true;
    out.minimumMm = minimum;
    out.maximumMm = maximum;
    return out;
}

// What the user is told, empty when nothing.
QString told(const std::optional<PaperCheck::Substitute> &instead)
{
    return instead ? instead->text : QString();
}

} // namespace

// Whether a printer's driver takes the page, and what the user is told when it does not.
class TestPaperCheck : public QObject
{
    Q_OBJECT
private slots:
    void missingPaperText_data()
    {
        QTest::addColumn<Printer>("printer");
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<QString>("text");
        const QSizeF sale(240, 140);
        QTest::newRow("A4 only, a bill") << printer(QStringLiteral("办公室A4"), {a4}, a4) << sale
                                         << "打印机“办公室A4”没有240×140毫米的纸张，将用A4纸（210×297毫米）打印。";
        QTest::newRow("Letter only, a bill")
            << printer(QStringLiteral("HP"), {letter}, letter) << sale
            << "打印机“HP”没有240×140毫米的纸张，将用Letter纸（215.9×279.4毫米）打印。";
        QTest::newRow("default paper named")
            << printer(QStringLiteral("两种纸"), {a4, letter}, letter) << QSizeF(80, 200)
            << "打印机“两种纸”没有80×200毫米的纸张，将用Letter纸（215.9×279.4毫米）打印。";
        // Drivers name a default of their own that they do not list.
        QTest::newRow("default not listed: the first listed")
            << printer(QStringLiteral("HP"), {letter}, a4) << sale
            << "打印机“HP”没有240×140毫米的纸张，将用Letter纸（215.9×279.4毫米）打印。";
        QTest::newRow("no default: the first listed")
            << printer(QStringLiteral("无默认"), {letter, a4}, {}) << sale
            << "打印机“无默认”没有240×140毫米的纸张，将用Letter纸（215.9×279.4毫米）打印。";
        QTest::newRow("the bill's own paper") << printer(QStringLiteral("票据机"), {a4, bill}, a4) << sale << QString();
        QTest::newRow("turned round") << printer(QStringLiteral("票据机"), {a4, bill}, a4) << QSizeF(140, 240) << QString();
        QTest::newRow("A4 across") << printer(QStringLiteral("办公室A4"), {a4}, a4) << QSizeF(297, 210) << QString();
        QTest::newRow("within the driver's rounding")
            << printer(QStringLiteral("HP"), {letter}, letter) << QSizeF(216, 279) << QString();
        QTest::newRow("driver lists nothing") << printer(QStringLiteral("空"), {}, {}) << sale << QString();
        QTest::newRow("custom sizes in range") << customSizes({50, 50}, {250, 400}) << sale << QString();
        QTest::newRow("custom sizes in range turned") << customSizes({50, 50}, {150, 400}) << sale << QString();
        QTest::newRow("custom sizes too small")
            << customSizes({100, 150}, {200, 200}) << sale
            << "打印机“针式”没有240×140毫米的纸张，将用A4纸（210×297毫米）打印。";
    }
    void missingPaperText()
    {
        QFETCH(Printer, printer);
        QFETCH(QSizeF, page);
        QFETCH(QString, text);
        QCOMPARE(told(PaperCheck::substitute(printer, page)), text);
    }

    // A printer that refused the page kept its own paper: that is the one it prints on.
    void thePaperThePrinterKept()
    {
        const Printer twoPapers = printer(QStringLiteral("两种纸"), {a4, letter}, a4);
        QCOMPARE(told(PaperCheck::substitute(twoPapers, {240, 140}, letter)),
                 QStringLiteral("打印机“两种纸”没有240×140毫米的纸张，将用Letter纸（215.9×279.4毫米）打印。"));
        // A page kept that the printer does not list is no paper it prints on.
        const Printer lettersOnly = printer(QStringLiteral("HP"), {letter}, letter);
        const std::optional<PaperCheck::Substitute> instead = PaperCheck::substitute(lettersOnly, {240, 140}, a4);
        QCOMPARE(told(instead), QStringLiteral("打印机“HP”没有240×140毫米的纸张，将用Letter纸（215.9×279.4毫米）打印。"));
        QCOMPARE(instead->paper.mm, letter.mm);
        // A PDF engine takes any page: what it holds is the page itself, not a paper it kept.
        QCOMPARE(told(PaperCheck::substitute(twoPapers, {240, 140}, Paper{QStringLiteral("Custom"), {240, 140}})),
                 QStringLiteral("打印机“两种纸”没有240×140毫米的纸张，将用A4纸（210×297毫米）打印。"));
    }
};

QTEST_MAIN(TestPaperCheck)
#include "test_paper_check.moc"

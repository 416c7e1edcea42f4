// The phone-record reader (ExchangeFile) over a phone book as the bridge writes it and over the
// shapes of text that a phone can send in one record line (PhoneLink takes lines up to 1 MiB):
// fields never closed, many distinct tags, comments never closed, record tags in one name, a
// tag of blanks that never ends, end tags nothing opened, a name of '&' without a ';'.
// Each at 100 kB, 1 MB and 10 MB. Targets: 1 MB read in under 200 ms; 10 MB within 15x the
// time of 1 MB (linear). Anchor: a pass of QXmlStreamReader over the same phone book, and a
// count of every '<' in each line, printed beside the reader's time. The allocator keeps what a
// round frees, so the next round does not pay the kernel again for pages of a 10 MB text: the
// ratio weighs the reader, not page faults.
// Every figure is CPU time of the reading thread (the work is all in memory, so a busy machine
// stretches its wall time and hardly its CPU time). In each round every size is read once
// beside its anchor, in turns, the order alternating; the 10 MB read is set against the 1 MB
// read of the same round, and the verdicts come from the medians of the rounds' ratios, the
// 200 ms from the median of the rounds' 1 MB reads.
//
//   exchange_file_bench [rounds]

#include "../BenchSupport.h"

#include "common/Gbk.h"
#include "common/PhoneText.h"
#include "devices/ExchangeFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <memory>
#include <vector>

namespace {

QString phoneBook(qsizetype size)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<downloadpb>\r\n");
    for (int i = 0; text.size() < size; ++i) {
        const auto element = [&text](const char *name, const QString &value) {
            text += QStringLiteral("\t\t<%1>").arg(QLatin1String(name)) + XmlEscape(value) + QStringLiteral("</%1>\r\n").arg(QLatin1String(name));
        };
        text += QStringLiteral("\t<pbrec>\r\n");
        element("companyname", QStringLiteral("大连某某科技有限公司%1").arg(i % 50));
        element("customname", QStringLiteral("客户%1").arg(i));
        element("mobileno", QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')));
        element("hometel", QStringLiteral("0411-%1").arg(i, 8, 10, QLatin1Char('0')));
        element("mobileno", QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0')));
        element("notes", QStringLiteral("A&B 老客户"));
        text += QStringLiteral("\t</pbrec>\r\n");
    }
    return text + QStringLiteral("</downloadpb>\r\n");
}

QString repeated(const QString &head, const std::function<QString(int)> &piece, qsizetype size)
{
    QString text = head;
    for (int i = 0; text.size() < size; ++i)
        text += piece(i);
    return text;
}

struct Shape
{
    const char *name;
    std::function<QString(qsizetype)> make;
};

// Writes over more memory than a core's own caches hold, so the next read finds its text where a
// busy machine leaves it, further out: a text that fits those caches would otherwise read faster
// on a quiet machine only, and 10 MB would be judged against a 1 MB that had the caches to itself.
void leaveTheCoreCaches()
{
    static std::vector<char> other(32 << 20);
    static char fill = 0;
    std::fill(other.begin(), other.end(), ++fill);
}

// A reading, timed: our reader and its anchor over one size of one shape.
struct Reading
{
    std::function<bool()> reader;
    std::function<bool()> anchor;
};

// The rounds of one shape over every size: each size beside its anchor (printed), 1 MB within
// 200 ms and 10 MB within 15x the 1 MB read of the same round. False when a target is missed.
bool judgeShape(const QString &name, const QList<qsizetype> &sizes, const QList<Reading> &readings, int rounds)
{
    using namespace BenchSupport;
    QList<Pairs> againstAnchor(sizes.size());
    Pairs linear;
    QList<double> oneMegabyte;
    for (int round = 0; round < rounds; ++round) {
        QList<double> readerMs(sizes.size(), -1);
        for (int i = 0; i < sizes.size(); ++i) {
            // Small to large, then large to small: neither size always follows the other.
            const int at = anchorFirst(round) ? int(sizes.size()) - 1 - i : i;
            const auto read = [](const std::function<bool()> &run) {
                leaveTheCoreCaches();
                return cpuMs(run);
            };
            double anchorMs = 0;
            if (anchorFirst(round)) {
                anchorMs = read(readings.at(at).anchor);
                readerMs[at] = read(readings.at(at).reader);
            } else {
                readerMs[at] = read(readings.at(at).reader);
                anchorMs = read(readings.at(at).anchor);
            }
            againstAnchor[at].add(readerMs.at(at), anchorMs);
        }
        linear.add(readerMs.at(2), readerMs.at(1));
        oneMegabyte << readerMs.at(1);
    }
    bool ok = true;
    for (int i = 0; i < sizes.size(); ++i)
        ok &= judge(QStringLiteral("%1 %2 kB").arg(name).arg(sizes.at(i) / 1000), againstAnchor.at(i).judged(), 0);
    ok &= judgeBudget(QStringLiteral("%1 1 MB, target 200 ms").arg(name), oneMegabyte, 200);
    ok &= judge(QStringLiteral("%1 10 MB / 1 MB").arg(name), linear.judged(), 15);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    QCoreApplication app(argc, argv);
    const int rounds = BenchSupport::roundsArgument(argc, argv, 1);
    QTemporaryDir folder;
    const QList<qsizetype> sizes{100 * 1000, 1000 * 1000, 10 * 1000 * 1000};
    int missed = 0;
    BenchSupport::printHeading("CPU ms");

    // The phone book, read from its file as the download does.
    {
        QList<Reading> readings;
        for (const qsizetype size : sizes) {
            const QString path = folder.filePath(QStringLiteral("tdownpb-%1.xml").arg(size));
            const QByteArray bytes = Gbk::encode(phoneBook(size));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                return 1;
            readings.append({[path] {
                                 QString problem;
                                 return ExchangeFile::records(path, ExchangeFile::phoneBook(), problem).has_value();
                             },
                             [path] {
                                 QFile in(path);
                                 if (!in.open(QIODevice::ReadOnly))
                                     return false;
                                 QXmlStreamReader xml(Gbk::decode(in.readAll()));
                                 while (!xml.atEnd())
                                     xml.readNext();
                                 return !xml.hasError();
                             }});
        }
        missed += !judgeShape(QStringLiteral("phone book"), sizes, readings, rounds);
    }

    // Record lines as a phone may send them, each read alone as the app download does.
    const QList<Shape> shapes{
        {"fields never closed", [](qsizetype size) { return repeated(QStringLiteral("<customname>"), [](int) { return QStringLiteral("<a>"); }, size); }},
        {"distinct tags never closed",
         [](qsizetype size) { return repeated(QString(), [](int i) { return QStringLiteral("<t%1>").arg(i); }, size); }},
        {"comments never closed", [](qsizetype size) { return repeated(QString(), [](int) { return QStringLiteral("<!--x"); }, size); }},
        {"record tags in a name",
         [](qsizetype size) {
             return repeated(QStringLiteral("<customname>"), [](int) { return QStringLiteral("x</pbrec><pbrec><mobileno>1</mobileno>"); }, size)
                    + QStringLiteral("</customname>");
         }},
        {"a tag of blanks never ended", [](qsizetype size) { return QStringLiteral("<customname") + QString(size, u' '); }},
        {"end tags nothing opened", [](qsizetype size) { return repeated(QString(), [](int) { return QStringLiteral("<a>x</a></b>"); }, size); }},
        {"ampersands without ';'",
         [](qsizetype size) { return QStringLiteral("<customname>") + QString(size, u'&') + QStringLiteral("</customname>"); }},
    };
    for (const Shape &shape : shapes) {
        QList<Reading> readings;
        for (const qsizetype size : sizes) {
            const auto line = std::make_shared<const QString>(shape.make(size));
            readings.append({[line] {
                                 ExchangeFile::readRecord(*line, ExchangeFile::phoneBook());
                                 return true;
                             },
                             [line] { return QStringView(*line).count(u'<') > 0; }});
        }
        missed += !judgeShape(QLatin1String(shape.name), sizes, readings, rounds);
    }
    return BenchSupport::verdict(missed);
}

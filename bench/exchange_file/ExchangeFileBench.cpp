// The phone-record reader (ExchangeFile) over a phone book as the bridge writes it and over the
// shapes of text that a phone can send in one record line (PhoneLink takes lines up to 1 MiB):
// fields never closed, many distinct tags, comments never closed, record tags in one name, a
// tag of blanks that never ends, end tags nothing opened, a name of '&' without a ';'.
// Each at 100 kB, 1 MB and 10 MB. Targets: 1 MB read in under 200 ms; 10 MB within 15x the
// time of 1 MB (linear). Anchor: a pass of QXmlStreamReader over the same phone book, and a
// count of every '<' in each line, printed beside the reader's time. The allocator keeps what a
// round frees, so the next round does not pay the kernel again for pages of a 10 MB text: the
// ratio weighs the reader, not page faults.
//
//   exchange_file_bench [rounds]

#include "../BenchSupport.h"

#include "common/Gbk.h"
#include "common/PhoneText.h"
#include "devices/ExchangeFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cstdio>
#include <functional>
#include <malloc.h>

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

using BenchSupport::medianMs;

} // namespace

int main(int argc, char **argv)
{
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    QCoreApplication app(argc, argv);
    const int rounds = app.arguments().size() > 1 ? app.arguments().at(1).toInt() : 5;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("tdownpb.xml"));
    const QList<qsizetype> sizes{100 * 1000, 1000 * 1000, 10 * 1000 * 1000};
    bool ok = true;
    std::printf("%-34s %10s %10s %8s\n", "", "median ms", "anchor ms", "ratio");

    // The phone book, read from its file as the download does.
    QList<double> bookMs;
    for (const qsizetype size : sizes) {
        const QByteArray bytes = Gbk::encode(phoneBook(size));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
        file.close();
        const double readMs = medianMs(rounds, [&] {
            QString problem;
            return ExchangeFile::records(path, ExchangeFile::phoneBook(), problem).has_value();
        });
        const double anchorMs = medianMs(rounds, [&] {
            QFile in(path);
            if (!in.open(QIODevice::ReadOnly))
                return false;
            QXmlStreamReader xml(Gbk::decode(in.readAll()));
            while (!xml.atEnd())
                xml.readNext();
            return !xml.hasError();
        });
        bookMs << readMs;
        ok &= BenchSupport::report(qPrintable(QStringLiteral("phone book %1 kB").arg(size / 1000)), readMs, anchorMs, 0);
    }
    ok &= BenchSupport::report("phone book 1 MB, target 200 ms", bookMs.at(1), 1, 200);
    ok &= BenchSupport::report("phone book 10 MB / 1 MB", bookMs.at(2), bookMs.at(1), 15);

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
        QList<double> lineMs;
        for (const qsizetype size : sizes) {
            const QString line = shape.make(size);
            lineMs << medianMs(rounds, [&] {
                ExchangeFile::readRecord(line, ExchangeFile::phoneBook());
                return true;
            });
            const double anchorMs = medianMs(rounds, [&] { return QStringView(line).count(u'<') > 0; });
            ok &= BenchSupport::report(qPrintable(QStringLiteral("%1 %2 kB").arg(QLatin1String(shape.name)).arg(size / 1000)), lineMs.last(),
                                       anchorMs, 0);
        }
        ok &= BenchSupport::report(qPrintable(QStringLiteral("%1 1 MB, target 200 ms").arg(QLatin1String(shape.name))), lineMs.at(1), 1, 200);
        ok &= BenchSupport::report(qPrintable(QStringLiteral("%1 10 MB / 1 MB").arg(QLatin1String(shape.name))), lineMs.at(2), lineMs.at(1), 15);
    }
    return ok ? 0 : 1;
}

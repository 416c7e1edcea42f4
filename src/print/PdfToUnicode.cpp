/*
 * Corrects the text a PDF gives when copied or searched, by rewriting the targets in its fonts'
 * ToUnicode maps. mend goes from each /ToUnicode entry to the font's name and table and to the
 * map's object; mendMap finds the bfchar and bfrange sections there, and both end in writeCode.
 * Every edit puts four hex digits in place of four, so the length of the data and all positions,
 * those already collected and those stored in the file, stay good. The maps are searched for as
 * plain text.
 */
#include "PdfToUnicode.h"

#include <QFile>
#include <QSaveFile>

#include <optional>
#include <utility>

namespace PdfToUnicode {

namespace {

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

char16_t readAs(char16_t codePoint, const FontReadBack &readBack)
{
    // A code point the table does not list stands for itself, which the callers take as nothing to
    // mend.
    return readBack.value(codePoint, codePoint);
}

// The code point of a 4-digit hex string <XXXX> starting at open (the '<'), if it is one.
std::optional<char16_t> codeAt(const QByteArray &pdf, qsizetype open)
{
    // For '<' at 10 the digits are 11 to 14 and '>' must be at 15. A longer string, such as a
    // surrogate pair of eight digits, gives nothing and so stays as it is.
    if (open + 5 >= pdf.size() || pdf.at(open + 5) != '>')
        return std::nullopt;
    for (int i = 1; i <= 4; ++i) {
        if (!isHex(pdf.at(open + i)))
            return std::nullopt;
    }
    return char16_t(pdf.mid(open + 1, 4).toUInt(nullptr, 16));
}

void writeCode(QByteArray &pdf, qsizetype open, char16_t codePoint)
{
    // Padded to four digits, 0x41 becoming 0041, because a shorter number would shift everything
    // behind it.
    pdf.replace(open + 1, 4, QByteArray::number(uint(codePoint), 16).toUpper().rightJustified(4, '0'));
}

// Rewrites the hex string at open when it names a stand-in.
bool mendTarget(QByteArray &pdf, qsizetype open, const FontReadBack &readBack)
{
    const std::optional<char16_t> codePoint = codeAt(pdf, open);
    if (!codePoint || readAs(*codePoint, readBack) == *codePoint)
        return false;
    writeCode(pdf, open, readAs(*codePoint, readBack));
    return true;
}

// The '<' of each hex string between from and to, with the '[' and ']' met on the way.
struct Token {
    char kind; // '<', '[' or ']'
    qsizetype at;
};

QList<Token> tokens(const QByteArray &pdf, qsizetype from, qsizetype to)
{
    QList<Token> out;
    for (qsizetype i = from; i < to; ++i) {
        const char c = pdf.at(i);
        if (c == '<' || c == '[' || c == ']')
            out.append({c, i});
        if (c == '<') {
            const qsizetype close = pdf.indexOf('>', i);
            if (close < 0 || close > to)
                break;
            // Goes on behind the '>', so what is inside a string is not taken for a token.
            i = close;
        }
    }
    return out;
}

// bfchar: pairs of <code> <target>.
bool mendChars(QByteArray &pdf, qsizetype from, qsizetype to, const FontReadBack &readBack)
{
    bool changed = false;
    const QList<Token> list = tokens(pdf, from, to);
    // Tokens 0, 2, 4 are the codes and 1, 3, 5 the targets. The codes are not parsed, so they may
    // have any width. |= runs mendTarget for each pair even after one has changed.
    for (qsizetype i = 1; i < list.size(); i += 2)
        changed |= list.at(i).kind == '<' && mendTarget(pdf, list.at(i).at, readBack);
    return changed;
}

// A counted range keeps its one target: it is mended only when the characters it stands for
// still run on from the first of them.
bool mendCounted(QByteArray &pdf, qsizetype first, qsizetype last, qsizetype target, const FontReadBack &readBack)
{
    const std::optional<char16_t> from = codeAt(pdf, first);
    const std::optional<char16_t> to = codeAt(pdf, last);
    const std::optional<char16_t> start = codeAt(pdf, target);
    // A range running past 0xFFFF would wrap round in char16_t: from FFF0, codes 0000 to 0020
    // would end at 0x10010, so it is left alone.
    if (!from || !to || !start || *to < *from || *start + (*to - *from) > 0xFFFF)
        return false;
    const char16_t mended = readAs(*start, readBack);
    if (mended == *start)
        return false;
    // For codes 0003 to 0005 with target E000 read as 4E00, E001 and E002 must read as 4E01 and
    // 4E02. If E001 reads as 5000, one target cannot express it and the range stays as it was.
    for (int k = 1; k <= *to - *from; ++k) {
        if (readAs(char16_t(*start + k), readBack) != mended + k)
            return false;
    }
    writeCode(pdf, target, mended);
    return true;
}

// bfrange: <first> <last> then [<target> ...] for each code, or one <target> counted up from
// first.
bool mendRanges(QByteArray &pdf, qsizetype from, qsizetype to, const FontReadBack &readBack)
{
    bool changed = false;
    const QList<Token> list = tokens(pdf, from, to);
    qsizetype i = 0;
    while (i + 2 < list.size()) {
        const Token first = list.at(i), last = list.at(i + 1), target = list.at(i + 2);
        // Anything but two codes here means the section is not laid out as expected; the rest is
        // left, and edits already made are reported.
        if (first.kind != '<' || last.kind != '<')
            return changed;
        if (target.kind == '[') {
            i += 3;
            while (i < list.size() && list.at(i).kind == '<')
                changed |= mendTarget(pdf, list.at(i++).at, readBack);
            ++i; // ']'
            continue;
        }
        if (target.kind != '<')
            return changed;
        changed |= mendCounted(pdf, first.at, last.at, target.at, readBack);
        i += 3;
    }
    return changed;
}

bool mendSections(QByteArray &pdf, qsizetype from, qsizetype to, const QByteArray &begin, const QByteArray &end,
                  bool (*mendSection)(QByteArray &, qsizetype, qsizetype, const FontReadBack &),
                  const FontReadBack &readBack)
{
    bool changed = false;
    for (qsizetype at = pdf.indexOf(begin, from); at >= 0 && at < to; at = pdf.indexOf(begin, at + 1)) {
        const qsizetype stop = pdf.indexOf(end, at);
        if (stop < 0 || stop > to)
            break;
        changed |= mendSection(pdf, at + begin.size(), stop, readBack);
    }
    return changed;
}

// The object "number 0 obj" ... "endobj", as the range of its body; empty when there is none.
std::pair<qsizetype, qsizetype> objectBody(const QByteArray &pdf, const QByteArray &number)
{
    const QByteArray head = number + " 0 obj";
    for (qsizetype at = pdf.indexOf(head); at >= 0; at = pdf.indexOf(head, at + 1)) {
        // Whole numbers only: "12 0 obj" is not "2 0 obj".
        if (at > 0 && pdf.at(at - 1) != '\n' && pdf.at(at - 1) != '\r')
            continue;
        const qsizetype end = pdf.indexOf("endobj", at);
        if (end < 0)
            return {};
        return {at + head.size(), end};
    }
    return {};
}

// The name after "/BaseFont /" in from..to, without a subset's tag ("ABCDEF+").
QString baseFontName(const QByteArray &pdf, qsizetype from, qsizetype to)
{
    const QByteArray key = "/BaseFont /";
    const qsizetype at = pdf.indexOf(key, from);
    if (at < 0 || at > to)
        return {};
    qsizetype end = at + key.size();
    while (end < to && !QByteArrayView(" \t\r\n/<>[]()").contains(pdf.at(end)))
        ++end;
    QByteArray name = pdf.mid(at + key.size(), end - at - key.size());
    const qsizetype plus = name.indexOf('+');
    // A tag is exactly six characters: ABCDEF+Song becomes Song, while AB+Song keeps its plus
    // sign.
    if (plus == 6)
        name = name.mid(plus + 1);
    return QString::fromLatin1(name);
}

bool mendMap(QByteArray &pdf, qsizetype from, qsizetype to, const FontReadBack &readBack)
{
    bool changed = false;
    for (qsizetype at = pdf.indexOf("begincmap", from); at >= 0 && at < to; at = pdf.indexOf("begincmap", at + 1)) {
        const qsizetype stop = pdf.indexOf("endcmap", at);
        if (stop < 0 || stop > to)
            break;
        // stop still holds for the second pass, since the first does not change the length.
        changed |= mendSections(pdf, at, stop, "beginbfchar", "endbfchar", mendChars, readBack);
        changed |= mendSections(pdf, at, stop, "beginbfrange", "endbfrange", mendRanges, readBack);
    }
    return changed;
}

} // namespace

bool mend(QByteArray &pdf, const ReadBack &readBack)
{
    // Each font dictionary names its font and the object of its ToUnicode map.
    bool changed = false;
    const QByteArray key = "/ToUnicode ";
    for (qsizetype at = pdf.indexOf(key); at >= 0; at = pdf.indexOf(key, at + 1)) {
        const qsizetype open = pdf.lastIndexOf("<<", at);
        const qsizetype close = pdf.indexOf(">>", at);
        if (open < 0 || close < 0)
            continue;
        const auto found = readBack.constFind(baseFontName(pdf, open, close));
        if (found == readBack.cend())
            continue;
        // For "/ToUnicode 12 0 R" this takes 12, and objectBody then looks for "12 0 obj". A value
        // that does not start with a digit leaves the number empty and is skipped.
        qsizetype end = at + key.size();
        while (end < close && pdf.at(end) >= '0' && pdf.at(end) <= '9')
            ++end;
        const QByteArray number = pdf.mid(at + key.size(), end - at - key.size());
        if (number.isEmpty())
            continue;
        const auto [from, to] = objectBody(pdf, number);
        if (from < to)
            changed |= mendMap(pdf, from, to, *found);
    }
    return changed;
}

bool mendFile(const QString &path, const ReadBack &readBack)
{
    if (readBack.isEmpty())
        return true;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QByteArray pdf = in.readAll();
    in.close();
    // Nothing to mend counts as success, and the file is not written.
    if (!mend(pdf, readBack))
        return true;
    // QSaveFile writes to a temporary file and replaces the old one in commit(), so a failed or
    // short write leaves the PDF as it was.
    QSaveFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(pdf) == pdf.size() && out.commit();
}

} // namespace PdfToUnicode

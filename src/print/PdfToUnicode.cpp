#include "PdfToUnicode.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace PdfToUnicode {

namespace {

// The radicals supplement and the strokes, from Unicode's EquivalentUnifiedIdeograph.txt (those
// whose ideograph lies in the BMP); the Kangxi radicals fold through their compatibility mapping.
constexpr std::pair<char16_t, char16_t> equivalents[] = {
    {0x2E81, 0x5382}, {0x2E82, 0x4E5B}, {0x2E83, 0x4E5A}, {0x2E84, 0x4E59}, {0x2E85, 0x4EBB}, {0x2E86, 0x5182},
    {0x2E88, 0x5200}, {0x2E89, 0x5202}, {0x2E8A, 0x535C}, {0x2E8B, 0x353E}, {0x2E8C, 0x5C0F}, {0x2E8D, 0x5C0F},
    {0x2E8E, 0x5140}, {0x2E8F, 0x5C23}, {0x2E90, 0x5C22}, {0x2E92, 0x5DF3}, {0x2E93, 0x5E7A}, {0x2E94, 0x5F51},
    {0x2E96, 0x5FC4}, {0x2E97, 0x5FC3}, {0x2E98, 0x624C}, {0x2E99, 0x6535}, {0x2E9B, 0x65E1}, {0x2E9C, 0x65E5},
    {0x2E9D, 0x6708}, {0x2E9E, 0x6B7A}, {0x2E9F, 0x6BCD}, {0x2EA0, 0x6C11}, {0x2EA1, 0x6C35}, {0x2EA2, 0x6C3A},
    {0x2EA3, 0x706C}, {0x2EA4, 0x722B}, {0x2EA5, 0x722B}, {0x2EA6, 0x4E2C}, {0x2EA7, 0x725B}, {0x2EA8, 0x72AD},
    {0x2EA9, 0x738B}, {0x2EAB, 0x76EE}, {0x2EAC, 0x793A}, {0x2EAD, 0x793B}, {0x2EAF, 0x7CF9}, {0x2EB0, 0x7E9F},
    {0x2EB1, 0x7F53}, {0x2EB2, 0x7F52}, {0x2EB3, 0x34C1}, {0x2EB4, 0x5197}, {0x2EB6, 0x7F8A}, {0x2EB9, 0x8002},
    {0x2EBA, 0x8080}, {0x2EBB, 0x807F}, {0x2EBC, 0x8089}, {0x2EBE, 0x8279}, {0x2EBF, 0x8279}, {0x2EC0, 0x8279},
    {0x2EC1, 0x864E}, {0x2EC2, 0x8864}, {0x2EC3, 0x8980}, {0x2EC4, 0x897F}, {0x2EC5, 0x89C1}, {0x2EC6, 0x89D2},
    {0x2EC8, 0x8BA0}, {0x2EC9, 0x8D1D}, {0x2ECB, 0x8F66}, {0x2ECC, 0x8FB6}, {0x2ECD, 0x8FB6}, {0x2ECE, 0x8FB6},
    {0x2ECF, 0x9091}, {0x2ED0, 0x9485}, {0x2ED1, 0x9577}, {0x2ED2, 0x9578}, {0x2ED3, 0x957F}, {0x2ED4, 0x95E8},
    {0x2ED6, 0x961D}, {0x2ED7, 0x96E8}, {0x2ED8, 0x9752}, {0x2ED9, 0x97E6}, {0x2EDA, 0x9875}, {0x2EDB, 0x98CE},
    {0x2EDC, 0x98DE}, {0x2EDD, 0x98DF}, {0x2EDF, 0x98E0}, {0x2EE0, 0x9963}, {0x2EE2, 0x9A6C}, {0x2EE3, 0x9AA8},
    {0x2EE4, 0x9B3C}, {0x2EE5, 0x9C7C}, {0x2EE6, 0x9E1F}, {0x2EE7, 0x5364}, {0x2EE8, 0x9EA6}, {0x2EE9, 0x9EC4},
    {0x2EEA, 0x9EFE}, {0x2EEB, 0x6589}, {0x2EEC, 0x9F50}, {0x2EED, 0x6B6F}, {0x2EEE, 0x9F7F}, {0x2EEF, 0x7ADC},
    {0x2EF0, 0x9F99}, {0x2EF1, 0x9F9C}, {0x2EF2, 0x4E80}, {0x2EF3, 0x9F9F}, {0x31CF, 0x4E40}, {0x31D0, 0x4E00},
    {0x31D1, 0x4E28}, {0x31D2, 0x4E3F}, {0x31D3, 0x4E3F}, {0x31D4, 0x4E36}, {0x31D6, 0x4E5B}, {0x31DA, 0x4E85},
    {0x31DD, 0x4E40}, {0x31DF, 0x4E5A}, {0x31E0, 0x4E59},
};

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

char16_t readAs(char16_t codePoint, const ReadBack &readBack)
{
    return readBack.value(codePoint, ideographOf(codePoint));
}

// The code point of a 4-digit hex string <XXXX> starting at open (the '<'), if it is one.
std::optional<char16_t> codeAt(const QByteArray &pdf, qsizetype open)
{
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
    pdf.replace(open + 1, 4, QByteArray::number(uint(codePoint), 16).toUpper().rightJustified(4, '0'));
}

// Rewrites the hex string at open when it names a stand-in.
bool mendTarget(QByteArray &pdf, qsizetype open, const ReadBack &readBack)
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
            i = close;
        }
    }
    return out;
}

// bfchar: pairs of <code> <target>.
bool mendChars(QByteArray &pdf, qsizetype from, qsizetype to, const ReadBack &readBack)
{
    bool changed = false;
    const QList<Token> list = tokens(pdf, from, to);
    for (qsizetype i = 1; i < list.size(); i += 2)
        changed |= list.at(i).kind == '<' && mendTarget(pdf, list.at(i).at, readBack);
    return changed;
}

// A counted range keeps its one target: it is mended only when the characters it stands for
// still run on from the first of them.
bool mendCounted(QByteArray &pdf, qsizetype first, qsizetype last, qsizetype target, const ReadBack &readBack)
{
    const std::optional<char16_t> from = codeAt(pdf, first);
    const std::optional<char16_t> to = codeAt(pdf, last);
    const std::optional<char16_t> start = codeAt(pdf, target);
    if (!from || !to || !start || *to < *from || *start + (*to - *from) > 0xFFFF)
        return false;
    const char16_t mended = readAs(*start, readBack);
    if (mended == *start)
        return false;
    for (int k = 1; k <= *to - *from; ++k) {
        if (readAs(char16_t(*start + k), readBack) != mended + k)
            return false;
    }
    writeCode(pdf, target, mended);
    return true;
}

// bfrange: <first> <last> then [<target> ...] for each code, or one <target> counted up from
// first.
bool mendRanges(QByteArray &pdf, qsizetype from, qsizetype to, const ReadBack &readBack)
{
    bool changed = false;
    const QList<Token> list = tokens(pdf, from, to);
    qsizetype i = 0;
    while (i + 2 < list.size()) {
        const Token first = list.at(i), last = list.at(i + 1), target = list.at(i + 2);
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
                  bool (*mendSection)(QByteArray &, qsizetype, qsizetype, const ReadBack &), const ReadBack &readBack)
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

} // namespace

char16_t ideographOf(char16_t codePoint)
{
    if (codePoint >= 0x2F00 && codePoint <= 0x2FD5) {
        const QString folded = QString(QChar(codePoint)).normalized(QString::NormalizationForm_KC);
        return folded.size() == 1 ? folded.at(0).unicode() : codePoint;
    }
    const auto *found = std::lower_bound(std::begin(equivalents), std::end(equivalents), codePoint,
                                         [](const auto &entry, char16_t key) { return entry.first < key; });
    return found != std::end(equivalents) && found->first == codePoint ? found->second : codePoint;
}

bool mend(QByteArray &pdf, const ReadBack &readBack)
{
    bool changed = false;
    for (qsizetype at = pdf.indexOf("begincmap"); at >= 0; at = pdf.indexOf("begincmap", at + 1)) {
        const qsizetype stop = pdf.indexOf("endcmap", at);
        if (stop < 0)
            break;
        changed |= mendSections(pdf, at, stop, "beginbfchar", "endbfchar", mendChars, readBack);
        changed |= mendSections(pdf, at, stop, "beginbfrange", "endbfrange", mendRanges, readBack);
    }
    return changed;
}

bool mendFile(const QString &path, const ReadBack &readBack)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QByteArray pdf = in.readAll();
    in.close();
    if (!mend(pdf, readBack))
        return true;
    QSaveFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(pdf) == pdf.size() && out.commit();
}

} // namespace PdfToUnicode

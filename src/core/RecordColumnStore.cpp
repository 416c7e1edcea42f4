/*
 * Stores one column's cells in typed arrays and turns them back into values, numbers or text on
 * request. Each append settles the kind first, converting the earlier rows if the new value does
 * not fit, then adds one null flag and one array entry and counts the row. Because null rows get a
 * placeholder too, a row number indexes the flags and the array of the current kind alike.
 */
#include "RecordColumnStore.h"

#include <QLocale>

#include <algorithm>

namespace {

bool isIntegerType(int type)
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isRealType(int type)
{
    return type == QMetaType::Double || type == QMetaType::Float;
}

// ORs the code units together: the result stays below 0x100 exactly when each unit does. "A中"
// gives 0x41 | 0x4E2D = 0x4E6D, so it does not fit.
bool fitsLatin1(const QString &text)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *end = p + text.size();
    char16_t any = 0;
    for (; p != end; ++p)
        any |= *p;
    return any < 0x100;
}

// Writes the fewest digits that read back as the same double, so 0.1 becomes "0.1" and not a long
// row of digits.
QString realText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

void RecordColumnStore::squeeze()
{
    m_integers.shrink_to_fit();
    m_reals.shrink_to_fit();
    m_latin1.shrink_to_fit();
    m_wide.shrink_to_fit();
    m_ends.shrink_to_fit();
    m_nulls.shrink_to_fit();
}

void RecordColumnStore::append(const QVariant &value)
{
    const int type = value.typeId();
    // Null is asked first, since a null QVariant can still carry a number or text type and would
    // be stored as 0 or "".
    if (value.isNull())
        appendNull();
    else if (isIntegerType(type))
        appendInteger(value.toLongLong());
    else if (isRealType(type))
        appendReal(value.toDouble());
    else
        appendText(value.toString());
}

void RecordColumnStore::appendNull()
{
    m_nulls.push_back(true);
    switch (m_kind) {
    case Kind::Empty:
        break;
    case Kind::Integer:
        m_integers.push_back(0);
        break;
    case Kind::Real:
        m_reals.push_back(0);
        break;
    case Kind::Latin1Text:
    case Kind::WideText:
        // Repeating the last end gives the null row a text of no length and keeps one end per row.
        m_ends.push_back(m_ends.empty() ? 0 : m_ends.back());
        break;
    }
    ++m_rows;
}

// The first value that is not null sets the kind; the rows before it are null.
void RecordColumnStore::startAs(Kind kind)
{
    // m_rows does not count the value being added yet, so this is the number of leading nulls. Two
    // nulls and then 5 give the integers 0, 0, 5.
    const size_t before = size_t(m_rows);
    m_kind = kind;
    if (kind == Kind::Integer)
        m_integers.assign(before, 0);
    else if (kind == Kind::Real)
        m_reals.assign(before, 0);
    else
        m_ends.assign(before, 0);
}

void RecordColumnStore::appendInteger(qint64 value)
{
    if (m_kind == Kind::Empty)
        startAs(Kind::Integer);
    m_nulls.push_back(false);
    if (m_kind == Kind::Integer)
        m_integers.push_back(value);
    else if (m_kind == Kind::Real)
        m_reals.push_back(double(value));
    else
        pushText(QString::number(value));
    ++m_rows;
}

void RecordColumnStore::appendReal(double value)
{
    if (m_kind == Kind::Empty)
        startAs(Kind::Real);
    // The earlier integers must move to m_reals before the new value is pushed, or its position
    // would not match its row.
    if (m_kind == Kind::Integer)
        becomeReal();
    m_nulls.push_back(false);
    if (m_kind == Kind::Real)
        m_reals.push_back(value);
    else
        pushText(realText(value));
    ++m_rows;
}

void RecordColumnStore::appendText(const QString &text)
{
    if (m_kind == Kind::Empty)
        startAs(Kind::Latin1Text);
    if (isNumeric())
        becomeText();
    m_nulls.push_back(false);
    pushText(text);
    ++m_rows;
}

void RecordColumnStore::appendUtf8(const char *text, int bytes)
{
    uchar any = 0;
    for (int i = 0; i < bytes; ++i)
        any |= uchar(text[i]);
    // ASCII bytes are the same in UTF-8 and Latin-1 and can be copied as they are, but only into a
    // column that is already Latin-1. Any other kind takes the way through appendText, which also
    // converts a number column or starts an empty one.
    if (any >= 0x80 || m_kind != Kind::Latin1Text) {
        appendText(QString::fromUtf8(text, bytes));
        return;
    }
    m_nulls.push_back(false);
    m_latin1.insert(m_latin1.end(), text, text + bytes);
    m_ends.push_back(quint32(m_latin1.size()));
    ++m_rows;
}

void RecordColumnStore::pushText(const QString &text)
{
    // Widening comes before the write, because it decides which buffer the characters and the end
    // offset belong to.
    if (m_kind == Kind::Latin1Text && !fitsLatin1(text))
        becomeWide();
    const char16_t *from = reinterpret_cast<const char16_t *>(text.constData());
    if (m_kind == Kind::Latin1Text) {
        for (const char16_t *p = from; p != from + text.size(); ++p)
            m_latin1.push_back(char(*p));
        m_ends.push_back(quint32(m_latin1.size()));
    } else {
        m_wide.insert(m_wide.end(), from, from + text.size());
        m_ends.push_back(quint32(m_wide.size()));
    }
}

void RecordColumnStore::becomeReal()
{
    m_reals.assign(m_integers.begin(), m_integers.end());
    // Swapping with an empty vector gives the memory back at once, which clear() would not do.
    std::vector<qint64>().swap(m_integers);
    m_kind = Kind::Real;
}

// Rewrites the numbers as text row by row. The kind is switched before the loop because pushText
// picks its buffer by it, and the old arrays move to locals that are freed on return. The integers
// 7, null, 12 become the buffer "712" with the ends 1, 1, 3.
void RecordColumnStore::becomeText()
{
    const Kind was = m_kind;
    std::vector<qint64> integers;
    std::vector<double> reals;
    integers.swap(m_integers);
    reals.swap(m_reals);
    m_kind = Kind::Latin1Text;
    m_ends.clear();
    m_ends.reserve(m_nulls.capacity());
    for (int row = 0; row < m_rows; ++row) {
        if (m_nulls[size_t(row)]) {
            m_ends.push_back(m_ends.empty() ? 0 : m_ends.back());
            continue;
        }
        pushText(was == Kind::Integer ? QString::number(integers[size_t(row)]) : realText(reals[size_t(row)]));
    }
}

void RecordColumnStore::becomeWide()
{
    m_wide.assign(m_latin1.begin(), m_latin1.end());
    // The step through uchar matters where char is signed: 0xE9 must become 0x00E9, not 0xFFE9.
    // The ends stay valid, since each character is one unit in both buffers.
    std::transform(m_latin1.begin(), m_latin1.end(), m_wide.begin(), [](char c) { return char16_t(uchar(c)); });
    std::vector<char>().swap(m_latin1);
    m_kind = Kind::WideText;
}

QVariant RecordColumnStore::value(int row) const
{
    // The range is checked first because isNull indexes the flags without a check of its own.
    if (row < 0 || row >= m_rows || isNull(row))
        return {};
    switch (m_kind) {
    case Kind::Integer:
        return qlonglong(m_integers[size_t(row)]);
    case Kind::Real:
        return m_reals[size_t(row)];
    case Kind::Empty:
        return {};
    default:
        return text(row);
    }
}

double RecordColumnStore::number(int row, bool *ok) const
{
    if (ok)
        *ok = false;
    if (row < 0 || row >= m_rows || isNull(row))
        return 0;
    switch (m_kind) {
    case Kind::Integer:
        if (ok)
            *ok = true;
        return double(m_integers[size_t(row)]);
    case Kind::Real:
        if (ok)
            *ok = true;
        return m_reals[size_t(row)];
    case Kind::Empty:
        return 0;
    default: {
        bool parsed = false;
        // Text counts as a number only if the whole of it reads as one once outer blanks are gone:
        // " 12.5 " gives 12.5, "12.5kg" gives 0 with ok false.
        const double n = text(row).trimmed().toDouble(&parsed);
        if (ok)
            *ok = parsed;
        return parsed ? n : 0;
    }
    }
}

QString RecordColumnStore::text(int row) const
{
    if (row < 0 || row >= m_rows || isNull(row))
        return {};
    switch (m_kind) {
    case Kind::Integer:
        return QString::number(m_integers[size_t(row)]);
    case Kind::Real:
        return realText(m_reals[size_t(row)]);
    case Kind::Empty:
        return {};
    case Kind::Latin1Text: {
        // A row's text starts where the previous row's ends; with the ends 1, 1, 3 row 2 covers
        // positions 1 and 2.
        const quint32 begin = row ? m_ends[size_t(row) - 1] : 0;
        return QString::fromLatin1(m_latin1.data() + begin, qsizetype(m_ends[size_t(row)] - begin));
    }
    case Kind::WideText: {
        const quint32 begin = row ? m_ends[size_t(row) - 1] : 0;
        return QString(reinterpret_cast<const QChar *>(m_wide.data() + begin), qsizetype(m_ends[size_t(row)] - begin));
    }
    }
    return {};
}

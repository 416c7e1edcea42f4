/*
 * Reads the sheet names and cells of .xlsx and .xls workbooks as rows of text. The file name picks
 * the backend: one streams the parts of the zip archive through an XML reader, the other runs a
 * helper program and parses its JSON lines. Both put their cells into a CellGrid, which bounds
 * their number and text and lays out the rows. Opening must succeed first, since readSheet() finds
 * a sheet by its place among the names gathered then. The opening and each sheet get a deadline of
 * their own, and errors come back as text that WorkbookReader puts behind the file name.
 */
#include "WorkbookReader.h"

#include "HelperProcess.h"
#include "ZipLibrary.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMap>
#include <QXmlStreamReader>

#include <cmath>
#include <cstring>

namespace {

// Excel's own sheet limits.
constexpr int maxRows = 1048576;
constexpr int maxColumns = 16384;
// Far beyond any customer list, far below what would exhaust the machine.
constexpr qint64 maxCells = WorkbookReader::maxCells;
constexpr qint64 maxTextLength = WorkbookReader::maxTextLength;

QString failedOpen(const QString &file, const QString &reason)
{
    return QStringLiteral("Excel文件打开失败：") + QDir::toNativeSeparators(file) + QStringLiteral("\r\n") + reason;
}

// 0 -> "A", 16383 -> "XFD".
QString columnName(int column)
{
    QString name;
    // The letters are digits from 1 to 26 without a zero, hence the n - 1 in both steps. Column 27
    // starts with n = 28, which gives 'B', then n = 1 gives 'A': "AB".
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

QString beyondLimits(const QString &reference)
{
    return QStringLiteral("单元格%1超出了Excel的范围（最多1048576行，列到XFD为止）。").arg(reference);
}

QString tooMuchText()
{
    return QStringLiteral("工作表的文字太多，超过了可以读取的%1个字符。").arg(maxTextLength);
}

QString tooManyCells(qint64 rows, qint64 columns)
{
    return QStringLiteral("工作表太大（%1行×%2列），超过了可以读取的%3个单元格。").arg(rows).arg(columns).arg(maxCells);
}

// Cells gathered by position, kept sparse; laid out from the first used row and column, rows
// that hold no text left out.
class CellGrid
{
public:
    // Row and column are zero-based. False, with error set, means a position outside the sheet or
    // a bound that was passed, and the reading must stop.
    bool set(int row, int column, const QString &text, QString *error)
    {
        // A negative position has no cell name, so the message then shows the two numbers instead
        // of a name like "XFE1".
        if (row < 0 || row >= maxRows || column < 0 || column >= maxColumns) {
            *error = beyondLimits(row < 0 || column < 0 ? QStringLiteral("（%1，%2）").arg(row).arg(column)
                                                         : columnName(column) + QString::number(row + 1));
            return false;
        }
        // Empty cells count neither as cells nor towards the used range, and they leave an earlier
        // text at the same position alone.
        if (text.isEmpty())
            return true;
        // Counted before it is kept: a shared text costs nothing to keep, but every import
        // works on each cell that shows it.
        m_text += text.size();
        if (m_text > maxTextLength) {
            *error = tooMuchText();
            return false;
        }
        QString &cell = m_rows[row][column];
        // A new position starts as a null string while a kept text is not empty, so isNull() tells
        // the two apart. A cell set twice counts once, and the later text replaces the earlier.
        if (cell.isNull() && ++m_count > maxCells) {
            *error = tooManyCells(m_count, 1);
            return false;
        }
        cell = text;
        m_minColumn = std::min(m_minColumn, column);
        m_maxColumn = std::max(m_maxColumn, column);
        return true;
    }

    // What the bound on text leaves for the cells still to come.
    qint64 textRoom() const { return maxTextLength - m_text; }

    // When numbers is given, it runs parallel to result and holds the one-based sheet row of each
    // line; the gaps in it are the rows left out.
    bool rows(QList<QStringList> *result, QList<int> *numbers, QString *error) const
    {
        result->clear();
        if (numbers)
            numbers->clear();
        if (m_rows.isEmpty())
            return true;
        // With columns 2 to 4 in use the width is 3, and column 2 becomes field 0 of each line.
        const int width = m_maxColumn - m_minColumn + 1;
        // A few cells can span a huge table: 1000 rows with text in A and XFD alone need 1000 ×
        // 16384 = 16384000 fields. So the area is bounded as well as the cells, in 64 bits because
        // 1048576 × 16384 overflows an int.
        if (qint64(m_rows.size()) * width > maxCells) {
            *error = tooManyCells(m_rows.size(), width);
            return false;
        }
        result->reserve(m_rows.size());
        // QMap goes through its keys in ascending order, so the rows come out in sheet order
        // however they were set.
        for (auto row = m_rows.constBegin(); row != m_rows.constEnd(); ++row) {
            QStringList line(width);
            for (auto it = row->constBegin(); it != row->constEnd(); ++it)
                line[it.key() - m_minColumn] = it.value();
            result->append(line);
            if (numbers)
                numbers->append(row.key() + 1);
        }
        return true;
    }

private:
    QMap<int, QMap<int, QString>> m_rows;
    qint64 m_count = 0;
    // Adds up the texts handed to set(), replaced ones included, so it may be more than what is
    // held.
    qint64 m_text = 0;
    // Start values beyond either end, so the first cell sets both. rows() returns before it uses
    // them when there is no cell.
    int m_minColumn = maxColumns, m_maxColumn = -1;
};

// A date alone when its time is midnight.
QString dateTimeText(const QDateTime &when)
{
    return when.time() == QTime(0, 0) ? when.date().toString(QStringLiteral("yyyy-M-d"))
                                      : when.toString(QStringLiteral("yyyy-M-d H:mm:ss"));
}

// Beyond is a well-formed reference outside the sheet; it gets another message than a malformed
// one.
enum class Reference { Valid, Malformed, Beyond };

// "B12" -> row 11, column 1 (zero-based).
Reference parseReference(QStringView reference, int *row, int *column)
{
    // For "AB12" the 'A' makes c 1 and the 'B' makes it 1 × 26 + 2 = 28, so the zero-based column
    // is 27.
    qint64 c = 0;
    qsizetype i = 0;
    for (; i < reference.size(); ++i) {
        const char16_t letter = QChar::toUpper(reference[i].unicode());
        if (letter < u'A' || letter > u'Z')
            break;
        // Past the last column c stops growing, so a long run of letters cannot overflow it and
        // still ends as Beyond.
        if (c <= maxColumns)
            c = c * 26 + (letter - u'A' + 1);
    }
    const QStringView digits = reference.mid(i);
    // Twelve digits fit a qint64, so the conversion below cannot overflow.
    if (i == 0 || digits.isEmpty() || digits.size() > 12)
        return Reference::Malformed;
    for (QChar digit : digits) {
        // Refuses signs, blanks and the '$' of "B$12", as well as the digits of other scripts.
        if (digit < u'0' || digit > u'9')
            return Reference::Malformed;
    }
    const qint64 r = digits.toLongLong();
    if (r < 1)
        return Reference::Malformed;
    // The outputs are written for Valid alone; any other result leaves the caller's row and column
    // as they were.
    if (c > maxColumns || r > maxRows)
        return Reference::Beyond;
    *row = int(r - 1);
    *column = int(c - 1);
    return Reference::Valid;
}

// QXmlStreamReader hands over a text, a tag or a comment only whole, however long it is in the
// file. No token of a workbook's XML needs more than this (a cell holds at most 32767
// characters), so a longer one is refused before the reader holds it.
constexpr qint64 maxTokenBytes = qint64(1) << 20;
// A text of many runs is bounded as a whole as one run is: runs of a bounded length may add up
// to any length.
constexpr qint64 maxStringLength = maxTokenBytes;

// TooLong is about the single string, PastBound about the room that the strings read before it
// have left; the callers word them differently.
enum class RichText { Read, TooLong, PastBound };

// Text of the current element and its descendants' <t> runs, skipping phonetic runs. Counted
// run by run as it is read, against maxStringLength and against room, what the bound on text
// has left: a string of many runs stops at the run that passes either.
RichText readRichText(QXmlStreamReader &xml, qint64 room, QString *text)
{
    text->clear();
    const QStringView end = xml.name();
    // A copy, because name() is a view into the reader's buffer that the next readNext() may
    // invalidate.
    const QString endName = end.toString();
    // Above 0 inside an rPh element, whose t runs would otherwise be joined to the real text.
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"rPh") {
                ++phonetic;
            } else if (xml.name() == u"t" && phonetic == 0) {
                *text += xml.readElementText();
                // Tested after each run, so at most one run beyond the bound is ever held.
                if (text->size() > maxStringLength) {
                    text->clear();
                    return RichText::TooLong;
                }
                if (text->size() > room) {
                    text->clear();
                    return RichText::PastBound;
                }
            }
        } else if (xml.isEndElement()) {
            if (xml.name() == u"rPh")
                --phonetic;
            else if (xml.name() == endName)
                break;
        }
    }
    // Broken XML ends the loop as well and gives Read with what was gathered; the callers look for
    // a fault once their own loops are done.
    return RichText::Read;
}

QString stringTooLong(const QString &which)
{
    return QStringLiteral("%1超过了可以读取的%2个字符。").arg(which).arg(maxStringLength);
}

} // namespace

// One workbook file. The index counts the names that the backend's open() delivered, in their
// order. The deadline must be set before open() and again before each read(), as the backends do
// not renew it.
struct WorkbookReader::Backend
{
    virtual ~Backend() = default;
    virtual bool read(int index, QList<QStringList> *rows, QList<int> *rowNumbers, QString *error) = 0;
    // When the opening or the sheet under way must have ended.
    QDeadlineTimer deadline;
};

namespace {

// The workbook, its relations and its styles only name sheets and formats: a few kilobytes.
constexpr qint64 maxSmallPartBytes = qint64(1) << 26;

// Follows the XML bytes as they stream by and measures each token from the markup that starts
// it: a comment, a CDATA section or a declaration runs to its own end, '<' inside it included.
class TokenGuard
{
public:
    // False once a token is longer than maxTokenBytes.
    bool feed(const char *data, qint64 size)
    {
        // State and length stay in members between calls, so a token split over several blocks is
        // still measured as one.
        const char *at = data;
        const char *const end = data + size;
        while (at < end) {
            if (m_state == State::Plain) {
                // Plain covers text and the inside of an ordinary tag. Both run to the next '<',
                // so a tag is measured together with the text behind it, and memchr() can skip the
                // bytes between.
                const auto *open = static_cast<const char *>(std::memchr(at, '<', size_t(end - at)));
                m_length += (open ? open : end) - at;
                if (m_length > maxTokenBytes)
                    return false;
                if (!open)
                    break;
                // The '<' is itself the first byte of the new token.
                m_length = 1;
                m_state = State::AfterOpen;
                at = open + 1;
                continue;
            }
            const char c = *at++;
            if (++m_length > maxTokenBytes)
                return false;
            switch (m_state) {
            case State::AfterOpen:
                // Markup that starts with "<!" needs states of its own, as a '<' inside it does
                // not start a new token.
                m_state = c == '!' ? State::AfterBang : State::Plain;
                break;
            case State::AfterBang:
                // "<![" starts a CDATA section and "<!-" a comment; anything else, such as
                // "<!DOCTYPE", is a declaration.
                m_state = c == '[' ? State::Cdata : c == '-' ? State::Comment : State::Declaration;
                break;
            case State::Cdata:
            case State::Comment: {
                const char closing = m_state == State::Cdata ? ']' : '-';
                // The section ends at "]]>" and the comment at "-->". The two bytes before c are
                // members, so the mark is found even when a block ends in its middle.
                if (c == '>' && m_last == closing && m_beforeLast == closing)
                    m_state = State::Plain;
                break;
            }
            case State::Declaration:
                if (c == '>')
                    m_state = State::Plain;
                break;
            case State::Plain:
                break;
            }
            m_beforeLast = m_last;
            m_last = c;
        }
        return true;
    }

private:
    enum class State { Plain, AfterOpen, AfterBang, Cdata, Comment, Declaration };
    State m_state = State::Plain;
    qint64 m_length = 0;
    char m_last = 0, m_beforeLast = 0;
};

// One part of an .xlsx archive as a sequential device. It ends early, with fault() set, at the
// deadline, at a token too long to hold and past maxBytes (when not negative).
class ZipEntry : public QIODevice
{
public:
    // Once set it stays: readData() refuses further reads, and the owner asks fault() after
    // parsing to learn why the XML broke off.
    enum class Fault { None, TimedOut, TokenTooLong, TooBig };

    // The archive is borrowed and must stay open as long as the entry lives. The index is -1 for a
    // part that the archive does not hold.
    ZipEntry(zip_t *zip, qint64 index, QDeadlineTimer deadline, qint64 maxBytes)
        : m_zip(zip), m_index(index), m_deadline(deadline), m_maxBytes(maxBytes)
    {
    }
    ~ZipEntry() override
    {
        if (m_file)
            ZipLibrary::get().fclose(m_file);
    }

    bool open(OpenMode mode) override
    {
        // With index -1 the device opens without a handle, and the first read then ends it.
        if (m_index >= 0 && !m_file)
            m_file = ZipLibrary::get().fopen_index(m_zip, zip_uint64_t(m_index), 0);
        return QIODevice::open(mode);
    }
    void close() override
    {
        // The handle is set to null after closing, so the destructor does not close it a second
        // time.
        if (m_file)
            ZipLibrary::get().fclose(m_file);
        m_file = nullptr;
        QIODevice::close();
    }
    bool isSequential() const override { return true; }

    Fault fault() const { return m_fault; }

protected:
    qint64 readData(char *data, qint64 size) override
    {
        if (!m_file || m_fault != Fault::None)
            return -1;
        // Tested once per block, so a slow part ends at its next read; the work between two reads
        // is not interrupted.
        if (m_deadline.hasExpired()) {
            m_fault = Fault::TimedOut;
            return -1;
        }
        const zip_int64_t got = ZipLibrary::get().fread(m_file, data, zip_uint64_t(size));
        if (got < 0)
            return -1;
        // Counts unpacked bytes, so a small entry that unpacks to a great size is caught. The
        // block that passes the bound is not handed on.
        m_bytes += got;
        if (m_maxBytes >= 0 && m_bytes > m_maxBytes) {
            m_fault = Fault::TooBig;
            return -1;
        }
        // The guard sees the block before the XML reader does, so a token that is too long is
        // refused while it is still arriving.
        if (!m_guard.feed(data, got)) {
            m_fault = Fault::TokenTooLong;
            return -1;
        }
        return qint64(got);
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    zip_t *m_zip;
    qint64 m_index;
    QDeadlineTimer m_deadline;
    qint64 m_maxBytes;
    qint64 m_bytes = 0;
    TokenGuard m_guard;
    zip_file_t *m_file = nullptr;
    Fault m_fault = Fault::None;
};

// Cells of an .xlsx sheet hold mostly numbers that point into other parts, so open() first reads
// the sheet list, the styles and the shared strings into tables. read() then streams one sheet and
// looks its cells up there.
class XlsxBackend : public WorkbookReader::Backend
{
public:
    ~XlsxBackend() override
    {
        // discard() closes the archive without writing anything back.
        if (m_zip)
            ZipLibrary::get().discard(m_zip);
    }

    bool open(const QString &file, QStringList *names, QString *error)
    {
        const ZipLibrary &zip = ZipLibrary::get();
        if (!zip.loaded) {
            *error = zip.loadError;
            return false;
        }
        int code = 0;
        m_zip = zip.open(QFile::encodeName(file).constData(), ZIP_RDONLY, &code);
        if (!m_zip) {
            // Opening gives a bare code, and a zip_error_t is needed to make text of it. The text
            // is copied into the QString before error_fini() releases it.
            zip_error_t zipError;
            zip.error_init_with_code(&zipError, code);
            *error = QString::fromUtf8(zip.error_strerror(&zipError));
            zip.error_fini(&zipError);
            return false;
        }
        const zip_int64_t count = zip.get_num_entries(m_zip, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            // An entry whose name cannot be read is left out and later counts as missing.
            if (const char *name = zip.get_name(m_zip, zip_uint64_t(i), 0))
                m_entries.insert(QString::fromUtf8(name), qint64(i));
        }
        // A zip file that is no workbook ends here.
        if (!m_entries.contains(QStringLiteral("xl/workbook.xml"))) {
            *error = QStringLiteral("xl/workbook.xml missing");
            return false;
        }
        if (!readWorkbook(error) || !readStyles(error) || !readSharedStrings(error))
            return false;
        for (const Sheet &sheet : std::as_const(m_sheets))
            names->append(sheet.name);
        return true;
    }

    bool read(int index, QList<QStringList> *rows, QList<int> *rowNumbers, QString *error) override
    {
        const QString path = m_sheets.at(index).path;
        // A sheet whose relationship id led to no target has an empty path and ends here too.
        if (!m_entries.contains(path)) {
            *error = path + QStringLiteral(" missing");
            return false;
        }
        const auto sheet = part(path);
        QXmlStreamReader xml(sheet.get());
        CellGrid grid;
        // The last row and cell seen, -1 before the first. The r attribute is optional on both
        // elements, and one without it takes the place after the last.
        int row = -1, column = -1;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == u"row") {
                const QXmlStreamAttributes attributes = xml.attributes();
                const QStringView number = attributes.value(QLatin1String("r"));
                bool ok = false;
                const qint64 r = number.toLongLong(&ok);
                if (ok && r < 1) {
                    *error = QStringLiteral("第%1行不存在。").arg(WorkbookReader::quote(number.toString()));
                    return false;
                }
                // An r of 5 gives row 4. The minimum keeps the cast within an int: a larger number
                // becomes maxRows and is refused just below.
                row = ok ? int(std::min<qint64>(r - 1, maxRows)) : row + 1;
                if (row >= maxRows) {
                    *error = beyondLimits(QStringLiteral("所在的第%1行").arg(ok ? WorkbookReader::quote(number.toString())
                                                                               : QString::number(row + 1)));
                    return false;
                }
                // Back to the left edge, so a first cell without a reference lands in column 0.
                column = -1;
            } else if (xml.name() == u"c") {
                const QXmlStreamAttributes attributes = xml.attributes();
                // A reference replaces both values, the row included: "B12" puts the cell into row
                // 11 whatever row element holds it.
                int r = row, c = column + 1;
                if (attributes.hasAttribute(QLatin1String("r"))) {
                    const QStringView reference = attributes.value(QLatin1String("r"));
                    switch (parseReference(reference, &r, &c)) {
                    case Reference::Valid:
                        break;
                    case Reference::Malformed:
                        *error = QStringLiteral("单元格引用“%1”无效。").arg(WorkbookReader::quote(reference.toString()));
                        return false;
                    case Reference::Beyond:
                        *error = beyondLimits(reference.left(20).toString());
                        return false;
                    }
                }
                // Kept for a following cell without a reference, which goes right behind this one.
                row = r;
                column = c;
                QString text;
                switch (cellText(xml, attributes, grid.textRoom(), &text)) {
                case RichText::Read:
                    break;
                case RichText::TooLong:
                    *error = stringTooLong(QStringLiteral("单元格%1的文字").arg(columnName(c) + QString::number(r + 1)));
                    return false;
                case RichText::PastBound:
                    *error = tooMuchText();
                    return false;
                }
                if (!grid.set(r, c, text, error))
                    return false;
            }
        }
        // The error is also set when the device ended early at one of its bounds; faultText()
        // finds out which it was.
        if (xml.hasError()) {
            *error = faultText(path, *sheet, xml);
            return false;
        }
        return grid.rows(rows, rowNumbers, error);
    }

private:
    struct Sheet {
        QString name;
        QString path;
    };

    bool readWorkbook(QString *error)
    {
        // Relationship ids to part paths.
        QHash<QString, QString> targets;
        // The sheets are named with relationship ids, so the relations are read first to turn the
        // ids into paths.
        const QString relationsPath = QStringLiteral("xl/_rels/workbook.xml.rels");
        const auto relations = part(relationsPath, maxSmallPartBytes);
        QXmlStreamReader rels(relations.get());
        while (!rels.atEnd()) {
            rels.readNext();
            if (rels.isStartElement() && rels.name() == u"Relationship") {
                QString target = rels.attributes().value(QLatin1String("Target")).toString();
                // Targets are relative to xl/ unless they start with a slash:
                // "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml", and
                // "/xl/worksheets/sheet1.xml" loses its slash, since names in the archive have
                // none in front.
                target = target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
                targets.insert(rels.attributes().value(QLatin1String("Id")).toString(), target);
            }
        }
        // A bound stops the opening here; other damage leaves targets out and shows when such a
        // sheet is read.
        if (relations->fault() != ZipEntry::Fault::None) {
            *error = faultText(relationsPath, *relations, rels);
            return false;
        }
        const QString workbookPath = QStringLiteral("xl/workbook.xml");
        const auto workbook = part(workbookPath, maxSmallPartBytes);
        QXmlStreamReader xml(workbook.get());
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == u"workbookPr") {
                const QStringView value = xml.attributes().value(QLatin1String("date1904"));
                // When set, serialDateText() counts days from 1904-01-01 instead of 1899-12-30.
                m_date1904 = value == u"1" || value == u"true";
            } else if (xml.name() == u"sheet") {
                QString id;
                for (const QXmlStreamAttribute &attribute : xml.attributes()) {
                    // The attribute is r:id, and a file may choose another prefix, so the local
                    // name is compared. The sheetId attribute has a different local name and does
                    // not match.
                    if (attribute.name() == u"id")
                        id = attribute.value().toString();
                }
                m_sheets.append({xml.attributes().value(QLatin1String("name")).toString(), targets.value(id)});
            }
        }
        // Any damage is fatal here, unlike in the relations: a list broken off halfway would
        // silently miss sheets.
        if (xml.hasError()) {
            *error = faultText(workbookPath, *workbook, xml);
            return false;
        }
        return true;
    }

    // A damaged style part costs only the date formats; a part past the bound stops the opening.
    bool readStyles(QString *error)
    {
        // Format codes by id. They stand before cellXfs in the part, so they are known by the time
        // the xf entries refer to them.
        QHash<int, QString> customFormats;
        const QString stylesPath = QStringLiteral("xl/styles.xml");
        const auto styles = part(stylesPath, maxSmallPartBytes);
        QXmlStreamReader xml(styles.get());
        // cellStyleXfs holds xf elements too, and counting those would shift the numbers that the
        // cells use.
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                if (xml.name() == u"numFmt") {
                    customFormats.insert(xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                                         xml.attributes().value(QLatin1String("formatCode")).toString());
                } else if (xml.name() == u"cellXfs") {
                    inCellXfs = true;
                } else if (inCellXfs && xml.name() == u"xf" && m_dateStyles.size() < maxCells) {
                    const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
                    // One entry per xf, in file order, so the s attribute of a cell is the index
                    // into this list.
                    m_dateStyles.append(WorkbookReader::isDateFormat(id, customFormats.value(id)));
                }
            } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
                inCellXfs = false;
            }
        }
        if (styles->fault() != ZipEntry::Fault::None) {
            *error = faultText(stylesPath, *styles, xml);
            return false;
        }
        return true;
    }

    bool readSharedStrings(QString *error)
    {
        const QString stringsPath = QStringLiteral("xl/sharedStrings.xml");
        const auto strings = part(stringsPath);
        QXmlStreamReader xml(strings.get());
        // The characters gathered so far; what maxTextLength leaves beyond them is the room for
        // the next string.
        qint64 text = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"si") {
                if (m_strings.size() >= maxCells) {
                    *error = QStringLiteral("共享文字超过%1条，无法读取。").arg(maxCells);
                    return false;
                }
                QString string;
                const RichText read = readRichText(xml, maxTextLength - text, &string);
                if (read == RichText::TooLong) {
                    *error = stringTooLong(QStringLiteral("第%1条共享文字").arg(m_strings.size() + 1));
                    return false;
                }
                if (read == RichText::PastBound) {
                    *error = QStringLiteral("共享文字超过%1个字符，无法读取。").arg(maxTextLength);
                    return false;
                }
                text += string.size();
                // Empty strings are kept as well, or the index in a cell would point to the wrong
                // text from there on.
                m_strings.append(string);
            }
        }
        // A damaged string part reads as far as it goes, as before; only a bound stops it.
        if (strings->fault() != ZipEntry::Fault::None) {
            *error = faultText(stringsPath, *strings, xml);
            return false;
        }
        return true;
    }

    // The part streamed from the archive, so its size in the archive costs no memory; a
    // missing part reads as empty. Sheets and shared texts are bounded by what they bring;
    // the parts that only name sheets and formats by their size.
    std::unique_ptr<ZipEntry> part(const QString &name, qint64 maxBytes = -1) const
    {
        // The deadline is copied, so the entry keeps the one that was set when its part was
        // opened.
        auto device = std::make_unique<ZipEntry>(m_zip, m_entries.value(name, -1), deadline, maxBytes);
        device->open(QIODevice::ReadOnly);
        return device;
    }

    static QString faultText(const QString &path, const ZipEntry &part, const QXmlStreamReader &xml)
    {
        // The device's fault goes first, as the XML reader would say no more than that the
        // document ended too soon.
        switch (part.fault()) {
        case ZipEntry::Fault::None:
            break;
        case ZipEntry::Fault::TimedOut:
            return QStringLiteral("读取超时，文件可能已损坏。");
        case ZipEntry::Fault::TokenTooLong:
            return QStringLiteral("%1中有一段超过%2字节的内容，文件可能已损坏。").arg(path).arg(maxTokenBytes);
        // Parts with a size bound are all opened with maxSmallPartBytes, so that is the number to
        // show.
        case ZipEntry::Fault::TooBig:
            return QStringLiteral("%1超过%2字节，文件可能已损坏。").arg(path).arg(maxSmallPartBytes);
        }
        return xml.errorString();
    }

    // The cell's text as the sheet shows it. An inline text is bounded as it is read, by room,
    // what the sheet's bound on text has left.
    RichText cellText(QXmlStreamReader &xml, const QXmlStreamAttributes &attributes, qint64 room, QString *text)
    {
        const QString type = attributes.value(QLatin1String("t")).toString();
        const int style = attributes.value(QLatin1String("s")).toInt();
        QString value;
        QString inlineText;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                if (xml.name() == u"v") {
                    value = xml.readElementText();
                } else if (xml.name() == u"is") {
                    const RichText read = readRichText(xml, room, &inlineText);
                    // Leaves the reader in the middle of the cell, which is fine because the
                    // caller then gives up the sheet.
                    if (read != RichText::Read)
                        return read;
                } else {
                    // Other children, such as the formula in f, are passed over whole, so their
                    // text does not mix with the value.
                    xml.skipCurrentElement();
                }
            } else if (xml.isEndElement() && xml.name() == u"c") {
                break;
            }
        }
        *text = typedText(type, style, value, inlineText);
        return RichText::Read;
    }

    QString typedText(const QString &type, int style, const QString &value, const QString &inlineText) const
    {
        if (type == u"inlineStr")
            return inlineText;
        // The value is an index into the shared strings, "0" being the first. One that is out of
        // range shows as an empty cell and does not fail the sheet.
        if (type == u"s") {
            bool ok = false;
            const int index = value.toInt(&ok);
            return ok && index >= 0 && index < m_strings.size() ? m_strings.at(index) : QString();
        }
        // Text results of formulas and error values such as "#N/A" are stored as they are shown.
        if (type == u"str" || type == u"e")
            return value;
        if (type == u"b")
            return value == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        // An ISO date is brought to the same form as the serial dates; a value that does not parse
        // is shown as it stands.
        if (type == u"d") {
            const QDateTime when = QDateTime::fromString(value, Qt::ISODate);
            return when.isValid() ? dateTimeText(when) : value;
        }
        if (value.isEmpty())
            return value;
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok)
            return value;
        // The style alone makes a number a date: 45000 in a date style shows as "2023-3-15", in
        // any other as "45000".
        if (style >= 0 && style < m_dateStyles.size() && m_dateStyles.at(style))
            return WorkbookReader::serialDateText(number, m_date1904);
        return WorkbookReader::numberText(number);
    }

    zip_t *m_zip = nullptr;
    QHash<QString, qint64> m_entries;
    QList<Sheet> m_sheets;
    QStringList m_strings;
    QList<bool> m_dateStyles;
    bool m_date1904 = false;
};

// .xls through the reader program: freexl crashes on some damaged files.
class XlsBackend : public WorkbookReader::Backend
{
public:
    bool open(const QString &file, QStringList *names, QString *error)
    {
        // Kept because read() starts the program anew with this file; nothing stays open in
        // between.
        m_file = file;
        QByteArray output;
        if (!runReader({file}, &output, error))
            return false;
        const QList<QByteArray> lines = output.split('\n');
        const QJsonObject first = QJsonDocument::fromJson(lines.first()).object();
        const QJsonArray sheets = first.value(QLatin1String("sheets")).toArray();
        // The output must split into three pieces: the line with the sheets, an end line that
        // counts 0 rows and the empty rest after the last newline. Anything else was cut off or is
        // no answer.
        if (!first.contains(QLatin1String("sheets")) || lines.size() != 3 || !lines.last().isEmpty() || !isEnd(lines.at(1), 0)) {
            *error = garbled();
            return false;
        }
        for (const QJsonValue &name : sheets)
            names->append(name.toString());
        return true;
    }

    bool read(int index, QList<QStringList> *rows, QList<int> *rowNumbers, QString *error) override
    {
        QByteArray output;
        if (!runReader({m_file, QString::number(index)}, &output, error))
            return false;
        QList<QByteArray> lines = output.split('\n');
        // The lines are copies, so the whole output is released here and not held twice.
        output.clear();
        if (lines.size() == 3 && lines.last().isEmpty() && isEnd(lines.at(1), 0)) {
            // A sheet the reader program counted past the bound and did not write.
            const QJsonObject end = QJsonDocument::fromJson(lines.at(1)).object();
            if (end.value(QLatin1String("text")).toInteger() > maxTextLength) {
                *error = tooMuchText();
                return false;
            }
            // The number of cells is all that is known here, so the message gives it as that many
            // rows of one column.
            if (end.value(QLatin1String("cells")).toInteger() > maxCells) {
                *error = tooManyCells(end.value(QLatin1String("cells")).toInteger(), 1);
                return false;
            }
        }
        // The end line must count the lines between the first one and itself. Five rows make 8
        // pieces, the first line, 5 rows, the end line and the empty rest, and 8 - 3 = 5. An
        // output cut off on the way fails this.
        if (lines.size() < 3 || !lines.last().isEmpty() || !isEnd(lines.at(lines.size() - 2), lines.size() - 3)) {
            *error = garbled();
            return false;
        }
        CellGrid grid;
        for (qsizetype n = 1; n < lines.size() - 2; ++n) {
            const QJsonDocument document = QJsonDocument::fromJson(lines.at(n));
            if (!document.isArray()) {
                *error = garbled();
                return false;
            }
            const QJsonArray line = document.array();
            // A line is an array of the row number and its cells, each cell an array of column,
            // kind and value. A position that is no number becomes -1, which grid.set() refuses.
            const int row = line.at(0).toInt(-1);
            for (qsizetype c = 1; c < line.size(); ++c) {
                const QJsonArray cell = line.at(c).toArray();
                if (!grid.set(row, cell.at(0).toInt(-1), cellText(cell.at(1).toString(), cell.at(2)), error))
                    return false;
            }
            // Released as soon as its cells are in the grid, so the raw lines and the grid are not
            // both held whole.
            lines[n].clear();
        }
        return grid.rows(rows, rowNumbers, error);
    }

private:
    static QString garbled() { return QStringLiteral("读取程序的输出不完整。"); }

    static bool isEnd(const QByteArray &line, qsizetype rows)
    {
        // The default -1 differs from any count of rows, so an end value that is no whole number
        // does not pass.
        const QJsonObject end = QJsonDocument::fromJson(line).object();
        return end.contains(QLatin1String("end")) && end.value(QLatin1String("end")).toInteger(-1) == rows;
    }

    // The reader program writes no sheet past the bound on cells or text, so its output stays
    // within the bound too.
    bool runReader(const QStringList &arguments, QByteArray *output, QString *error) const
    {
        // Needed because the limit below is at least 1 ms, so the program would still be started
        // for a deadline that is over.
        if (deadline.hasExpired()) {
            *error = QStringLiteral("读取超时，文件可能已损坏。");
            return false;
        }
        // The remaining time can drop to 0 after the test above, and the lower limit of 1 keeps a
        // 0 from being passed on.
        const int timeLimitMs = deadline.isForever() ? -1 : int(std::max<qint64>(1, deadline.remainingTime()));
        const HelperProcess::Run run = HelperProcess::run(QLatin1String(WorkbookReader::xlsReaderName), arguments,
                                                          timeLimitMs);
        switch (run.status) {
        case HelperProcess::Run::Finished:
            *output = run.output;
            return true;
        case HelperProcess::Run::Missing:
            *error = QStringLiteral("找不到读取程序%1。").arg(QDir::toNativeSeparators(run.program));
            return false;
        case HelperProcess::Run::NotStarted:
            *error = QStringLiteral("无法启动读取程序：%1").arg(run.reason);
            return false;
        case HelperProcess::Run::TimedOut:
            *error = QStringLiteral("读取超时，文件可能已损坏。");
            return false;
        case HelperProcess::Run::Crashed:
            *error = QStringLiteral("读取程序异常退出，文件可能已损坏。");
            return false;
        case HelperProcess::Run::Failed:
            *error = QStringLiteral("文件已损坏或不是Excel文件（%1）。").arg(run.reason);
            return false;
        }
        return false;
    }

    // The reader's kinds; dates come as "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss" and "HH:mm:ss".
    static QString cellText(const QString &kind, const QJsonValue &value)
    {
        if (kind == u"n")
            return WorkbookReader::numberText(value.toDouble());
        const QString text = value.toString();
        // In this kind and the next two, a text that does not parse is shown as it came.
        if (kind == u"d") {
            const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
            return date.isValid() ? date.toString(QStringLiteral("yyyy-M-d")) : text;
        }
        if (kind == u"dt") {
            const QDateTime when = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            return when.isValid() ? dateTimeText(when) : text;
        }
        // A time alone gets the date of serial 0, as serialDateText() gives it when days count
        // from 1899-12-30, so 8:30 reads "1899-12-30 8:30:00" from either file format.
        if (kind == u"tm") {
            const QTime time = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
            return time.isValid() ? QStringLiteral("1899-12-30 ") + time.toString(QStringLiteral("H:mm:ss")) : text;
        }
        return text;
    }

    QString m_file;
};

} // namespace

namespace {

// In milliseconds and shared by all readers. The reference lets the setter change the same value
// that the deadlines are made from.
int &readTimeLimit()
{
    // A full sheet reads in a few seconds; a damaged file may loop for ever.
    static int limit = 60000;
    return limit;
}

} // namespace

WorkbookReader::WorkbookReader(const QString &file)
{
    if (isXlsx(file)) {
        auto backend = std::make_unique<XlsxBackend>();
        // Set before open(), which hands it on to the parts it reads.
        backend->deadline = QDeadlineTimer(readTimeLimit());
        m_open = backend->open(file, &m_sheetNames, &m_error);
        m_backend = std::move(backend);
    } else {
        auto backend = std::make_unique<XlsBackend>();
        backend->deadline = QDeadlineTimer(readTimeLimit());
        m_open = backend->open(file, &m_sheetNames, &m_error);
        m_backend = std::move(backend);
    }
    // A failed opening may leave some names behind; they are dropped, so no sheet is offered that
    // cannot be read.
    if (!m_open) {
        m_sheetNames.clear();
        m_error = failedOpen(file, m_error);
    }
    m_file = file;
}

WorkbookReader::~WorkbookReader() = default;

// Goes by the ending of the name, in any letter case, not by the content. Every other file is
// taken for an .xls.
bool WorkbookReader::isXlsx(const QString &file)
{
    return file.toLower().endsWith(QStringLiteral(".xlsx"));
}

bool WorkbookReader::readSheet(const QString &name, QList<QStringList> *rows, QList<int> *rowNumbers)
{
    rows->clear();
    if (rowNumbers)
        rowNumbers->clear();
    // m_error still tells why the opening failed.
    if (!m_open)
        return false;
    // Of two sheets with the same name, the first is read.
    const int index = m_sheetNames.indexOf(name);
    if (index < 0) {
        m_error = failedOpen(m_file, QStringLiteral("没有工作表“%1”。").arg(name));
        return false;
    }
    // The full limit starts again for each sheet, so time spent since the opening does not count.
    m_backend->deadline = QDeadlineTimer(readTimeLimit());
    if (m_backend->read(index, rows, rowNumbers, &m_error))
        return true;
    // A false return comes with empty lists, whatever the backend left in them.
    rows->clear();
    if (rowNumbers)
        rowNumbers->clear();
    m_error = failedOpen(m_file, QStringLiteral("工作表“%1”：").arg(quote(name)) + m_error);
    return false;
}

QString WorkbookReader::numberText(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    // Gives the fewest digits that read back as the same number, and the 'f' format writes no
    // exponent: 0.1 stays "0.1" and 1e10 becomes "10000000000".
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    // Negative zero prints with its sign, which a cell should not show.
    if (text == u"-0")
        text = QStringLiteral("0");
    return text;
}

QString WorkbookReader::serialDateText(double serial, bool date1904)
{
    // Day 0 is chosen so that serials from 61, which is 1900-03-01, agree with Excel, which counts
    // a 29 February 1900 that did not exist.
    const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    // Days of years 1 to 9999 only; beyond them no date exists, and the number stays a number.
    const double first = double(QDate(1, 1, 1).toJulianDay() - base.toJulianDay());
    const double last = double(QDate(9999, 12, 31).toJulianDay() - base.toJulianDay());
    // The upper end is last + 1, so times on 9999-12-31 still count as dates.
    if (!std::isfinite(serial) || serial < first || serial >= last + 1)
        return numberText(serial);
    // Rounded to whole seconds before the split, so a fraction just short of midnight carries into
    // the next day. With the 1899 base, 45000.5 is 3888043200 seconds, which is 45000 days and
    // 43200 seconds: "2023-3-15 12:00:00".
    qint64 seconds = qRound64(serial * 86400.0);
    qint64 days = seconds / 86400;
    seconds -= days * 86400;
    // Division cuts towards zero, so a negative serial leaves negative seconds. For -0.25 that is
    // day 0 and -21600 seconds, which becomes day -1 and 64800 seconds, or 18:00 of the day
    // before.
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    const QDate date = base.addDays(days);
    if (!date.isValid())
        return numberText(serial);
    if (seconds == 0)
        return date.toString(QStringLiteral("yyyy-M-d"));
    return date.toString(QStringLiteral("yyyy-M-d")) + u' '
           + QTime(0, 0).addSecs(int(seconds)).toString(QStringLiteral("H:mm:ss"));
}

int WorkbookReader::readTimeLimitMs()
{
    return readTimeLimit();
}

// Counts from the next opening or sheet on, for all readers; a deadline already running keeps its
// time.
void WorkbookReader::setReadTimeLimitMs(int ms)
{
    readTimeLimit() = ms;
}

// Keeps text from a file short in an error message: up to quoteLength characters stay as they are,
// and a longer text is cut and marked with "…".
QString WorkbookReader::quote(const QString &cell)
{
    if (cell.size() <= quoteLength)
        return cell;
    // Never half a surrogate pair.
    const qsizetype length = cell.at(quoteLength - 1).isHighSurrogate() ? quoteLength - 1 : quoteLength;
    return cell.left(length) + u'…';
}

bool WorkbookReader::isDateFormat(int numFmtId, const QString &formatCode)
{
    if ((numFmtId >= 14 && numFmtId <= 22) || (numFmtId >= 45 && numFmtId <= 47)
        || (numFmtId >= 27 && numFmtId <= 36) || (numFmtId >= 50 && numFmtId <= 58))
        return true;
    // Lower ids are built in and already decided by their number, so a code given for one of them
    // is not looked at.
    if (numFmtId < 164)
        return false;
    // A date letter counts when it stands outside quotes, brackets and escapes. "yyyy-mm-dd" is a
    // date format, but "[Red]0.00" is not, as its d is inside brackets. "[h]:mm" is one through
    // its mm.
    bool quoted = false;
    int bracket = 0;
    for (qsizetype i = 0; i < formatCode.size(); ++i) {
        const QChar c = formatCode.at(i);
        if (c == u'\\' || c == u'_' || c == u'*') {
            ++i; // the next character is shown as it is
        } else if (c == u'"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == u'[') {
            ++bracket;
        } else if (c == u']') {
            bracket = std::max(0, bracket - 1);
        } else if (bracket == 0 && QStringLiteral("ymdhsYMDHS").contains(c)) {
            return true;
        }
    }
    return false;
}

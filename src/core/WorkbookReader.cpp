#include "WorkbookReader.h"

#include "ZipLibrary.h"

#include "common/LazyLibrary.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QMap>
#include <QXmlStreamReader>

#include <freexl.h>

#include <cmath>

namespace {

// Cells gathered by position, then laid out from the first used row and column.
class CellGrid
{
public:
    void set(int row, int column, const QString &text)
    {
        if (text.isEmpty())
            return;
        m_cells.insert(qMakePair(row, column), text);
        m_minRow = std::min(m_minRow, row);
        m_maxRow = std::max(m_maxRow, row);
        m_minColumn = std::min(m_minColumn, column);
        m_maxColumn = std::max(m_maxColumn, column);
    }

    QList<QStringList> rows() const
    {
        QList<QStringList> result;
        if (m_cells.isEmpty())
            return result;
        const int width = m_maxColumn - m_minColumn + 1;
        for (int row = m_minRow; row <= m_maxRow; ++row) {
            QStringList cells;
            cells.reserve(width);
            for (int column = m_minColumn; column <= m_maxColumn; ++column)
                cells.append(m_cells.value(qMakePair(row, column)));
            result.append(cells);
        }
        return result;
    }

private:
    QHash<QPair<int, int>, QString> m_cells;
    int m_minRow = INT_MAX, m_maxRow = -1, m_minColumn = INT_MAX, m_maxColumn = -1;
};

// "B12" -> row 11, column 1 (zero-based); false when the reference is malformed.
bool parseReference(QStringView reference, int *row, int *column)
{
    int c = 0, i = 0;
    while (i < reference.size() && reference[i].isLetter()) {
        c = c * 26 + (reference[i].toUpper().unicode() - 'A' + 1);
        ++i;
    }
    bool ok = false;
    const int r = reference.mid(i).toInt(&ok);
    if (i == 0 || !ok || r < 1)
        return false;
    *row = r - 1;
    *column = c - 1;
    return true;
}

// Text of the current element and its descendants' <t> runs, skipping phonetic runs.
QString readRichText(QXmlStreamReader &xml)
{
    QString text;
    const QStringView end = xml.name();
    const QString endName = end.toString();
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"rPh")
                ++phonetic;
            else if (xml.name() == u"t" && phonetic == 0)
                text += xml.readElementText();
        } else if (xml.isEndElement()) {
            if (xml.name() == u"rPh")
                --phonetic;
            else if (xml.name() == endName)
                break;
        }
    }
    return text;
}

} // namespace

struct WorkbookReader::Backend
{
    virtual ~Backend() = default;
    virtual bool read(int index, QList<QStringList> *rows, QString *error) = 0;
};

namespace {

class XlsxBackend : public WorkbookReader::Backend
{
public:
    ~XlsxBackend() override
    {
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
            zip_error_t zipError;
            zip.error_init_with_code(&zipError, code);
            *error = QString::fromUtf8(zip.error_strerror(&zipError));
            zip.error_fini(&zipError);
            return false;
        }
        const zip_int64_t count = zip.get_num_entries(m_zip, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            if (const char *name = zip.get_name(m_zip, zip_uint64_t(i), 0))
                m_entries.insert(QString::fromUtf8(name), zip_uint64_t(i));
        }
        if (!m_entries.contains(QStringLiteral("xl/workbook.xml"))) {
            *error = QStringLiteral("xl/workbook.xml missing");
            return false;
        }
        if (!readWorkbook(error))
            return false;
        readStyles();
        readSharedStrings();
        for (const Sheet &sheet : std::as_const(m_sheets))
            names->append(sheet.name);
        return true;
    }

    bool read(int index, QList<QStringList> *rows, QString *error) override
    {
        const QString path = m_sheets.at(index).path;
        if (!m_entries.contains(path)) {
            *error = path + QStringLiteral(" missing");
            return false;
        }
        QXmlStreamReader xml(entry(path));
        CellGrid grid;
        int row = -1, column = -1;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == u"row") {
                bool ok = false;
                const int r = xml.attributes().value(QLatin1String("r")).toInt(&ok);
                row = ok ? r - 1 : row + 1;
                column = -1;
            } else if (xml.name() == u"c") {
                const QXmlStreamAttributes attributes = xml.attributes();
                int r = row, c = column + 1;
                if (attributes.hasAttribute(QLatin1String("r")) && !parseReference(attributes.value(QLatin1String("r")), &r, &c)) {
                    *error = QStringLiteral("bad cell reference");
                    return false;
                }
                row = r;
                column = c;
                grid.set(r, c, cellText(xml, attributes));
            }
        }
        if (xml.hasError()) {
            *error = xml.errorString();
            return false;
        }
        *rows = grid.rows();
        return true;
    }

private:
    struct Sheet {
        QString name;
        QString path;
    };

    QByteArray entry(const QString &name) const
    {
        const ZipLibrary &zip = ZipLibrary::get();
        const auto it = m_entries.constFind(name);
        if (it == m_entries.constEnd())
            return {};
        zip_stat_t stat;
        zip.stat_init(&stat);
        if (zip.stat_index(m_zip, *it, 0, &stat) != 0)
            return {};
        zip_file_t *file = zip.fopen_index(m_zip, *it, 0);
        if (!file)
            return {};
        QByteArray data(qsizetype(stat.size), Qt::Uninitialized);
        const zip_int64_t got = zip.fread(file, data.data(), stat.size);
        zip.fclose(file);
        data.resize(got < 0 ? 0 : qsizetype(got));
        return data;
    }

    bool readWorkbook(QString *error)
    {
        // Relationship ids to part paths.
        QHash<QString, QString> targets;
        QXmlStreamReader rels(entry(QStringLiteral("xl/_rels/workbook.xml.rels")));
        while (!rels.atEnd()) {
            rels.readNext();
            if (rels.isStartElement() && rels.name() == u"Relationship") {
                QString target = rels.attributes().value(QLatin1String("Target")).toString();
                target = target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
                targets.insert(rels.attributes().value(QLatin1String("Id")).toString(), target);
            }
        }
        QXmlStreamReader xml(entry(QStringLiteral("xl/workbook.xml")));
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == u"workbookPr") {
                const QStringView value = xml.attributes().value(QLatin1String("date1904"));
                m_date1904 = value == u"1" || value == u"true";
            } else if (xml.name() == u"sheet") {
                QString id;
                for (const QXmlStreamAttribute &attribute : xml.attributes()) {
                    if (attribute.name() == u"id")
                        id = attribute.value().toString();
                }
                m_sheets.append({xml.attributes().value(QLatin1String("name")).toString(), targets.value(id)});
            }
        }
        if (xml.hasError()) {
            *error = xml.errorString();
            return false;
        }
        return true;
    }

    void readStyles()
    {
        QHash<int, QString> customFormats;
        QXmlStreamReader xml(entry(QStringLiteral("xl/styles.xml")));
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                if (xml.name() == u"numFmt") {
                    customFormats.insert(xml.attributes().value(QLatin1String("numFmtId")).toInt(),
                                         xml.attributes().value(QLatin1String("formatCode")).toString());
                } else if (xml.name() == u"cellXfs") {
                    inCellXfs = true;
                } else if (inCellXfs && xml.name() == u"xf") {
                    const int id = xml.attributes().value(QLatin1String("numFmtId")).toInt();
                    m_dateStyles.append(WorkbookReader::isDateFormat(id, customFormats.value(id)));
                }
            } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
                inCellXfs = false;
            }
        }
    }

    void readSharedStrings()
    {
        QXmlStreamReader xml(entry(QStringLiteral("xl/sharedStrings.xml")));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"si")
                m_strings.append(readRichText(xml));
        }
    }

    QString cellText(QXmlStreamReader &xml, const QXmlStreamAttributes &attributes)
    {
        const QString type = attributes.value(QLatin1String("t")).toString();
        const int style = attributes.value(QLatin1String("s")).toInt();
        QString value;
        QString inlineText;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                if (xml.name() == u"v")
                    value = xml.readElementText();
                else if (xml.name() == u"is")
                    inlineText = readRichText(xml);
                else
                    xml.skipCurrentElement();
            } else if (xml.isEndElement() && xml.name() == u"c") {
                break;
            }
        }
        if (type == u"inlineStr")
            return inlineText;
        if (type == u"s") {
            bool ok = false;
            const int index = value.toInt(&ok);
            return ok && index >= 0 && index < m_strings.size() ? m_strings.at(index) : QString();
        }
        if (type == u"str" || type == u"e")
            return value;
        if (type == u"b")
            return value == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        if (type == u"d") {
            const QDateTime when = QDateTime::fromString(value, Qt::ISODate);
            if (!when.isValid())
                return value;
            return when.time() == QTime(0, 0) ? when.date().toString(QStringLiteral("yyyy-M-d"))
                                              : when.toString(QStringLiteral("yyyy-M-d H:mm:ss"));
        }
        if (value.isEmpty())
            return value;
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok)
            return value;
        if (style >= 0 && style < m_dateStyles.size() && m_dateStyles.at(style))
            return WorkbookReader::serialDateText(number, m_date1904);
        return WorkbookReader::numberText(number);
    }

    zip_t *m_zip = nullptr;
    QHash<QString, zip_uint64_t> m_entries;
    QList<Sheet> m_sheets;
    QStringList m_strings;
    QList<bool> m_dateStyles;
    bool m_date1904 = false;
};

struct FreexlLibrary
{
    bool loaded = false;
    QString loadError;
    decltype(&::freexl_open) open = nullptr;
    decltype(&::freexl_close) close = nullptr;
    decltype(&::freexl_get_info) get_info = nullptr;
    decltype(&::freexl_get_worksheet_name) get_worksheet_name = nullptr;
    decltype(&::freexl_select_active_worksheet) select_active_worksheet = nullptr;
    decltype(&::freexl_worksheet_dimensions) worksheet_dimensions = nullptr;
    decltype(&::freexl_get_cell_value) get_cell_value = nullptr;

    static const FreexlLibrary &get()
    {
        static const FreexlLibrary library = [] {
            FreexlLibrary freexl;
            LazyLibrary library(QStringLiteral("freexl"), 1);
            library.resolve(freexl.open, "freexl_open");
            library.resolve(freexl.close, "freexl_close");
            library.resolve(freexl.get_info, "freexl_get_info");
            library.resolve(freexl.get_worksheet_name, "freexl_get_worksheet_name");
            library.resolve(freexl.select_active_worksheet, "freexl_select_active_worksheet");
            library.resolve(freexl.worksheet_dimensions, "freexl_worksheet_dimensions");
            library.resolve(freexl.get_cell_value, "freexl_get_cell_value");
            freexl.loaded = library.isComplete();
            freexl.loadError = library.error();
            return freexl;
        }();
        return library;
    }
};

class XlsBackend : public WorkbookReader::Backend
{
public:
    ~XlsBackend() override
    {
        if (m_handle)
            FreexlLibrary::get().close(m_handle);
    }

    bool open(const QString &file, QStringList *names, QString *error)
    {
        const FreexlLibrary &freexl = FreexlLibrary::get();
        if (!freexl.loaded) {
            *error = freexl.loadError;
            return false;
        }
        const int result = freexl.open(QFile::encodeName(file).constData(), &m_handle);
        if (result != FREEXL_OK) {
            *error = QStringLiteral("freexl error %1").arg(result);
            return false;
        }
        unsigned int count = 0;
        if (freexl.get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) {
            *error = QStringLiteral("no sheet count");
            return false;
        }
        for (unsigned int i = 0; i < count; ++i) {
            const char *name = nullptr;
            freexl.get_worksheet_name(m_handle, static_cast<unsigned short>(i), &name);
            names->append(QString::fromUtf8(name));
        }
        return true;
    }

    bool read(int index, QList<QStringList> *rows, QString *error) override
    {
        const FreexlLibrary &freexl = FreexlLibrary::get();
        unsigned int rowCount = 0;
        unsigned short columnCount = 0;
        if (freexl.select_active_worksheet(m_handle, static_cast<unsigned short>(index)) != FREEXL_OK
            || freexl.worksheet_dimensions(m_handle, &rowCount, &columnCount) != FREEXL_OK) {
            *error = QStringLiteral("sheet %1 unreadable").arg(index);
            return false;
        }
        CellGrid grid;
        for (unsigned int row = 0; row < rowCount; ++row) {
            for (unsigned short column = 0; column < columnCount; ++column) {
                FreeXL_CellValue value;
                if (freexl.get_cell_value(m_handle, row, column, &value) != FREEXL_OK)
                    continue;
                grid.set(int(row), column, cellText(value));
            }
        }
        *rows = grid.rows();
        return true;
    }

private:
    static QString cellText(const FreeXL_CellValue &value)
    {
        switch (value.type) {
        case FREEXL_CELL_INT:
            return QString::number(value.value.int_value);
        case FREEXL_CELL_DOUBLE:
            return WorkbookReader::numberText(value.value.double_value);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
            return QString::fromUtf8(value.value.text_value);
        case FREEXL_CELL_DATE: {
            const QDate date = QDate::fromString(QString::fromLatin1(value.value.text_value), QStringLiteral("yyyy-MM-dd"));
            return date.isValid() ? date.toString(QStringLiteral("yyyy-M-d")) : QString::fromLatin1(value.value.text_value);
        }
        case FREEXL_CELL_DATETIME: {
            const QDateTime when = QDateTime::fromString(QString::fromLatin1(value.value.text_value),
                                                         QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (!when.isValid())
                return QString::fromLatin1(value.value.text_value);
            return when.time() == QTime(0, 0) ? when.date().toString(QStringLiteral("yyyy-M-d"))
                                              : when.toString(QStringLiteral("yyyy-M-d H:mm:ss"));
        }
        case FREEXL_CELL_TIME: {
            const QTime time = QTime::fromString(QString::fromLatin1(value.value.text_value), QStringLiteral("HH:mm:ss"));
            return time.isValid() ? QStringLiteral("1899-12-30 ") + time.toString(QStringLiteral("H:mm:ss"))
                                  : QString::fromLatin1(value.value.text_value);
        }
        default:
            return {};
        }
    }

    const void *m_handle = nullptr;
};

} // namespace

WorkbookReader::WorkbookReader(const QString &file)
{
    if (isXlsx(file)) {
        auto backend = std::make_unique<XlsxBackend>();
        m_open = backend->open(file, &m_sheetNames, &m_error);
        m_backend = std::move(backend);
    } else {
        auto backend = std::make_unique<XlsBackend>();
        m_open = backend->open(file, &m_sheetNames, &m_error);
        m_backend = std::move(backend);
    }
    if (!m_open)
        m_sheetNames.clear();
}

WorkbookReader::~WorkbookReader() = default;

bool WorkbookReader::isXlsx(const QString &file)
{
    return file.toLower().endsWith(QStringLiteral(".xlsx"));
}

bool WorkbookReader::readSheet(const QString &name, QList<QStringList> *rows)
{
    rows->clear();
    const int index = m_sheetNames.indexOf(name);
    if (!m_open || index < 0) {
        m_error = QStringLiteral("no sheet ") + name;
        return false;
    }
    return m_backend->read(index, rows, &m_error);
}

QString WorkbookReader::numberText(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (text == u"-0")
        text = QStringLiteral("0");
    return text;
}

QString WorkbookReader::serialDateText(double serial, bool date1904)
{
    const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    qint64 seconds = qRound64(serial * 86400.0);
    qint64 days = seconds / 86400;
    seconds -= days * 86400;
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    const QDate date = base.addDays(days);
    if (seconds == 0)
        return date.toString(QStringLiteral("yyyy-M-d"));
    return date.toString(QStringLiteral("yyyy-M-d")) + u' '
           + QTime(0, 0).addSecs(int(seconds)).toString(QStringLiteral("H:mm:ss"));
}

bool WorkbookReader::isDateFormat(int numFmtId, const QString &formatCode)
{
    if ((numFmtId >= 14 && numFmtId <= 22) || (numFmtId >= 45 && numFmtId <= 47)
        || (numFmtId >= 27 && numFmtId <= 36) || (numFmtId >= 50 && numFmtId <= 58))
        return true;
    if (numFmtId < 164)
        return false;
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

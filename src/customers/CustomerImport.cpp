/*
 * Brings the rows of an Excel sheet into S_CustomInfo. loadSheet turns raw cells into titles and
 * even rows, fieldTable supplies the fields that can be filled, and mapAutomatically or
 * mergeColumns links a field to a sheet column by its title. checkMapping and checkRows then
 * report what does not fit, and importRows builds one value list per row for insertCustomers,
 * which writes them all in one transaction. The Sheet and the Field list are handed from step to
 * step by the caller, and the sheet's row index is what ties a duplicate found in the database to
 * the row it belongs to.
 */
#include "CustomerImport.h"

#include "common/Clock.h"
#include "common/Gbk.h"
#include "common/PhoneText.h"
#include "core/Database.h"
#include "core/DataEvents.h"
#include "core/Schema.h"
#include "core/Sql.h"
#include "core/WorkbookReader.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace CustomerImport {

namespace {

// One importable column. The length is the most characters a text may have; dates and numbers
// carry 0 because checkRows does not test their length.
struct FieldDefinition {
    const char *column;
    const char *caption;
    FieldType type;
    int length;
};

// The order matters: it gives Field::index, counted from 1, and the column order of the INSERT.
// Captions and some lengths are only defaults that fieldTable may replace from the database.
const FieldDefinition fieldSpecs[] = {
    {"CustomCompany", "公司名称", FieldType::Text, 100},
    {"CustomName", "姓名", FieldType::Text, 40},
    {"CustomSex", "性别", FieldType::Text, 6},
    {"CustomPart", "所在部门", FieldType::Text, 20},
    {"CustomPosition", "职务", FieldType::Text, 20},
    {"mobileNo", "手机号码", FieldType::Text, 200},
    {"MobileType", "号码类型", FieldType::Text, 10},
    {"ContactTel", "联系电话", FieldType::Text, 100},
    {"contactFax", "公司传真", FieldType::Text, 100},
    {"CompanyAddress", "公司地址", FieldType::Text, 100},
    {"postCode", "邮政编码", FieldType::Text, 10},
    {"CustomProvince", "省份", FieldType::Text, 50},
    {"CustomCity", "城市", FieldType::Text, 40},
    {"ContactEmail", "E-mail", FieldType::Text, 100},
    {"customweb", "网址", FieldType::Text, 100},
    {"customType", "客户类型", FieldType::Text, 16},
    {"curDate", "登记日期", FieldType::Date, 0},
    {"beginDate", "入会开始日期", FieldType::Date, 0},
    {"endDate", "入会结束日期", FieldType::Date, 0},
    {"fee", "费用", FieldType::Number, 0},
    {"CustomNo", "客户编号", FieldType::Text, 20},
    {"CustomBirth", "客户生日", FieldType::Date, 0},
    {"PersonId", "身份证号码", FieldType::Text, 30},
    {"CustomWork", "归属业务员", FieldType::Text, 20},
    {"CustomAge", "年龄", FieldType::Text, 5},
    {"CustomMemo", "备注", FieldType::Text, 4000},
    {"userDefField1", "OICQ", FieldType::Text, 50},
    {"userDefField2", "MSN", FieldType::Text, 50},
    {"userDefField3", "电话区号", FieldType::Text, 50},
    {"MyField1", "自定义字段1", FieldType::Text, 255},
    {"MyField2", "自定义字段2", FieldType::Text, 255},
    {"MyField3", "自定义字段3", FieldType::Text, 255},
    {"MyField4", "自定义字段4", FieldType::Text, 255},
    {"MyField5", "自定义字段5", FieldType::Text, 255},
    {"MyField6", "自定义字段6", FieldType::Text, 255},
    {"MyField7", "自定义字段7", FieldType::Text, 255},
    {"MyField8", "自定义字段8", FieldType::Text, 255},
    {"MyField9", "自定义字段9", FieldType::Text, 255},
    {"StrDef1", "家庭地址", FieldType::Text, 255},
    {"NowPoint", "当前积分", FieldType::Number, 0},
    {"totalPoint", "历史总积分", FieldType::Number, 0},
    {"StrDef3", "淘宝旺旺", FieldType::Text, 255},
    {"CUSTOMREGION", "区县", FieldType::Text, 200},
    {"MyField11", "客户关注", FieldType::Text, 255},
    {"MyField10", "昵称", FieldType::Text, 255},
};

// Their lengths follow the database, which a schema upgrade may have widened.
const char *const declaredColumns[] = {"mobileNo", "CompanyAddress", "CustomCompany", "CustomPosition", "CustomName",
                                       "CustomNo"};

// mergeColumns finds the memo field by this text, so it has to match the caption of CustomMemo in
// the table above.
const QString memoCaption = QStringLiteral("备注");

// The reader's own "yyyy-M-d[ H:mm[:ss]]" (or with "/"), read by hand: QDateTime::fromString
// parses its format again for every cell. Accepts nothing the formats below would refuse.
// `zone` UTC gives the wall-clock reading without asking the system's time zone, a file read
// on every call.
QDateTime quickDateTime(const QString &text, Qt::TimeSpec zone = Qt::LocalTime)
{
    // Reads a run of digits at `at` and leaves `at` behind it. It fails on fewer than minDigits
    // and also when another digit follows, so "20245" is no year. QChar::isDigit accepts digits of
    // other scripts, hence the extra test for ASCII before the subtraction.
    const auto number = [&](qsizetype &at, int minDigits, int maxDigits, int *value) {
        int digits = 0;
        *value = 0;
        while (at < text.size() && text.at(at).isDigit() && text.at(at).unicode() < 128 && digits < maxDigits) {
            *value = *value * 10 + (text.at(at).unicode() - u'0');
            ++at;
            ++digits;
        }
        return digits >= minDigits && (at == text.size() || !text.at(at).isDigit());
    };
    qsizetype at = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!number(at, 4, 4, &year) || at >= text.size())
        return {};
    // The first separator is remembered and the second must equal it, so "2024-3/5" is refused.
    const QChar separator = text.at(at);
    if (separator != u'-' && separator != u'/')
        return {};
    ++at;
    if (!number(at, 1, 2, &month) || at >= text.size() || text.at(at) != separator)
        return {};
    ++at;
    if (!number(at, 1, 2, &day))
        return {};
    // A text that ends after the day is complete and keeps the time at 0:00:00.
    if (at < text.size()) {
        if (text.at(at) != u' ')
            return {};
        ++at;
        // Hours may have one digit but minutes and seconds need two: "2024-3-5 9:07" reads as
        // 9:07:00, while "2024-3-5 9:7" is refused.
        if (!number(at, 1, 2, &hour) || at >= text.size() || text.at(at) != u':')
            return {};
        ++at;
        if (!number(at, 2, 2, &minute))
            return {};
        if (at < text.size()) {
            if (text.at(at) != u':')
                return {};
            ++at;
            if (!number(at, 2, 2, &second) || at != text.size())
                return {};
        }
    }
    // The digits were only counted so far; QDate and QTime refuse values such as 2023-2-30 or
    // 25:00.
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, zone);
}

// The mapped fields in field table order, each with its sheet column.
struct MappedColumn {
    // Points into the caller's field list, which must neither change nor go away while the mapping
    // is in use.
    const Field *field;
    int column;
};

QList<MappedColumn> mappedColumns(const QList<Field> &fields, const Sheet &sheet)
{
    QList<MappedColumn> mapped;
    for (const Field &field : fields) {
        // A title the sheet does not have gives column -1, which cell() reads as empty text.
        if (isMapped(field))
            mapped.append({&field, int(sheet.titles.indexOf(field.sheetTitle))});
    }
    return mapped;
}

// The trimmed text of a cell, empty for column -1 or a row too short to reach the column. The row
// itself must exist.
QString cell(const Sheet &sheet, int row, int column)
{
    return column < 0 ? QString() : sheet.rows.at(row).value(column).trimmed();
}

// The sheet rows whose mobile, or whose name and telephone, a stored customer already has (a
// column of -1 tests nothing). All rows go to SQLite as one bound JSON array, and each is looked
// up through the lookup indexes and compared as the columns compare (NOCASE): reading every
// stored customer into the program would cost more than the import itself.
Fetched<QSet<int>> storedDuplicates(QSqlDatabase db, const Sheet &sheet, int mobileColumn, int nameColumn, int telColumn)
{
    QSet<int> rows;
    // The name counts only together with the telephone, so with one of them missing and no mobile
    // column there is nothing to ask the database.
    if (mobileColumn < 0 && (nameColumn < 0 || telColumn < 0))
        return Fetched<QSet<int>>::found(rows);
    // An empty cell becomes JSON null, which json_extract returns as SQL NULL. NULL equals
    // nothing, so a row without a mobile never matches a stored customer without one.
    const auto key = [&](int row, int column) {
        const QString text = cell(sheet, row, column);
        return text.isEmpty() ? QJsonValue() : QJsonValue(text);
    };
    QJsonArray keys;
    for (int row = 0; row < sheet.rows.size(); ++row) {
        const QJsonValue name = key(row, nameColumn);
        const QJsonValue tel = key(row, telColumn);
        // A row with a name but no telephone sends null for both, so the pair test cannot match on
        // half of it.
        const bool pair = !name.isNull() && !tel.isNull();
        // Every row adds an entry, even one of three nulls, because the position in this array is
        // the row number that comes back.
        keys.append(QJsonArray{key(row, mobileColumn), pair ? name : QJsonValue(), pair ? tel : QJsonValue()});
    }
    return keysFound(db,
                     QStringLiteral("EXISTS (SELECT 1 FROM S_CustomInfo WHERE mobileNo = json_extract(k.value, '$[0]')) OR "
                                    "EXISTS (SELECT 1 FROM S_CustomInfo WHERE CustomName = json_extract(k.value, '$[1]') "
                                    "AND ContactTel = json_extract(k.value, '$[2]'))"),
                     keys);
}

// The value to bind for a cell: a date or number left empty becomes a null variant, and text goes
// through unchanged.
QVariant stored(const Field &field, const QString &text)
{
    switch (field.type) {
    case FieldType::Date: {
        if (text.isEmpty())
            return {};
        // Stored as written: a wall-clock reading, never moved through the local zone.
        const QDateTime quick = quickDateTime(text, Qt::UTC);
        // Texts the quick reading refuses get a second chance in the formats of parseDateTime.
        return DbValue::dateTime(quick.isValid() ? quick : parseDateTime(text));
    }
    case FieldType::Number:
        return text.isEmpty() ? QVariant() : QVariant(text.toDouble());
    case FieldType::Text:
        break;
    }
    return text;
}

} // namespace

// Returns the positions in `keys` for which the condition holds. The condition sees each entry as
// k.value: with keys ["a","b","c"] and a condition true only for "b", the result is {1}. It
// becomes part of the statement text, so it must be written in the program, while data belongs in
// `keys`, which is bound as a single value.
Fetched<QSet<int>> keysFound(QSqlDatabase db, const QString &condition, const QJsonArray &keys)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT k.key FROM json_each(?) AS k WHERE ") + condition);
    query.addBindValue(QString::fromUtf8(QJsonDocument(keys).toJson(QJsonDocument::Compact)));
    if (!query.exec())
        return Fetched<QSet<int>>::failed(Database::errorText(query.lastError().text()));
    QSet<int> rows;
    while (query.next())
        rows.insert(query.value(0).toInt());
    // next() returns false at the end and on an error alike. Without this test a broken read would
    // pass for a complete, shorter set.
    if (query.lastError().isValid())
        return Fetched<QSet<int>>::failed(Database::errorText(query.lastError().text()));
    return Fetched<QSet<int>>::found(rows);
}

// Tries the hand-written reading first and the Qt formats only for what it refuses. The result is
// in local time, and an invalid QDateTime means that nothing matched.
QDateTime parseDateTime(const QString &text)
{
    if (const QDateTime quick = quickDateTime(text); quick.isValid())
        return quick;
    static const QStringList formats = {
        QStringLiteral("yyyy-M-d"),         QStringLiteral("yyyy-M-d H:mm:ss"), QStringLiteral("yyyy-M-d H:mm"),
        QStringLiteral("yyyy/M/d"),         QStringLiteral("yyyy/M/d H:mm:ss"), QStringLiteral("yyyy/M/d H:mm"),
    };
    for (const QString &format : formats) {
        const QDateTime when = QDateTime::fromString(text, format);
        if (when.isValid())
            return when;
    }
    return {};
}

QString faultLine(const QString &title, const QString &fault, const QString &text)
{
    return WorkbookReader::quote(title) + fault + WorkbookReader::quote(text);
}

QString tooLongLine(const QString &title, const QString &text)
{
    return faultLine(title, QStringLiteral("超过长度："), text);
}

QString notNumberLine(const QString &title, const QString &text)
{
    return faultLine(title, QStringLiteral("不是数字:"), text);
}

QString tooBigLine(const QString &title, const QString &text)
{
    return faultLine(title, QStringLiteral("数字太大了:"), text);
}

QString badDateLine(const QString &title, const QString &text)
{
    return faultLine(title, QStringLiteral("日期格式错误:"), text);
}

// Puts the new line in front, so the lines stand in reverse order of adding: A and then B gives B
// above A.
void addFaultLine(QString &faults, const QString &line)
{
    faults = line + QStringLiteral("\r\n") + faults;
}

QString rowFaults(int sheetRow, const QString &faults)
{
    return QStringLiteral("第") + QString::number(sheetRow) + QStringLiteral("行：\r\n") + faults;
}

// The choice that stands for "no sheet column". fieldTable and mapAutomatically start every field
// with it, and isMapped treats it like an empty title.
QString noTitle()
{
    return QStringLiteral("空");
}

QString typeText(FieldType type)
{
    switch (type) {
    case FieldType::Date:
        return QStringLiteral("日期");
    case FieldType::Number:
        return QStringLiteral("数字");
    case FieldType::Text:
        break;
    }
    return QStringLiteral("字符");
}

bool isMapped(const Field &field)
{
    return !field.sheetTitle.isEmpty() && field.sheetTitle != noTitle();
}

// Builds the fields in three passes: the built-in table, then lengths from the database, then
// captions from S_MyField. Every field comes back unmapped.
QList<Field> fieldTable(QSqlDatabase db)
{
    QList<Field> fields;
    int index = 0;
    for (const FieldDefinition &spec : fieldSpecs) {
        Field field;
        field.index = ++index;
        field.column = QString::fromLatin1(spec.column);
        field.caption = QString::fromUtf8(spec.caption);
        field.type = spec.type;
        field.length = spec.length;
        field.sheetTitle = noTitle();
        fields.append(field);
    }
    for (const char *column : declaredColumns) {
        const int length = Schema::declaredLength(db, QStringLiteral("S_CustomInfo"), QString::fromLatin1(column));
        for (Field &field : fields) {
            // Without a positive declared length the built-in one stays; taking over 0 would make
            // checkRows refuse every non-empty text of that column.
            if (length > 0 && field.column == QLatin1String(column))
                field.length = length;
        }
    }
    // These replaced captions are also what mapAutomatically compares with the sheet titles, so a
    // renamed field is matched by its new name.
    const auto captions = Sql::select(db, QStringLiteral("SELECT MyFieldName, MyFieldShow FROM S_MyField"));
    for (const QSqlRecord &record : captions.value()) {
        for (Field &field : fields) {
            if (field.column == record.value(0).toString())
                field.caption = record.value(1).toString();
        }
    }
    return fields;
}

QString noDataMessage()
{
    return QStringLiteral("该Excel文件没有数据。");
}

// Takes the first row as titles and the others as data. On refusal only the message is set and the
// sheet stays empty.
Loaded loadSheet(const QList<QStringList> &cells)
{
    Loaded loaded;
    // value(0) gives an empty list when there are no cells at all, and such input ends at the
    // no-data message below.
    const QStringList first = cells.value(0);
    QStringList titles;
    QString empty;
    for (int column = 0; column < first.size(); ++column) {
        titles.append(first.at(column).trimmed());
        // Collects every empty title before refusing, counted from 1 as a user counts columns:
        // titles "A", "", "B", "" give "2 4 ".
        if (titles.last().isEmpty())
            empty += QString::number(column + 1) + u' ';
    }
    if (!empty.isEmpty()) {
        loaded.message = QStringLiteral("存在空标题：") + empty + QStringLiteral("\r\n")
                         + QStringLiteral("请检查您的Excel文件，或者将列选中复制到一新建的Excel文件。");
        return loaded;
    }
    QSet<QString> seen;
    seen.reserve(titles.size());
    for (const QString &title : std::as_const(titles)) {
        // Fields refer to columns by title alone, and indexOf would find only the first of two
        // equal ones. Titles are compared after trimming and with regard to case.
        if (seen.contains(title)) {
            loaded.message = QStringLiteral("Excel文件中有重复的标题：") + WorkbookReader::quote(title);
            return loaded;
        }
        seen.insert(title);
    }
    Sheet sheet;
    sheet.titles = titles;
    // A row whose cells joined would trim to nothing: each cell looked at where it is.
    const auto blank = [](const QString &cell) {
        return std::all_of(cell.begin(), cell.end(), [](QChar c) { return c.isSpace(); });
    };
    for (int row = 1; row < cells.size(); ++row) {
        // Every kept row gets exactly as many cells as there are titles, which mergeColumns relies
        // on when it writes into a row by index. Cells beyond the last title are cut off first, so
        // a row with text only there counts as blank.
        QStringList values = cells.at(row).mid(0, titles.size());
        while (values.size() < titles.size())
            values.append(QString());
        if (std::all_of(values.cbegin(), values.cend(), blank))
            continue;
        sheet.rows.append(values);
    }
    if (sheet.rows.isEmpty() || sheet.titles.isEmpty()) {
        loaded.message = noDataMessage();
        return loaded;
    }
    loaded.sheet = sheet;
    return loaded;
}

// Maps each field to the first title that equals its caption or column name exactly, and drops any
// mapping made before. A title without a matching field is simply not used.
void mapAutomatically(QList<Field> &fields, const QStringList &titles)
{
    for (Field &field : fields) {
        field.sheetTitle = noTitle();
        for (const QString &title : titles) {
            if (title == field.caption || title == field.column) {
                field.sheetTitle = title;
                break;
            }
        }
    }
}

// Replaces each row's target cell by one "title:value" line per merged column and maps the memo
// field to the target. Returns a message when the result would be too long, with sheet and fields
// untouched; an unknown target also changes nothing but returns an empty text.
QString mergeColumns(Sheet &sheet, QList<Field> &fields, const QStringList &merged, const QString &target,
                     const QString &sheetName)
{
    const int targetColumn = sheet.titles.indexOf(target);
    if (targetColumn < 0)
        return {};
    QList<int> columns;
    // Merged titles the sheet lacks are skipped here and again when writing, so the count matches
    // what is written.
    for (const QString &title : merged) {
        const int column = sheet.titles.indexOf(title);
        if (column >= 0)
            columns << column;
    }
    // Counted before a cell is written: every row gets a copy of each merged title, and long
    // titles over many rows would pass any memory.
    qint64 text = 0;
    for (const QString &title : std::as_const(sheet.titles))
        text += title.size();
    for (const QStringList &row : std::as_const(sheet.rows)) {
        for (const QString &cell : row)
            text += cell.size();
        // The target's old text is overwritten, so it leaves the sum before the new text is added.
        text -= row.value(targetColumn).size();
        // Joining n parts takes n - 1 line breaks of two characters each; three columns add 4.
        if (!columns.isEmpty())
            text += 2 * (columns.size() - 1);
        // Title, colon and value: a title of 2 characters over a value of 3 adds 6.
        for (const int column : std::as_const(columns))
            text += sheet.titles.at(column).size() + 1 + row.value(column).size();
        // Tested after each row, so the count stops at the first row that passes the limit.
        if (text > WorkbookReader::maxTextLength)
            return QStringLiteral("工作表“%1”合并到“%2”后的文字太多，超过了可以读取的%3个字符。")
                .arg(WorkbookReader::quote(sheetName), WorkbookReader::quote(target))
                .arg(WorkbookReader::maxTextLength);
    }
    for (QStringList &row : sheet.rows) {
        QStringList parts;
        for (const QString &title : merged) {
            const int column = sheet.titles.indexOf(title);
            if (column >= 0)
                parts.append(title + u':' + row.value(column));
        }
        // Assigned only once all parts are collected, so a target that is itself among the merged
        // columns still contributes its old value.
        row[targetColumn] = parts.join(QStringLiteral("\r\n"));
    }
    for (Field &field : fields) {
        if (field.caption == memoCaption)
            field.sheetTitle = target;
    }
    return {};
}

int mappedCount(const QList<Field> &fields)
{
    return int(std::count_if(fields.begin(), fields.end(), isMapped));
}

// An empty refusal means the mapping can be used. The first problem found is the one reported.
Refusal checkMapping(const QList<Field> &fields, bool skipSameMobile, bool skipSameNameAndTel)
{
    if (mappedCount(fields) == 0)
        return {QStringLiteral("请选择Excel标题与系统字段的对应关系！"), true};
    auto mapped = [&](const char *column) {
        for (const Field &field : fields) {
            if (field.column == QLatin1String(column))
                return isMapped(field);
        }
        return false;
    };
    // A duplicate test without its column would do nothing: importRows finds no title, passes -1
    // and imports every row. So the choice is refused here instead.
    if (skipSameMobile && !mapped("mobileNo"))
        return {QStringLiteral("您选择了手机号码重复的记录不导入，但\r\n您没有调整Excel文件相应的标题与系统中\r\n的手机号码字段对应。请检查！")};
    if (skipSameNameAndTel && !mapped("CustomName"))
        return {QStringLiteral("您选择了姓名和联系电话同时重复的记录不导入，\r\n但您没有调整Excel文件相应的标题与系统中的\r\n姓名字段对应。请检查！")};
    if (skipSameNameAndTel && !mapped("ContactTel"))
        return {QStringLiteral("您选择了姓名和联系电话同时重复的记录不导入，\r\n但您没有调整Excel文件相应的标题与系统中的\r\n联系电话字段对应。请检查！")};
    return {};
}

// Collects the faults of all mapped cells and removes blank rows from the sheet. Rows with faults
// stay in it; they are only reported, and the caller decides what follows. Blank means no text in
// any mapped column, so a row with text only in unmapped columns is removed and counted too.
Checked checkRows(const QList<Field> &fields, Sheet &sheet)
{
    Checked checked;
    const QList<MappedColumn> mapped = mappedColumns(fields, sheet);
    QList<QStringList> kept;
    for (int row = 0; row < sheet.rows.size(); ++row) {
        QString faults;
        bool blank = true;
        for (const MappedColumn &mapping : mapped) {
            const Field &field = *mapping.field;
            const QString text = cell(sheet, row, mapping.column);
            if (!text.isEmpty())
                blank = false;
            QString fault;
            switch (field.type) {
            case FieldType::Text:
                if (text.size() > field.length)
                    fault = tooLongLine(field.sheetTitle, text);
                break;
            case FieldType::Number:
                if (text.isEmpty())
                    break;
                // The length is tested before the number, so "12345678" passes, while the nine
                // characters of "1234567.5" are reported as too big, as is a long word that is no
                // number at all.
                if (Gbk::byteLength(text) > 8) {
                    fault = tooBigLine(field.sheetTitle, text);
                } else {
                    bool ok = false;
                    text.toDouble(&ok);
                    if (!ok)
                        fault = notNumberLine(field.sheetTitle, text);
                }
                break;
            case FieldType::Date:
                if (!text.isEmpty() && !parseDateTime(text).isValid())
                    fault = badDateLine(field.sheetTitle, text);
                break;
            }
            if (!fault.isEmpty())
                addFaultLine(faults, fault);
        }
        // Rows are counted from 0 here, and the title row comes before them, so the first data row
        // is reported as 2.
        if (!faults.isEmpty())
            checked.faults += rowFaults(row + 2, faults);
        // An empty cell passes every type's test, so a row dropped here has added no faults.
        if (blank)
            ++checked.emptyRows;
        else
            kept.append(sheet.rows.at(row));
    }
    sheet.rows = kept;
    return checked;
}

bool writeFaults(const QString &path, const QString &faults)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QString text = faults;
    // Cell texts may bring line breaks of either kind. Reducing all to "\n" first keeps an
    // existing "\r\n" from turning into "\r\r\n".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));
    // flush() is part of the result because write() may only have filled a buffer, and a full disk
    // would show up later.
    return file.write(text.toUtf8()) >= 0 && file.flush();
}

// Inserts the rows in one transaction, leaving out those whose index `duplicates` returns; without
// a lookup function nothing is left out. Each row's values must follow the order of
// customers.columns. `ok` becomes true only after the commit, and every earlier return leaves an
// error text.
Imported insertCustomers(QSqlDatabase db, const NewCustomers &customers, const DuplicateLookup &duplicates)
{
    Imported result;
    SqlTransaction transaction(db);
    if (!transaction.isActive()) {
        result.error = transaction.error();
        return result;
    }
    // Duplicates are looked up before anything is written, so rows of the same import never
    // count as each other's duplicates.
    const Fetched<QSet<int>> stored = duplicates ? duplicates(db) : Fetched<QSet<int>>::found({});
    if (stored.isFailed()) {
        result.error = stored.error();
        return result;
    }
    QStringList marks;
    // One placeholder per column: three columns give "?, ?, ?".
    marks.fill(QStringLiteral("?"), customers.columns.size());
    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral("INSERT INTO S_CustomInfo (%1) VALUES (%2)")
                            .arg(customers.columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))))) {
        result.error = Database::errorText(insert.lastError().text());
        return result;
    }
    for (int row = 0; row < customers.rows.size(); ++row) {
        if (stored.value().contains(row)) {
            ++result.duplicates;
            continue;
        }
        const QVariantList &values = customers.rows.at(row);
        // The statement is prepared once and bound again by position for each row, so every row
        // needs as many values as there are columns.
        for (int at = 0; at < values.size(); ++at)
            insert.bindValue(at, values.at(at));
        if (!insert.exec()) {
            result.error = Database::errorText(insert.lastError().text());
            return result; // the transaction rolls back
        }
        ++result.imported;
    }
    if (!transaction.commit()) {
        result.error = transaction.error();
        result.imported = 0;
        return result;
    }
    result.ok = true;
    // Sent after the commit, so listeners that query again find the new customers. An import of
    // nothing but duplicates sends no signal.
    if (result.imported > 0)
        emit DataEvents::instance()->customersChanged();
    return result;
}

// Turns the sheet into columns and value lists and leaves the writing to insertCustomers. All rows
// go into the category `classId`.
Imported importRows(QSqlDatabase db, const QList<Field> &fields, const Sheet &sheet, int classId, bool skipSameMobile,
                    bool skipSameNameAndTel)
{
    auto titleOf = [&](const char *column) {
        for (const Field &field : fields) {
            if (field.column == QLatin1String(column) && isMapped(field))
                return field.sheetTitle;
        }
        return QString();
    };
    const QString mobileTitle = titleOf("mobileNo");
    const QString nameTitle = titleOf("CustomName");
    const QString telTitle = titleOf("ContactTel");

    // One statement for every row: the columns come from the field table, not from the sheet.
    // The registration date and the carrier are filled as the editor fills them when the sheet
    // leaves them out.
    const QList<MappedColumn> mapped = mappedColumns(fields, sheet);
    NewCustomers customers;
    // NodeId comes first, matching the classId each value list starts with.
    customers.columns << QStringLiteral("NodeId");
    for (const MappedColumn &mapping : mapped)
        customers.columns << mapping.field->column;
    const QString dateColumn = QStringLiteral("curDate");
    const QString carrierColumn = QStringLiteral("MobileType");
    // Both tests must run before the two columns are added below, or they would find the added
    // ones and the rows would lack those values.
    const bool dateMapped = customers.columns.contains(dateColumn);
    const bool carrierMapped = customers.columns.contains(carrierColumn);
    if (!dateMapped)
        customers.columns << dateColumn;
    if (!carrierMapped)
        customers.columns << carrierColumn;
    // For an unmapped mobile field the title is empty, and carrierOf tests for that before it uses
    // this column.
    const int mobileColumn = int(sheet.titles.indexOf(mobileTitle));
    const QVariant today = DbValue::date(Clock::today());
    const auto carrierOf = [&](int row) {
        const QString mobile = mobileTitle.isEmpty() ? QString() : cell(sheet, row, mobileColumn);
        return mobile.isEmpty() ? QVariant() : QVariant(CarrierOfNumber(mobile));
    };
    customers.rows.reserve(sheet.rows.size());
    // Duplicates are not left out here: the index in customers.rows has to stay the index in
    // sheet.rows, since the lookup answers in sheet rows.
    for (int row = 0; row < sheet.rows.size(); ++row) {
        QVariantList values{classId};
        values.reserve(customers.columns.size());
        for (const MappedColumn &mapping : mapped) {
            QVariant value = stored(*mapping.field, cell(sheet, row, mapping.column));
            // A mapped column can still have empty cells, so the defaults apply cell by cell here
            // and for whole columns below.
            if (value.toString().isEmpty() && mapping.field->column == dateColumn)
                value = today;
            else if (value.toString().isEmpty() && mapping.field->column == carrierColumn)
                value = carrierOf(row);
            values << value;
        }
        // Same order as the columns were added. With only the name mapped, a row is NodeId,
        // CustomName, curDate, MobileType.
        if (!dateMapped)
            values << today;
        if (!carrierMapped)
            values << carrierOf(row);
        customers.rows << values;
    }
    // Passed as a function so that it runs inside the transaction of insertCustomers, before its
    // first insert. A test that was not chosen gets column -1, which switches it off.
    return insertCustomers(db, customers, [&](QSqlDatabase db) {
        return storedDuplicates(db, sheet, skipSameMobile ? int(sheet.titles.indexOf(mobileTitle)) : -1,
                                skipSameNameAndTel ? int(sheet.titles.indexOf(nameTitle)) : -1,
                                skipSameNameAndTel ? int(sheet.titles.indexOf(telTitle)) : -1);
    });
}

QString columnCountQuestion(int columns, int mapped)
{
    // The line breaks fall inside the phrase, as the message has always had them.
    return QStringLiteral("Excel文件共") + QString::number(columns) + QStringLiteral("列，而您选择与系统对\r\n\r\n应的字段是")
           + QString::number(mapped) + QStringLiteral("个，继续吗？");
}

QString confirmQuestion(int mapped, const QString &category, const QString &sheet)
{
    return QStringLiteral("确实要将Excel文件中的") + QString::number(mapped) + QStringLiteral("列导入到目录\"") + category
           + QStringLiteral("\"中去吗？\r\n\r\n工作表：") + sheet;
}

// Duplicates and removed blank rows are mentioned only when there are some: 10 records with 8
// imported and 2 duplicates give three paragraphs, a plain import gives two.
QString resultMessage(int validated, const Imported &imported, int emptyRows)
{
    QString text = QStringLiteral("Excel文件共有记录") + QString::number(validated) + QStringLiteral("条。")
                   + QStringLiteral("\r\n\r\n") + QStringLiteral("导入的有效记录") + QString::number(imported.imported)
                   + QStringLiteral("条。");
    if (imported.duplicates > 0)
        text += QStringLiteral("\r\n\r\n") + QStringLiteral("未导入的重复记录") + QString::number(imported.duplicates)
                + QStringLiteral("条。");
    if (emptyRows > 0)
        text += QStringLiteral("\r\n\r\n") + QStringLiteral("删除的空记录") + QString::number(emptyRows) + QStringLiteral("条。");
    return text;
}

} // namespace CustomerImport

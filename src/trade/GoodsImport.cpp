/*
 * Takes goods from sheet cells into S_GoodsLib in steps that build on each other. sheetOf splits
 * off the titles, mapAutomatically ties fields to them, checkStart refuses an incomplete start,
 * checkRows collects faults and drops empty rows, and importRows inserts what is left. The checks
 * come first because importRows converts cells without testing them again. Checking and inserting
 * read cells through the same helpers, so both see the same trimmed text.
 */
#include "trade/GoodsImport.h"
#include "trade/GoodsRules.h"
#include "common/Decimal.h"
#include "core/Database.h"
#include "core/DataEvents.h"
#include "core/ProgressSink.h"
#include "core/Sql.h"
#include "trade/GoodsTypes.h"
#include <QSqlError>
#include <QSqlQuery>

namespace GoodsImport {

namespace {

using CustomerImport::noTitle;

// The mapped fields in field table order, each with its sheet column.
struct MappedColumn {
    // Points into the caller's field list, which must outlive the mapping and not be changed
    // meanwhile.
    const Field *field;
    int column;
};

QList<MappedColumn> mappedColumns(const QList<Field> &fields, const Sheet &sheet)
{
    QList<MappedColumn> mapped;
    for (const Field &field : fields) {
        // A title the sheet lacks gives column -1, which cell reads as empty. Of two equal titles
        // the leftmost column is taken.
        if (isMapped(field))
            mapped.append({&field, int(sheet.titles.indexOf(field.sheetTitle))});
    }
    return mapped;
}

QString cell(const Sheet &sheet, int row, int column)
{
    // The row must exist, but a column past the end of a short row just gives an empty text.
    return column < 0 ? QString() : sheet.rows.at(row).value(column).trimmed();
}

QString faultOf(const Field &field, const QString &text)
{
    switch (field.type) {
    case FieldType::Text:
        // An empty text passes even for a required field: required asks for a mapped column, not
        // for a filled cell. With a length of 10, ten characters pass and eleven are a fault.
        return text.size() > field.length ? CustomerImport::tooLongLine(field.sheetTitle, text) : QString();
    case FieldType::Number: {
        // Read and limited as the goods editor's rules read its figures: a barcode in a price
        // column is no price, and gets the editor's reason.
        switch (GoodsRules::readFigure(text).kind) {
        case GoodsRules::Figure::Kind::NotNumber:
            return CustomerImport::notNumberLine(field.sheetTitle, text);
        case GoodsRules::Figure::Kind::TooBig:
            return CustomerImport::faultLine(field.sheetTitle, GoodsRules::tooBigReason() + QLatin1Char(':'), text);
        case GoodsRules::Figure::Kind::Empty:
        case GoodsRules::Figure::Kind::Within:
            break;
        }
        return {};
    }
    case FieldType::Date:
        return text.isEmpty() || CustomerImport::parseDateTime(text).isValid()
                   ? QString()
                   : CustomerImport::badDateLine(field.sheetTitle, text);
    }
    return {};
}

// Expects text that faultOf accepted, since a figure or date that cannot be read is not reported
// here. The invalid QVariant returned for an empty cell is bound as NULL.
QVariant stored(const Field &field, const QString &text)
{
    if (text.isEmpty())
        return {};
    switch (field.type) {
    case FieldType::Number:
        return GoodsRules::readFigure(text).value.toDouble();
    case FieldType::Date:
        return DbValue::dateTime(CustomerImport::parseDateTime(text));
    case FieldType::Text:
        break;
    }
    return text;
}

} // namespace

QList<Field> fieldTable()
{
    const auto text = [](const char *label, const char *list, const char *column, int length, bool required,
                         QStringList preferred = {}) {
        Field field{QString::fromUtf8(label), QString::fromLatin1(list), QString::fromLatin1(column),
                    FieldType::Text, length, required, preferred, noTitle()};
        // Without titles of its own a field looks for its label.
        if (field.preferred.isEmpty())
            field.preferred << field.label;
        return field;
    };
    const auto typed = [&](FieldType type, const char *label, const char *list, const char *column, bool required,
                           QStringList preferred = {}) {
        // The length of 0 is harmless, as faultOf looks at it only for text fields.
        Field field = text(label, list, column, 0, required, preferred);
        field.type = type;
        return field;
    };
    const FieldType numberType = FieldType::Number;
    // The order here sets the order of the insert columns, of the faults within a row and of the
    // required fields checkStart asks for. The column names go into the INSERT as they stand, so
    // they must match the table.
    return {
        text("产品名称", "cbbGoodsName", "GoodsName", 125, true, {QStringLiteral("品名规格"), QStringLiteral("产品名称")}),
        text("货号", "cbbGoodsNo", "GoodsNo", 40, true),
        text("单位", "cbbGoodsUnit", "GoodsUnit", 10, true),
        typed(numberType, "零售单价", "cbbGoodsPrice", "GoodsPrice", true),
        text("条码", "cbbGoodsBar", "GoodsBar", 100, false),
        typed(numberType, "积分", "cbbGoodsPoint", "GoodsPoint", false),
        typed(numberType, "目前库存", "cbbGoodsStock", "GoodsStock", false),
        typed(numberType, "预警库存", "cbbriskyStock", "riskyStock", false),
        typed(FieldType::Date, "上架日期", "cbbBeginUpDate", "BeginUpDate", false),
        text("备注", "cbbGoodsRemark", "GoodsRemark", 250, false),
        typed(numberType, "进货单价", "cbbLastPrice", "lastPrice", false, {QStringLiteral("进货单价"), QStringLiteral("库存单价")}),
        text("规格型号", "cbbSize", "StrDef1", 100, false),
        typed(numberType, "成本单价", "cbbBuyNowPrice", "BuyNowPrice", false),
        typed(numberType, "批发单价", "cbbGoodsBatchprice", "RealDef1", false),
    };
}

bool isMapped(const Field &field)
{
    return !field.sheetTitle.isEmpty() && field.sheetTitle != noTitle();
}

int mappedCount(const QList<Field> &fields)
{
    return int(std::count_if(fields.begin(), fields.end(), isMapped));
}

void mapAutomatically(QList<Field> &fields, const QStringList &titles)
{
    for (Field &field : fields) {
        // Clears any earlier mapping, so a field whose titles are all absent ends up unmapped.
        field.sheetTitle = noTitle();
        // The order of preferred decides, not that of the sheet: with both 库存单价 and 进货单价 present,
        // the purchase price takes 进货单价.
        for (const QString &title : std::as_const(field.preferred)) {
            if (titles.contains(title)) {
                field.sheetTitle = title;
                break;
            }
        }
    }
}

Sheet sheetOf(const QList<QStringList> &cells, const QList<int> &rowNumbers)
{
    Sheet sheet;
    if (cells.isEmpty())
        return sheet;
    for (const QString &title : cells.first())
        sheet.titles << title.trimmed();
    sheet.rows = cells.mid(1);
    // Starts at 1 because rowNumbers also counts the title row. Where a number is missing, the
    // position stands in: cells.at(1) becomes row 2.
    for (qsizetype i = 1; i < cells.size(); ++i)
        sheet.rowNumbers << (i < rowNumbers.size() ? rowNumbers.at(i) : int(i) + 1);
    return sheet;
}

Refusal checkStart(bool sheetOpen, const Sheet &sheet, bool categoryChosen, const QList<Field> &fields, bool categoriesListed)
{
    if (!sheetOpen)
        return {QStringLiteral("请选择要导入的Excel文件！")};
    // A sheet with nothing but its title row is refused here as well.
    if (sheet.rows.isEmpty() || sheet.titles.isEmpty())
        return {noDataMessage()};
    if (!categoryChosen) {
        const QString text = QStringLiteral("请选择要导入的目录！");
        return {categoriesListed ? text : text + QStringLiteral("\r\n") + GoodsTypes::noneYetText(), true};
    }
    // Names only the first required field left unmapped, in field table order.
    for (const Field &field : fields) {
        if (field.required && !isMapped(field))
            return {QStringLiteral("Excel文件必须有") + field.label + QStringLiteral("列。")};
    }
    return {};
}

Checked checkRows(const QList<Field> &fields, Sheet &sheet, ProgressSink &progress)
{
    Checked checked;
    const QList<MappedColumn> mapped = mappedColumns(fields, sheet);
    // Name, number and unit: a row without any of them is no goods.
    QList<int> keyColumns;
    for (const MappedColumn &mapping : mapped) {
        if (mapping.field->column == u"GoodsName" || mapping.field->column == u"GoodsNo"
            || mapping.field->column == u"GoodsUnit")
            keyColumns << mapping.column;
    }
    progress.start(int(sheet.rows.size()));
    QList<QStringList> kept;
    QList<int> keptNumbers;
    for (int row = 0; row < sheet.rows.size(); ++row) {
        QString faults;
        // Goes on after a fault, so the user gets all faults of a row at once.
        for (const MappedColumn &mapping : mapped) {
            const QString fault = faultOf(*mapping.field, cell(sheet, row, mapping.column));
            if (!fault.isEmpty())
                CustomerImport::addFaultLine(faults, fault);
        }
        // Faults are gathered before the test for emptiness, so a row that is then dropped still
        // reports its own. The fallback row + 2 agrees with the numbering in sheetOf.
        if (!faults.isEmpty())
            checked.faults += CustomerImport::rowFaults(sheet.rowNumbers.value(row, row + 2), faults);
        const bool empty = std::all_of(keyColumns.begin(), keyColumns.end(),
                                       [&](int column) { return cell(sheet, row, column).isEmpty(); });
        if (empty) {
            ++checked.emptyRows;
        } else {
            kept << sheet.rows.at(row);
            // Kept rows take their sheet numbers along: if the second of rows 2, 3 and 4 is
            // dropped, 2 and 4 remain.
            keptNumbers << sheet.rowNumbers.value(row, row + 2);
        }
        progress.stepTo(row + 1);
    }
    // Replaced only after the loop, which reads sheet.rows by position.
    sheet.rows = kept;
    sheet.rowNumbers = keptNumbers;
    return checked;
}

Imported importRows(QSqlDatabase db, const QList<Field> &fields, const Sheet &sheet, int goodsTypeId)
{
    Imported result;
    SqlTransaction transaction(db);
    if (!transaction.isActive()) {
        result.error = transaction.error();
        return result;
    }
    // The columns come from the field table, never from the sheet.
    const QList<MappedColumn> mapped = mappedColumns(fields, sheet);
    QStringList columns{QStringLiteral("GoodsTypeId")};
    for (const MappedColumn &mapping : mapped)
        columns << mapping.field->column;
    QStringList marks;
    // One mark for each column including GoodsTypeId: with all fourteen fields mapped, fifteen.
    marks.fill(QStringLiteral("?"), columns.size());
    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral("INSERT INTO S_GoodsLib (%1) VALUES (%2)")
                            .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))))) {
        result.error = Database::errorText(insert.lastError().text());
        return result;
    }
    for (int row = 0; row < sheet.rows.size(); ++row) {
        insert.bindValue(0, goodsTypeId);
        // Position 0 holds the category, so the fields start at 1. They follow the same mapped
        // list that built the columns, which keeps values and columns aligned.
        int at = 1;
        for (const MappedColumn &mapping : mapped)
            insert.bindValue(at++, stored(*mapping.field, cell(sheet, row, mapping.column)));
        if (!insert.exec()) {
            result.error = Database::errorText(insert.lastError().text());
            return result; // the transaction rolls back
        }
    }
    if (!transaction.commit()) {
        result.error = transaction.error();
        return result;
    }
    result.ok = true;
    result.imported = int(sheet.rows.size());
    // Sent after the commit, so that listeners who read the goods again find the new rows, and not
    // at all when nothing was added.
    if (result.imported > 0)
        emit DataEvents::instance()->goodsChanged();
    return result;
}

QString resultMessage(int sheetRows, int imported, int emptyRows)
{
    QString text = QStringLiteral("Excel文件共有记录") + QString::number(sheetRows) + QStringLiteral("条。\r\n\r\n")
                   + QStringLiteral("导入的有效记录") + QString::number(imported) + QStringLiteral("条。");
    // With 120, 117 and 3 the text has all three sentences; with no empty rows the last one is
    // left out.
    if (emptyRows > 0)
        text += QStringLiteral("\r\n\r\n删除的空记录") + QString::number(emptyRows) + QStringLiteral("条。");
    return text;
}

} // namespace GoodsImport

#pragma once

#include <QList>
#include <QString>
#include <Qt>

// How a grid column shows its values. Dates are stored as "yyyy-MM-dd HH:mm:ss" text.
enum class GridFormat {
    Text,
    Integer,
    Money,    // two decimals
    Number,   // GridColumn::decimals decimals
    Price,    // at least GridColumn::decimals decimals, and every decimal stored (to six)
    Date,     // the date part only
    DateTime, // date and time; a midnight time shows as the date alone
    Check,    // a yes/no value as a check box without text; null is unticked
};

struct GridColumn {
    QString field; // the statement's column name, matched without regard to case
    QString title;
    GridFormat format = GridFormat::Text;
    Qt::Alignment alignment = {}; // none: numbers right, the rest left
    bool readOnly = true;
    bool summed = false; // the footer shows this column's sum
    int decimals = 2;    // for GridFormat::Number
    bool rowNumber = false; // 序号: the row's position as shown, not a stored value

    static GridColumn text(const QString &field, const QString &title) { return {field, title}; }
    static GridColumn money(const QString &field, const QString &title) { return {field, title, GridFormat::Money}; }
    static GridColumn price(const QString &field, const QString &title) { return {field, title, GridFormat::Price}; }
    static GridColumn integer(const QString &field, const QString &title) { return {field, title, GridFormat::Integer}; }
    static GridColumn date(const QString &field, const QString &title) { return {field, title, GridFormat::Date}; }
    static GridColumn dateTime(const QString &field, const QString &title) { return {field, title, GridFormat::DateTime}; }
    static GridColumn check(const QString &field, const QString &title) { return {field, title, GridFormat::Check}; }
    static GridColumn rowNumbers(const QString &title)
    {
        GridColumn column{QStringLiteral("RecNo"), title};
        column.rowNumber = true;
        return column;
    }

    GridColumn &centred() { alignment = Qt::AlignCenter; return *this; }
    GridColumn &withSum() { summed = true; return *this; }
    GridColumn &editable() { readOnly = false; return *this; }

    bool isNumeric() const { return format == GridFormat::Integer || format == GridFormat::Money || format == GridFormat::Number
                                    || format == GridFormat::Price; }
    Qt::Alignment effectiveAlignment() const
    {
        if (alignment.toInt() != 0)
            return alignment;
        return Qt::AlignVCenter | (isNumeric() ? Qt::AlignRight : Qt::AlignLeft);
    }
};

// The field name of a header section, for layout keeping and footers.
inline constexpr int GridFieldRole = Qt::UserRole + 1;

#pragma once

#include <QList>
#include <QString>

#include <optional>

// The shipped city table (city.xml: 全国地级市 / Area / 城市 区号 省份 邮编) and the user's
// default area (DefaultArea.xml: 默认地区设置 / MyNode / 城市 省份 区号 邮编 地址 县区).

struct CityRow
{
    QString city;
    QString areaCode;
    QString province;
    QString postCode;
};

class CityTable
{
public:
    // An unreadable or malformed file sets *error to the reader's text and gives an empty table.
    static CityTable load(const QString &path, QString *error);
    // city.xml in the program folder.
    static CityTable loadShipped(QString *error);

    // The first row in file order whose value equals the text exactly.
    std::optional<CityRow> byCity(const QString &city) const;
    std::optional<CityRow> byAreaCode(const QString &areaCode) const;
    const QList<CityRow> &rows() const { return m_rows; }

private:
    QList<CityRow> m_rows;
};

struct DefaultArea
{
    QString city;
    QString province;
    QString areaCode;
    QString postCode;
    QString address;
    QString region;
};

// DefaultArea.xml in the program folder. Nothing when the file does not exist or its first
// element is not MyNode; a file that cannot be read or parsed sets *error.
std::optional<DefaultArea> loadDefaultArea(QString *error);
std::optional<DefaultArea> loadDefaultArea(const QString &path, QString *error);
// Replaces DefaultArea.xml with these values: GBK text declared GB2312. False with *error when
// the file cannot be written or a value has no GBK form.
bool saveDefaultArea(const DefaultArea &area, QString *error);
bool saveDefaultArea(const QString &path, const DefaultArea &area, QString *error);

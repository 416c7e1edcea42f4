#pragma once

#include "core/Sql.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QUrl>

#include <optional>

class CityTable;

// What the phone port and the caller-ID modem say about incoming calls, how a caller's number
// is classed, and the call log row.
namespace CallerId {

inline const QString mobileCall = QStringLiteral("手机来电");
inline const QString landlineCall = QStringLiteral("座机来电");
inline const QString numberError = QStringLiteral("处理号码错误");

// The sixth comma field of a +CLCC line without its quotes. Phones that add the alpha field
// and more send longer lines, so any line of seven fields or more counts.
QString parseClccNumber(const QString &line);

// The first run of digits in the first match of the pattern; empty when there is none.
// *failed is set when the pattern itself cannot be used.
QString extractNumber(const QString &text, const QString &pattern, bool *failed = nullptr);

// What one look at the phone port's buffer found.
struct PhonePortNews
{
    bool twoRings = false;
    bool stopRun = false;      // +CLCC or +CLIP: the port is needed for the call
    QString callKind;          // empty: unchanged
    QString number;            // empty: no number taken
    bool popInTestMode = false; // +CALLIN: pops even while the test window runs
    bool numberError = false;
};

// Examines the buffer in the order the announcements are tried; a taken number clears it.
PhonePortNews readPhonePort(QString &buffer);

enum class Hook { None, On, Off };

// What one look at the caller-ID modem's buffer found.
struct CidPortNews
{
    bool linkOk = false;
    bool ring = false;
    bool closeDialUp = false; // an incoming call ends a dialling window
    QString callKind;         // empty: unchanged
    QString number;           // as the test window logs it
    QString shownNumber;      // as it pops (the exchange's leading digit dropped when asked)
    Hook hook = Hook::None;
    bool numberError = false;
};

CidPortNews readCidPort(QString &buffer, bool dropFirstDigit);

// A caller number that came as UCS2 hex, decoded; anything else unchanged.
QString decodeCaller(const QString &number);

struct CallerNumber
{
    enum class Kind { Mobile, Landline, Other };
    Kind kind = Kind::Other;
    QString number; // as received
    QString search; // what the customer lookup looks for
    QString areaCode;
    QString local;
    QString mobile;
};

bool isAreaCode(const CityTable &cities, const QString &code);
CallerNumber classifyNumber(const QString &number, const CityTable &cities);

// The carrier a new record gets for a mobile caller; empty leaves the field as it is.
QString carrierOfCaller(const QString &mobile);

// The web search for where a caller who is no customer comes from. GoogleFlag.txt beside the
// program picks the engine searched by "/search?q="; without it, "/s?wd=...&cl=3". The hosts
// are settings of the program's store, so a site that moves needs no new release.
struct SearchHosts
{
    QString flagged; // "/search?q="
    QString plain;   // "/s?wd="
};
SearchHosts searchHosts();
bool searchFlagged(); // GoogleFlag.txt exists
// Writes GoogleFlag.txt ("1") when it is missing, or removes it; false when that failed.
bool setSearchFlagged(bool flagged);
// The search for a number typed in, as it was typed.
QUrl typedNumberUrl(const QString &number, bool flagged, const SearchHosts &hosts);
// What is searched: the search number, for a landline with its area code in front ("0411-88886666").
QString searchText(const CallerNumber &caller);
QUrl searchUrl(const CallerNumber &caller, bool flagged, const SearchHosts &hosts);

// Customers whose mobile or telephone holds the search number.
QString lookupStatement();
QVariantList lookupArgs(const QString &search);
Fetched<QList<int>> findCallers(QSqlDatabase db, const QString &search);

// One S_TelRecord row (customer -1 for a caller who is no customer), then the call counters
// are told.
SqlResult addCallRecord(QSqlDatabase db, int customId, const QString &areaCode, const QString &local,
                        const QString &mobile, const QString &number, const QString &callKind);

} // namespace CallerId

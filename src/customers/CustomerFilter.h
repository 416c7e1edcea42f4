#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

// The boxes of the customer search window, as typed; a box left empty adds nothing, an invalid
// date is an unticked picker.
struct CustomerSearchBoxes
{
    QString phone;          // mobile or telephone
    QString company;        // exact, case-sensitive part
    QString companyAddress;
    QString city;
    QString customType;
    QString email;
    QString position;
    QString whoSale;
    QString province;
    QString nodeName;       // own category or a further one whose name holds the text
    QString name;
    QString customNo;
    QString remark;
    QDate registeredFrom;   // whole days
    QDate registeredTo;
    QString qq;
    QString msn;
    QString sex;            // equality
    QString notice;
    QString wangwang;
};

// Which customers a list shows, as conditions with bound values. Windows hand filters to each
// other, never statement text.
class CustomerFilter
{
public:
    // Every customer filed in an existing category.
    static CustomerFilter all();
    // The customers filed in any of `coveredIds` (a category and its descendants), or that
    // name `clickedId` among their further categories.
    static CustomerFilter category(int clickedId, const QList<int> &coveredIds);
    // Customers whose last contact lies more than `days` days before `today`.
    static CustomerFilter notContactedFor(int days, const QDate &today);

    // Customers whose membership ended before today (an end date of today is not yet expired).
    static CustomerFilter expiredBefore(const QDate &today);

    // Further conditions, joined with "and". The boxes: contains-tests ignore case like LIKE, the
    // company test does not; "%", "_" and quotes are plain characters everywhere.
    CustomerFilter searched(const CustomerSearchBoxes &boxes, const QHash<int, QString> &categoryNames) const;
    // The boxes as the user-field search takes them: the company box contains its text without
    // regard to case, the registration days compare with midnight of each day, and the
    // 客户关注 and 淘宝旺旺 boxes add nothing.
    CustomerFilter fieldSearched(const CustomerSearchBoxes &boxes, const QHash<int, QString> &categoryNames) const;
    // MyField1 to MyField9 contain the texts given for them (without regard to case); empty
    // texts add nothing.
    CustomerFilter withUserFields(const QStringList &texts) const;
    // Ages by birth year: born in or before the year `atLeast` years before today's year, and
    // in or after the year `atMost` years before it.
    CustomerFilter bornForAges(std::optional<int> atLeast, std::optional<int> atMost, const QDate &today) const;
    // One category's customers of one company; an empty company takes those without one.
    static CustomerFilter company(int classId, const QString &company);
    // The customers holding the membership card of this serial (MyField12).
    static CustomerFilter cardSerial(const QString &serial);
    // The customers stored under exactly this mobile number.
    static CustomerFilter mobileNumber(const QString &number);
    CustomerFilter withMobile() const;
    CustomerFilter withEmail() const;
    CustomerFilter both(const CustomerFilter &other) const;
    CustomerFilter withoutBirthdayReminder() const;
    // Name, company, mobile, telephone, address or memo holds the text (case-sensitive, like
    // the old instr search; "%" and "_" are plain characters).
    CustomerFilter containingText(const QString &text) const;

    // The list: S_ClassType.NodeName and every S_CustomInfo column, only customers whose
    // category exists.
    QString listStatement() const;
    // The same customers from S_CustomInfo alone, for batch windows.
    QString batchStatement() const;
    // How many customers the list holds.
    QString countStatement() const;
    QVariantList args() const { return m_args; }

    bool operator==(const CustomerFilter &other) const = default;

    // A LIKE pattern (with ESCAPE '\\') that contains the text, "%" and "_" as plain characters.
    static QString containsPattern(const QString &text);

private:
    enum class Boxes { Search, FieldSearch };
    CustomerFilter withBoxes(const CustomerSearchBoxes &boxes, const QHash<int, QString> &categoryNames, Boxes kind) const;

    QStringList m_conditions; // written here, values in m_args
    QVariantList m_args;
};

// The marks and texts of the customer list.
namespace CustomerMarks {

// Green: N > 0, a last contact, and today later than it plus N days.
bool isOverdue(const QDate &lastContact, int days, const QDate &today);
enum class Mark { None, Repeated, Overdue };
// A row's colour: red for a repeated mobile number, green for too long without contact; green
// wins when both hold.
Mark markOf(bool repeated, const QDate &lastContact, int days, const QDate &today);
// The ids (in the order of their numbers) of customers whose mobile number occurs more than once.
QString repeatMobilesStatement();
// The names of the further categories in a belonging list joined by "/"; an id without a
// name gives an empty name.
QString belongNames(const QString &belongList, const std::function<QString(int)> &nameOf);
// "N" as typed into the days field: an integer or nothing.
std::optional<int> daysOf(const QString &text);
// A printable character the days field takes: an ASCII digit, the point or "#" to "(".
bool isDaysCharacter(QChar c);

} // namespace CustomerMarks

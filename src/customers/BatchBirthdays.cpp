/*
 * Loads the filtered customers into a grid model, keeps identity number, solar birthday and lunar
 * birthday in step while cells change, and writes the changed rows back together with their
 * reminders. A user's edit comes from the model's signal to edited(), which chooses the derivation
 * to run. Derived values go back into the model through put(), which holds m_applying so that they
 * do not count as new edits. Both paths note the CustomId in m_dirty, and writeRows() updates only
 * rows found there. The set is emptied by a load or after a commit.
 */
#include "BatchBirthdays.h"

#include "common/Clock.h"
#include "common/LunarCalendar.h"
#include "core/Database.h"
#include "core/DataEvents.h"
#include "core/RecordTableModel.h"
#include "customers/CustomerEditorSave.h"
#include "customers/CustomerFieldRules.h"
#include "customers/CustomerFilter.h"
#include "customers/ScheduleDates.h"
#include "customers/ScheduleStore.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Two general-purpose columns carry the reminder: userDefField5 its kind and userDefField4 the
// days of notice, both as text.
const QString kKind = QStringLiteral("userDefField5");
const QString kAdvance = QStringLiteral("userDefField4");
const QString kPersonId = QStringLiteral("PersonId");
const QString kBirth = QStringLiteral("CustomBirth");
const QString kLunarYear = QStringLiteral("CnBirthYear");
const QString kLunarMonth = QStringLiteral("CnBirthMonth");
const QString kLunarDay = QStringLiteral("CnBirthDay");

// "不提醒", an empty cell and any other text count as no reminder, so save() makes no schedule entry
// for them.
bool isReminded(const QString &kind)
{
    return kind == QStringLiteral("公历提醒") || kind == QStringLiteral("农历提醒");
}

} // namespace

BatchBirthdays::BatchBirthdays(QSqlDatabase db, QObject *parent)
    : QObject(parent), m_db(std::move(db)), m_model(new RecordTableModel(this))
{
    m_model->setColumns(gridColumns());
    m_model->setKeyField(QStringLiteral("CustomId"));
    // Values written by put() are ignored here. Otherwise the lunar year set by
    // setLunarFromSolar() could start lunarToBirth() while the old month and day are still in
    // place.
    connect(m_model, &RecordTableModel::valueEdited, this, [this](int row, const QString &field) {
        if (!m_applying)
            edited(row, field);
    });
}

BatchBirthdays::~BatchBirthdays() = default;

// The editable columns are the ones writeRows() stores. A column made editable here also needs a
// place in that UPDATE, or its edits would mark the row as changed without being saved.
QList<GridColumn> BatchBirthdays::gridColumns()
{
    return {
        GridColumn::text(kKind, QStringLiteral("生日提醒")).editable(),
        GridColumn::text(kAdvance, QStringLiteral("提前几天提醒")).editable(),
        GridColumn::text(kPersonId, QStringLiteral("身份证号码")).editable(),
        GridColumn::date(kBirth, QStringLiteral("公历生日")).editable(),
        GridColumn::text(kLunarYear, QStringLiteral("农历生日年")).editable(),
        GridColumn::text(kLunarMonth, QStringLiteral("农历生日月")).editable(),
        GridColumn::text(kLunarDay, QStringLiteral("农历生日日")).editable(),
        GridColumn::text(QStringLiteral("CustomName"), QStringLiteral("姓名")),
        GridColumn::text(QStringLiteral("CustomSex"), QStringLiteral("性别")),
        GridColumn::text(QStringLiteral("CustomPosition"), QStringLiteral("职务")),
        GridColumn::text(QStringLiteral("CustomAge"), QStringLiteral("年龄")),
        GridColumn::text(QStringLiteral("customType"), QStringLiteral("客户类型")),
        GridColumn::text(QStringLiteral("CustomNo"), QStringLiteral("客户编号")),
        GridColumn::text(QStringLiteral("CustomCompany"), QStringLiteral("单位名称")),
        GridColumn::text(QStringLiteral("CompanyAddress"), QStringLiteral("单位地址")),
        GridColumn::text(QStringLiteral("mobileNo"), QStringLiteral("手机号码")),
        GridColumn::text(QStringLiteral("ContactTel"), QStringLiteral("联系电话")),
        GridColumn::text(QStringLiteral("CustomProvince"), QStringLiteral("省份")),
        GridColumn::text(QStringLiteral("CustomCity"), QStringLiteral("城市")),
        GridColumn::date(QStringLiteral("curDate"), QStringLiteral("登记日期")),
    };
}

const QStringList &BatchBirthdays::reminderKinds()
{
    static const QStringList kinds{QStringLiteral("不提醒"), QStringLiteral("公历提醒"), QStringLiteral("农历提醒")};
    return kinds;
}

SqlResult BatchBirthdays::loadCustomers(const CustomerFilter &filter)
{
    const CustomerFilter chosen = filter.withoutBirthdayReminder();
    // Pending edits are forgotten before the query runs, so a caller who wants to keep them has to
    // save first.
    m_dirty.clear();
    if (const auto loaded = m_model->load(m_db, chosen.listStatement(), chosen.args()); !loaded)
        return SqlResult::failure(loaded.error);
    // Looked up thousands of times by a save: their places in the rows once.
    m_positions.clear();
    // Positions belong to the statement just loaded, so they are rebuilt after each load and
    // before the first cell is read below.
    for (const QString &field : {kKind, kAdvance, kPersonId, kBirth, kLunarYear, kLunarMonth, kLunarDay,
                                 QStringLiteral("CustomId"), QStringLiteral("CustomName")})
        m_positions.insert(field, m_model->fieldPosition(field));
    for (int row = 0; row < m_model->rowCount(); ++row) {
        // Lunar cells are refreshed for rows without an identity number and for rows whose
        // birthday was just taken from one. A row whose number gave no new birthday keeps its
        // lunar cells as stored.
        if ((text(row, kPersonId).isEmpty() || birthFromId(row, false)) && birth(row).isValid())
            setLunarFromSolar(row);
    }
    // When nothing was derived, no transaction is opened and no customersChanged() goes out.
    if (m_dirty.isEmpty())
        return SqlResult::success();
    QList<int> rows;
    for (int row = 0; row < m_model->rowCount(); ++row)
        rows << row;
    SqlTransaction transaction(m_db);
    if (!transaction.isActive())
        return SqlResult::failure(transaction.error());
    if (SqlResult written = writeRows(rows); !written)
        return written;
    if (!transaction.commit())
        return SqlResult::failure(transaction.error());
    m_dirty.clear();
    emit DataEvents::instance()->customersChanged();
    return SqlResult::success();
}

// With interactive false, as during a load, bad numbers are passed over in silence, so a long list
// does not raise a message per row. True comes back only when a birthday was written, not when the
// number merely agrees with the stored one.
bool BatchBirthdays::birthFromId(int row, bool interactive)
{
    const QString number = text(row, kPersonId);
    if (number.isEmpty())
        return false;
    const CustomerFieldRules::IdentityBirthday fromId = CustomerFieldRules::birthdayFromIdentity(number);
    if (!fromId.lengthOk) {
        if (interactive)
            tell(NoticeKind::Warning, QStringLiteral("身份证号码必须是15位或者18位数字，请检查！"));
        return false;
    }
    if (!fromId.birthday) {
        if (interactive)
            tell(NoticeKind::Warning, QStringLiteral("身份证号码输入有误！"));
        return false;
    }
    const QDate idBirth = *fromId.birthday;
    const QDate stored = birth(row);
    // A stored birthday gives way only to an interactive edit. With 1980-08-05 stored and a number
    // that says 1980-08-15, a load keeps the 5th and returns false, while an edit shows both dates
    // and then writes the 15th.
    if (stored.isValid()) {
        if (stored == idBirth || !interactive)
            return false;
        tell(NoticeKind::Information, QStringLiteral("根据身份证号码自动计算的生日是：") + idBirth.toString(QStringLiteral("yyyy-MM-dd"))
                                          + QStringLiteral("\n您已经录入的生日是：") + stored.toString(QStringLiteral("yyyy-MM-dd"))
                                          + QStringLiteral("\n系统将以身份证生日为准。"));
    }
    put(row, kBirth, DbValue::date(idBirth));
    setLunarFromSolar(row);
    return true;
}

void BatchBirthdays::setLunarFromSolar(int row)
{
    const QDate solar = birth(row);
    if (!solar.isValid())
        return;
    const LunarDateText lunar = toLunarDate(solar);
    // A year of 0 is taken as no lunar counterpart; the lunar cells then stay as they were.
    if (lunar.year == 0)
        return;
    put(row, kLunarYear, lunar.year);
    put(row, kLunarMonth, lunar.month);
    put(row, kLunarDay, lunar.day);
}

void BatchBirthdays::lunarToBirth(int row)
{
    const QString year = text(row, kLunarYear);
    const QString month = text(row, kLunarMonth);
    const QString day = text(row, kLunarDay);
    // The user fills the three cells one at a time, so nothing is converted or complained about
    // until all of them hold something.
    if (year.isEmpty() || month.isEmpty() || day.isEmpty())
        return;
    const TLunarDate lunar{year.toInt(), month.toInt(), day.toInt(), false};
    if (!IsValidLunarDate(lunar)) {
        tell(NoticeKind::Warning, QStringLiteral("该日期不是个合法的农历日期："));
        return;
    }
    const QDate solar = LunarToSolar(lunar);
    // Compared as dates because put() compares text and could rewrite the same day stored in
    // another form.
    if (solar != birth(row))
        put(row, kBirth, DbValue::date(solar));
}

// The count covers rows that already had this kind, so it tells how many have a valid birthday and
// not how many changed.
int BatchBirthdays::setAllKinds(const QString &kind)
{
    int changed = 0;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (birth(row).isValid()) {
            put(row, kKind, kind);
            ++changed;
        }
    }
    return changed;
}

BatchBirthdays::AdvanceAnswer BatchBirthdays::setAllAdvance(const QString &answer)
{
    if (answer.isEmpty())
        return AdvanceAnswer::Nothing;
    bool ok = false;
    // Blanks around the number are accepted and the number is stored in plain form: " 07 " is
    // written as "7". "19", "-1", "3.5" and an answer of blanks alone are refused before any row
    // is touched.
    const int days = answer.trimmed().toInt(&ok);
    if (!ok || days < 0 || days > 18) {
        tell(NoticeKind::Warning, QStringLiteral("请输入0-18之间的数字！"));
        return AdvanceAnswer::Refused;
    }
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (birth(row).isValid())
            put(row, kAdvance, QString::number(days));
    }
    return AdvanceAnswer::Applied;
}

// Changed rows are written first, then the reminders, and the commit comes last. Each early return
// leaves before the commit and before m_dirty is cleared, so the edits remain pending for another
// try.
SqlResult BatchBirthdays::save()
{
    SqlTransaction transaction(m_db);
    if (!transaction.isActive())
        return SqlResult::failure(transaction.error());
    QList<int> rows;
    for (int row = 0; row < m_model->rowCount(); ++row)
        rows << row;
    if (SqlResult written = writeRows(rows); !written)
        return written;
    ScheduleStore schedule(m_db);
    // Read once, so all reminders of one save count from the same day even if midnight passes
    // meanwhile.
    const QDate today = Clock::today();
    // Reminders are made for every row with a reminder kind, edited or not, whereas writeRows()
    // skipped the unchanged ones.
    for (int row : std::as_const(rows)) {
        const QString kind = text(row, kKind);
        if (!isReminded(kind))
            continue;
        const CustomerEditorSave::Reminder r = CustomerEditorSave::birthdayReminder(
            cell(row, QStringLiteral("CustomId")).toInt(), text(row, QStringLiteral("CustomName")), birth(row),
            kind, text(row, kAdvance), today);
        const SqlResult made =
            schedule.DoMyEvent(r.kind, r.key, r.description, r.notes, r.userText, r.start, r.end, r.doAdd, r.alarmDays);
        if (!made)
            return made;
    }
    if (!transaction.commit())
        return SqlResult::failure(transaction.error());
    m_dirty.clear();
    emit DataEvents::instance()->customersChanged();
    return SqlResult::success();
}

// Expects the caller to hold the transaction, and leaves m_dirty alone because the rows are not
// final until that caller commits.
SqlResult BatchBirthdays::writeRows(const QList<int> &rows)
{
    QSqlQuery update(m_db);
    if (!update.prepare(QStringLiteral("UPDATE S_CustomInfo SET userDefField5 = ?, userDefField4 = ?, PersonId = ?, "
                                       "CustomBirth = ?, CnBirthYear = ?, CnBirthMonth = ?, CnBirthDay = ? "
                                       "WHERE CustomId = ?")))
        return SqlResult::failure(Database::errorText(update.lastError().text()));
    const auto nullable = [](const QString &value) { return value.isEmpty() ? QVariant() : QVariant(value); };
    // An empty lunar cell becomes NULL; a bare toInt() would store it as 0.
    const auto number = [](const QString &value) { return value.isEmpty() ? QVariant() : QVariant(value.toInt()); };
    for (int row : rows) {
        const int id = cell(row, QStringLiteral("CustomId")).toInt();
        if (!m_dirty.contains(id))
            continue;
        // The values are bound by position, so their order has to match the placeholders in the
        // UPDATE, with CustomId last.
        update.addBindValue(nullable(text(row, kKind)));
        update.addBindValue(nullable(text(row, kAdvance)));
        update.addBindValue(nullable(text(row, kPersonId)));
        update.addBindValue(DbValue::date(birth(row)));
        update.addBindValue(number(text(row, kLunarYear)));
        update.addBindValue(number(text(row, kLunarMonth)));
        update.addBindValue(number(text(row, kLunarDay)));
        update.addBindValue(id);
        if (!update.exec())
            return SqlResult::failure(Database::errorText(update.lastError().text()));
    }
    return SqlResult::success();
}

void BatchBirthdays::edited(int row, const QString &field)
{
    // Marked here because the model already holds the user's value, and put() marks a row only
    // when it changes something itself. An edit of the reminder kind, for instance, derives
    // nothing.
    m_dirty.insert(cell(row, QStringLiteral("CustomId")).toInt());
    if (field.compare(kPersonId, Qt::CaseInsensitive) == 0)
        birthFromId(row, true);
    else if (field.compare(kBirth, Qt::CaseInsensitive) == 0) {
        // Typed as the short date ("1980-8-5") it is kept in the stored form.
        const QString typed = text(row, kBirth);
        // Text that is no date stays in the cell as typed. Emptying the cell stores null, and the
        // lunar cells remain, since setLunarFromSolar() stops at an invalid birthday.
        const QDate day = QDate::fromString(typed, QStringLiteral("yyyy-M-d"));
        if (day.isValid())
            put(row, kBirth, DbValue::date(day));
        else if (typed.isEmpty())
            put(row, kBirth, QVariant());
        setLunarFromSolar(row);
    }
    else if (field.compare(kLunarYear, Qt::CaseInsensitive) == 0 || field.compare(kLunarMonth, Qt::CaseInsensitive) == 0
             || field.compare(kLunarDay, Qt::CaseInsensitive) == 0)
        lunarToBirth(row);
}

// Writes a derived value without setting off further derivations. The field has to be a grid
// column, because the model is addressed by column here.
void BatchBirthdays::put(int row, const QString &field, const QVariant &value)
{
    const QVariant old = cell(row, field);
    // Null and empty text both read as "", so nullness is compared as well; otherwise clearing an
    // empty string to null would be skipped. Equal values leave the row unmarked, which keeps a
    // load from rewriting every customer.
    if (old.toString() == value.toString() && old.isNull() == value.isNull())
        return;
    m_applying = true;
    m_model->setData(m_model->index(row, m_model->columnOfField(field)), value);
    m_applying = false;
    m_dirty.insert(cell(row, QStringLiteral("CustomId")).toInt());
}

// The stored positions are keyed by exact spelling; other fields are looked up by name in the
// model.
QVariant BatchBirthdays::cell(int row, const QString &field) const
{
    const auto known = m_positions.constFind(field);
    return known == m_positions.constEnd() ? m_model->value(row, field) : m_model->value(row, *known);
}

QString BatchBirthdays::text(int row, const QString &field) const
{
    return cell(row, field).toString().trimmed();
}

QDate BatchBirthdays::birth(int row) const
{
    // The date part read alone: reading a whole local date and time would ask the system for its
    // time zone, several times a row.
    const QVariant stored = cell(row, kBirth);
    if (stored.typeId() == QMetaType::QDate)
        return stored.toDate();
    const QString text = stored.toString().trimmed();
    // "1980-08-05 00:00:00" has its dashes at 4 and 7 and is cut into 1980, 08 and 05. Shorter or
    // differently built text goes to the general conversion.
    if (text.size() < 10 || text.at(4) != u'-' || text.at(7) != u'-')
        return DbValue::toDate(stored);
    bool yearOk = false, monthOk = false, dayOk = false;
    const QDate day(QStringView(text).left(4).toInt(&yearOk), QStringView(text).mid(5, 2).toInt(&monthOk),
                    QStringView(text).mid(8, 2).toInt(&dayOk));
    // Digits that form no real day, such as month 13, still give an invalid QDate, so callers test
    // isValid().
    return yearOk && monthOk && dayOk ? day : QDate();
}

void BatchBirthdays::tell(NoticeKind kind, const QString &text)
{
    emit notice(kind, text);
}

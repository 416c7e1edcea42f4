/*
 * Edits one special reminder of a customer in a dialog that keeps a solar date and its lunar
 * counterpart in step. EditState or startNew fills m_record, showRecord puts it into the boxes,
 * and BB_saveClick reads them back through readForm and stores them. Only the solar date is saved;
 * the lunar boxes are derived from it or write into it. m_filling marks changes made by the code,
 * so that only the user's own picks start a conversion. setCustomId has to come before startNew
 * unless EditState has already loaded a reminder.
 */
#include "TFEditSNotice.h"

#include "DropDownComboBox.h"
#include "TFCnCal.h"
#include "common/Clock.h"
#include "common/LunarCalendar.h"
#include "core/Database.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"
#include "customers/ScheduleDates.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace ContactHistory;

namespace {

// Drops the time of day. Text that parseDateTime cannot read becomes a null date, which the save
// check then refuses.
QDate parseDay(const QString &text)
{
    const QDateTime moment = parseDateTime(text);
    return moment.isValid() ? moment.date() : QDate();
}

QString dayText(const QDate &day)
{
    return day.isValid() ? day.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

} // namespace

TFEditSNotice::TFEditSNotice(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("TFEditSNotice"));
    setWindowTitle(QStringLiteral("特别提醒"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    DBCB_customId = FormKit::row(form, QStringLiteral("客户姓名"), FormKit::edit(this, "DBCB_customId"));
    DBCB_customId->setReadOnly(true);
    cbbBirhAlarm = FormKit::row(form, QStringLiteral("提醒类型"), FormKit::comboBox(this, "cbbBirhAlarm"));
    cbbBirhAlarm->addItems({QStringLiteral("每年公历提醒"), QStringLiteral("每年农历提醒"), QStringLiteral("只提醒一次")});
    cbbBirhAlarm->setCurrentIndex(-1);

    cxDBDE_birth = FormKit::edit(this, "cxDBDE_birth");
    cxDBDE_birth->setPlaceholderText(QStringLiteral("yyyy-MM-dd"));
    btnCnCal = FormKit::button(this, "btnCnCal", QStringLiteral("万年历"));
    auto *solarRow = new QHBoxLayout;
    solarRow->addWidget(cxDBDE_birth, 1);
    solarRow->addWidget(btnCnCal);
    form->addRow(QStringLiteral("公历日期"), solarRow);

    auto *lunarRow = new QHBoxLayout;
    // The entries are looked up by text, not by index: 1901 sits at index 0 and 2000 at 99. Index
    // -1 means nothing chosen yet, which lunarToSolar takes as an incomplete date.
    const auto lunarBox = [this, lunarRow](const char *name, const QString &unit, int first, int last) {
        auto *box = new DropDownComboBox(this);
        box->setObjectName(QLatin1String(name));
        for (int n = first; n <= last; ++n)
            box->addItem(QString::number(n));
        box->setCurrentIndex(-1);
        lunarRow->addWidget(box);
        lunarRow->addWidget(new QLabel(unit, this));
        return box;
    };
    cbbHzYear = lunarBox("cbbHzYear", QStringLiteral("年"), 1901, 2099);
    cbbHzMonth = lunarBox("cbbHzMonth", QStringLiteral("月"), 1, 12);
    cbbHZDay = lunarBox("cbbHZDay", QStringLiteral("日"), 1, 30);
    form->addRow(QStringLiteral("农历日期"), lunarRow);

    cxDBSE_preDay = new QSpinBox(this);
    cxDBSE_preDay->setObjectName(QStringLiteral("cxDBSE_preDay"));
    cxDBSE_preDay->setRange(0, 31);
    auto *aheadRow = new QHBoxLayout;
    aheadRow->addWidget(new QLabel(QStringLiteral("提前"), this));
    aheadRow->addWidget(cxDBSE_preDay);
    aheadRow->addWidget(new QLabel(QStringLiteral("天提醒"), this));
    aheadRow->addStretch();
    form->addRow(aheadRow);
    DBE_subject = FormKit::row(form, QStringLiteral("提醒摘要"), FormKit::edit(this, "DBE_subject"));
    DBMemo1 = new QPlainTextEdit(this);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    form->addRow(QStringLiteral("提醒内容"), DBMemo1);

    BB_append = FormKit::button(this, "BB_append", QStringLiteral("新增(&A)"));
    BB_save = FormKit::button(this, "BB_save", QStringLiteral("保存(&S)"));
    bb_exit = FormKit::button(this, "bb_exit", QStringLiteral("关闭(&X)"));
    layout->addLayout(FormKit::buttonRow({BB_append, BB_save, bb_exit}));
    // Enter in a box would otherwise click an auto-default button of the dialog. The loop has to
    // come after the last button is made.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);

    connect(BB_append, &QPushButton::clicked, this, &TFEditSNotice::startNew);
    connect(BB_save, &QPushButton::clicked, this, &TFEditSNotice::BB_saveClick);
    connect(bb_exit, &QPushButton::clicked, this, &TFEditSNotice::reject);
    connect(btnCnCal, &QPushButton::clicked, this, &TFEditSNotice::btnCnCalClick);
    connect(cxDBDE_birth, &QLineEdit::editingFinished, this, &TFEditSNotice::solarDateShown);
    for (DropDownComboBox *box : {cbbHzYear, cbbHzMonth, cbbHZDay}) {
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            // Filling by showRecord or solarDateShown, and changes before the dialog is on screen,
            // are not the user's and must not start a conversion.
            if (!m_filling && isVisible())
                m_lunarEdited = true;
        });
        // Typing through the lists changes nothing until a drop-down closes.
        connect(box, &DropDownComboBox::closedUp, this, [this] {
            if (!m_lunarEdited || !isVisible())
                return;
            lunarToSolar();
            // Cleared even when the lunar date was incomplete or refused, so closing a list again
            // without a new pick does not repeat the warning.
            m_lunarEdited = false;
        });
    }
}

TFEditSNotice::~TFEditSNotice()
{
    FormKit::detachChildren(this);
}

// A failed read shows its error; a reminder that is simply not there returns false without a
// message. m_customId follows the loaded record, so a later startNew stays with the same customer.
bool TFEditSNotice::EditState(int historyId)
{
    const Fetched<SpecialReminder> loaded = loadReminder(Database::connection(), historyId);
    if (loaded.isFailed())
        Prompt::error(this, loaded.error());
    if (!loaded)
        return false;
    m_record = loaded.value();
    m_customId = m_record.customId;
    showRecord();
    return true;
}

// Replacing the whole record also drops the previous historyId, so the next save does not carry
// it. m_result stays as it is: an earlier save still counts when the dialog closes.
void TFEditSNotice::startNew()
{
    m_record = SpecialReminder();
    m_record.customId = m_customId;
    m_record.recTime = Clock::today();
    showRecord();
}

void TFEditSNotice::showRecord()
{
    m_filling = true;
    DBCB_customId->setText(customerName(Database::connection(), m_record.customId).valueOr(QString()));
    DBE_subject->setText(m_record.subject);
    DBMemo1->setPlainText(m_record.content);
    cxDBDE_birth->setText(dayText(m_record.date));
    // The spin box clamps to 0 to 31, so a stored 40 would show as 31 and be saved as 31.
    cxDBSE_preDay->setValue(m_record.daysAhead);
    // A text that is not in the list gives -1, so no type is selected and the save asks for one.
    cbbBirhAlarm->setCurrentIndex(cbbBirhAlarm->findText(m_record.repetition));
    m_filling = false;
    solarDateShown();
}

// Sets the lunar boxes from the solar text. It must be called by hand after a setText, because
// editingFinished comes only from the user leaving the box or pressing Enter.
void TFEditSNotice::solarDateShown()
{
    const QDate day = parseDay(cxDBDE_birth->text());
    if (!day.isValid())
        return;
    const LunarDateText lunar = toLunarDate(day);
    if (lunar.year == 0)
        return;
    // Restores the caller's state instead of plain false, so a call made during a fill would not
    // end that fill early.
    const bool wasFilling = m_filling;
    m_filling = true;
    cbbHzYear->setCurrentIndex(cbbHzYear->findText(QString::number(lunar.year)));
    cbbHzMonth->setCurrentIndex(cbbHzMonth->findText(QString::number(lunar.month)));
    cbbHZDay->setCurrentIndex(cbbHZDay->findText(QString::number(lunar.day)));
    m_filling = wasFilling;
}

void TFEditSNotice::lunarToSolar()
{
    if (cbbHzYear->currentIndex() < 0 || cbbHzMonth->currentIndex() < 0 || cbbHZDay->currentIndex() < 0)
        return;
    const TLunarDate lunar{cbbHzYear->currentText().toInt(), cbbHzMonth->currentText().toInt(),
                           cbbHZDay->currentText().toInt(), false};
    // The boxes offer day 30 for every month, but a lunar month may have only 29 days, so a
    // complete choice can still be no real date.
    if (!IsValidLunarDate(lunar)) {
        Prompt::warn(this, QStringLiteral("该日期不是个合法的农历日期："));
        return;
    }
    const QDate solar = LunarToSolar(lunar);
    // Text that already means this day keeps the form the user typed it in. setText does not emit
    // editingFinished, so the lunar boxes are not set again from here.
    if (solar != parseDay(cxDBDE_birth->text()))
        cxDBDE_birth->setText(dayText(solar));
}

void TFEditSNotice::btnCnCalClick()
{
    // The calendar frees itself when it closes.
    auto *calendar = new TFCnCal(this);
    calendar->setDate(Clock::today());
    calendar->offerReturnDate();
    const QDate shown = parseDay(cxDBDE_birth->text());
    if (shown.isValid())
        calendar->setDate(shown);
    // Emptied before the calendar runs, so a date returned by an earlier opening cannot be taken
    // for this one.
    m_returnedDate = {};
    connect(calendar, &TFCnCal::dateReturned, this, &TFEditSNotice::setReturnDate);
    if (calendar->exec() == TFCnCal::ResultReturned && m_returnedDate.isValid()) {
        cxDBDE_birth->setText(dayText(m_returnedDate));
        solarDateShown();
    }
}

// Starts from a copy of m_record, so values without an input box, such as customId and historyId,
// survive the save.
SpecialReminder TFEditSNotice::readForm() const
{
    SpecialReminder r = m_record;
    r.subject = DBE_subject->text();
    r.content = DBMemo1->toPlainText();
    r.date = parseDay(cxDBDE_birth->text());
    r.daysAhead = cxDBSE_preDay->value();
    r.repetition = cbbBirhAlarm->currentText();
    return r;
}

void TFEditSNotice::BB_saveClick()
{
    const SpecialReminder form = readForm();
    if (!form.date.isValid()) {
        Prompt::warn(this, QStringLiteral("请填写提醒日期。"));
        cxDBDE_birth->setFocus();
        return;
    }
    if (form.repetition.isEmpty()) {
        Prompt::warn(this, QStringLiteral("请选择提醒类型。"));
        cbbBirhAlarm->setFocus();
        return;
    }
    const Saved saved = saveReminder(Database::connection(), form, Clock::today());
    if (!saved) {
        Prompt::error(this, QStringLiteral("无法保存特别提醒。\n\r\n\r保存出错。"));
        return;
    }
    // The record is replaced only after a successful save; a failure leaves it and the typed text
    // alone for another try. With the new historyId a second save refers to the same reminder.
    m_record = form;
    m_record.historyId = saved.historyId;
    Prompt::info(this, QStringLiteral("保存完成！"));
    m_result = ResultSaved;
}

// The close button, Esc and the window's close box all arrive here through reject().
// ResultCancelled is 2, not QDialog::Rejected, so openers must compare with this class's own
// values.
void TFEditSNotice::done(int)
{
    // Unsaved changes go without a question; the opener learns whether anything was saved.
    QDialog::done(m_result);
}

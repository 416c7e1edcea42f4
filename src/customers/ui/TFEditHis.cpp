/*
 * Dialog for one customer contact record. EditState loads a stored record and startNew prepares a
 * fresh one; both put it into m_record, which holds the last loaded or saved state, and showRecord
 * copies it to the widgets. readForm goes the other way, and hasChanges compares the two to decide
 * whether closing needs a question. Saving checks the form, sends the optional calendar event to a
 * phone, writes the database and then closes. New records take their customer from the static
 * s_customId, so it has to be right before startNew runs.
 */
#include "TFEditHis.h"

#include "PickListBoxes.h"
#include "TFEditPerson.h"
#include "WifiPhoneAccess.h"
#include "customers/CalendarEventUpload.h"
#include "common/Clock.h"
#include "core/Database.h"
#include "core/Session.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace ContactHistory;

// Shared by all instances of the dialog. setCustomId, EditState and a successful save write it,
// and startNew reads it; -1 stands for no customer.
int TFEditHis::s_customId = 0;

namespace {

const QString subjectFile = QStringLiteral("HisSubject.ini");
const QString howDoFile = QStringLiteral("HisHowDo.ini");
const QString nextFile = QStringLiteral("HisNext.ini");

// Free text is allowed, but NoInsert keeps typed entries out of the list. The lists are changed
// through PickListBoxes::edit.
QComboBox *listBox(QWidget *parent, const char *name)
{
    QComboBox *box = FormKit::comboBox(parent, name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

} // namespace

TFEditHis::TFEditHis(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("TFEditHis"));
    setWindowTitle(QStringLiteral("编辑客户交流记录"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    layout->addLayout(grid);

    // The anchor makes the label emit linkActivated, which opens the customer's details through
    // st_CustomClick.
    st_Custom = new QLabel(QStringLiteral("<a href=\"#\">客户姓名</a>"), this);
    st_Custom->setObjectName(QStringLiteral("st_Custom"));
    DBCB_customId = FormKit::edit(this, "DBCB_customId");
    DBCB_customId->setReadOnly(true);
    DBE_recNo = FormKit::edit(this, "DBE_recNo");
    DBE_recNo->setReadOnly(true);
    DBE_whoDO = FormKit::edit(this, "DBE_whoDO");
    DBE_recTime = new QDateEdit(this);
    DBE_recTime->setObjectName(QStringLiteral("DBE_recTime"));
    DBE_recTime->setCalendarPopup(true);
    DBE_recTime->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    auto *today = FormKit::button(this, "btnToday", QStringLiteral("今天"));
    cbbSubject = listBox(this, "cbbSubject");
    cbbHowDo = listBox(this, "cbbHowDo");
    cbbNext = listBox(this, "cbbNext");
    SB_Send = FormKit::button(this, "SB_Send", QStringLiteral("记录摘要"));
    SB_HowDo = FormKit::button(this, "SB_HowDo", QStringLiteral("处理意见"));
    SB_Next = FormKit::button(this, "SB_Next", QStringLiteral("下次联系内容"));
    DBMemo1 = new QPlainTextEdit(this);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBCB_isDone = FormKit::checkBox(this, "DBCB_isDone", QStringLiteral("已经处理"));
    // A plain text field, because the next date may be left empty; parseDateTime interprets the
    // text when it is needed.
    cxDBDE_next = FormKit::edit(this, "cxDBDE_next");
    cxDBDE_next->setPlaceholderText(QStringLiteral("yyyy-MM-dd HH:mm:ss"));

    grid->addWidget(st_Custom, 0, 0);
    grid->addWidget(DBCB_customId, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("流水号"), this), 0, 2);
    grid->addWidget(DBE_recNo, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("经手人"), this), 1, 0);
    grid->addWidget(DBE_whoDO, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("登记日期"), this), 1, 2);
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(DBE_recTime, 1);
    dateRow->addWidget(today);
    grid->addLayout(dateRow, 1, 3);
    grid->addWidget(SB_Send, 2, 0);
    grid->addWidget(cbbSubject, 2, 1, 1, 3);
    grid->addWidget(SB_HowDo, 3, 0);
    grid->addWidget(cbbHowDo, 3, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("记录内容"), this), 4, 0);
    grid->addWidget(DBMemo1, 4, 1, 1, 3);
    grid->addWidget(DBCB_isDone, 5, 1);
    grid->addWidget(new QLabel(QStringLiteral("下次联系日期"), this), 6, 0);
    grid->addWidget(cxDBDE_next, 6, 1);
    grid->addWidget(SB_Next, 7, 0);
    grid->addWidget(cbbNext, 7, 1, 1, 3);

    layout->addWidget(new QLabel(QStringLiteral("快速输入下次联系日期"), this));
    auto *quickRow = new QHBoxLayout;
    int n = 0;
    // The buttons are appended in the order of quickButtons(), and showNextInterval pairs the two
    // lists by index.
    for (const QuickButton &quick : quickButtons()) {
        auto *button = new QRadioButton(QString::fromUtf16(quick.caption), this);
        button->setObjectName(QStringLiteral("rb%1").arg(++n));
        // Qt does not let setChecked(false) clear the ticked button of an exclusive set.
        // showNextInterval must be able to leave all of them unticked when no button fits the
        // date.
        button->setAutoExclusive(false);
        const int days = quick.days;
        connect(button, &QRadioButton::clicked, this, [this, days] { quickButtonClicked(days); });
        m_quick << button;
        quickRow->addWidget(button);
    }
    layout->addLayout(quickRow);
    auto *barRow = new QHBoxLayout;
    barRow->addWidget(new QLabel(QStringLiteral("下次联系日期距登记日期间隔"), this));
    cxPBQuick = new QProgressBar(this);
    cxPBQuick->setObjectName(QStringLiteral("cxPBQuick"));
    // %v prints the bar's value itself and not a percentage.
    cxPBQuick->setFormat(QStringLiteral("%v"));
    cxPBQuick->setRange(0, 30);
    cxPBQuick->setValue(0);
    barRow->addWidget(cxPBQuick, 1);
    layout->addLayout(barRow);
    ST_showPrompt = new QLabel(this);
    ST_showPrompt->setObjectName(QStringLiteral("ST_showPrompt"));
    layout->addWidget(ST_showPrompt);

    auto *calRow = new QHBoxLayout;
    lblDefaultCal = new QLabel(QStringLiteral("默认上传日历的手机(Wifi)"), this);
    lblDefaultCal->setObjectName(QStringLiteral("lblDefaultCal"));
    cbbWifiList = FormKit::comboBox(this, "cbbWifiList");
    chkUpload = FormKit::checkBox(this, "chkUpload", QStringLiteral("上传到手机"));
    edtDefaultMobile = FormKit::edit(this, "edtDefaultMobile");
    // Never shown by this code: the field just carries the name of the default phone between
    // loading, choosing and saving the defaults.
    edtDefaultMobile->hide();
    // The casts give the braced list a single element type. The controls start disabled and are
    // opened by loadWifiPhones.
    for (QWidget *w : {static_cast<QWidget *>(lblDefaultCal), static_cast<QWidget *>(cbbWifiList),
                       static_cast<QWidget *>(chkUpload)}) {
        w->setEnabled(false);
        calRow->addWidget(w);
    }
    layout->addLayout(calRow);

    lblNotice1 = new QLabel(QStringLiteral("注：双击左上角的客户姓名，可"), this);
    lblNotice1->setObjectName(QStringLiteral("lblNotice1"));
    lblNotice2 = new QLabel(QStringLiteral("查看该客户的详细资料。"), this);
    lblNotice2->setObjectName(QStringLiteral("lblNotice2"));
    lblNotice1->hide();
    lblNotice2->hide();
    auto *notes = new QHBoxLayout;
    notes->addWidget(lblNotice1);
    notes->addWidget(lblNotice2);
    notes->addStretch();
    layout->addLayout(notes);

    BB_append = FormKit::button(this, "BB_append", QStringLiteral("新增(&A)"));
    BB_save = FormKit::button(this, "BB_save", QStringLiteral("保存(&S)"));
    bb_exit = FormKit::button(this, "bb_exit", QStringLiteral("关闭(&X)"));
    layout->addLayout(FormKit::buttonRow({BB_append, BB_save, bb_exit}));
    // This has to come after the last button is created, since findChildren sees only those that
    // exist. It stops Enter in a field from pressing a button.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);

    PickListBoxes::fill(cbbSubject, subjectFile);
    PickListBoxes::fill(cbbHowDo, howDoFile);
    PickListBoxes::fill(cbbNext, nextFile);

    connect(BB_append, &QPushButton::clicked, this, &TFEditHis::startNew);
    connect(BB_save, &QPushButton::clicked, this, &TFEditHis::BB_saveClick);
    connect(bb_exit, &QPushButton::clicked, this, &TFEditHis::reject);
    connect(today, &QPushButton::clicked, this, [this] { DBE_recTime->setDate(Clock::today()); });
    connect(SB_Send, &QPushButton::clicked, this,
            [this] { PickListBoxes::edit(this, cbbSubject, subjectFile, QStringLiteral("编辑记录摘要")); });
    connect(SB_HowDo, &QPushButton::clicked, this,
            [this] { PickListBoxes::edit(this, cbbHowDo, howDoFile, QStringLiteral("编辑处理意见")); });
    connect(SB_Next, &QPushButton::clicked, this,
            [this] { PickListBoxes::edit(this, cbbNext, nextFile, QStringLiteral("编辑下次联系内容")); });
    connect(cxDBDE_next, &QLineEdit::editingFinished, this, &TFEditHis::nextDateEdited);
    connect(st_Custom, &QLabel::linkActivated, this, &TFEditHis::st_CustomClick);
    // The interval counts from the record's date, so moving that date changes the bar and the
    // ticked button even when the next date stays the same.
    connect(DBE_recTime, &QDateEdit::dateChanged, this,
            [this] { showNextInterval(parseDateTime(cxDBDE_next->text())); });
    // Only a change made while the dialog is visible marks the defaults for saving; setting the
    // list up beforehand does not.
    connect(cbbWifiList, &QComboBox::currentIndexChanged, this, [this] {
        if (isVisible())
            m_calendarChanged = true;
    });
    connect(chkUpload, &QCheckBox::toggled, this, [this](bool ticked) {
        QPalette colours = chkUpload->palette();
        colours.setColor(QPalette::WindowText, ticked ? QColor(Qt::red) : palette().color(QPalette::WindowText));
        chkUpload->setPalette(colours);
        if (isVisible())
            m_calendarChanged = true;
    });
    // The default phone's name must be in its field before loadWifiPhones runs, because that
    // passes it on to build the list.
    loadCalendarDefaults();
    m_calendarChanged = false;
}

TFEditHis::~TFEditHis()
{
    FormKit::detachChildren(this);
}

void TFEditHis::setCustomId(int customId)
{
    s_customId = customId;
}

void TFEditHis::showCustomerHints()
{
    lblNotice1->show();
    lblNotice2->show();
}

// Returns false both for a failed query and for a record that does not exist, but only the failure
// is reported. m_record is left alone in either case.
bool TFEditHis::EditState(int historyId)
{
    const Fetched<FollowUp> loaded = loadFollowUp(Database::connection(), historyId);
    if (loaded.isFailed())
        Prompt::error(this, loaded.error());
    if (!loaded)
        return false;
    m_record = loaded.value();
    m_loaded = true;
    m_new = false;
    // Remembering the customer lets the "new" button add another record for the same one.
    s_customId = m_record.customId;
    // A stored record offers no upload. BB_saveClick also tests whether the box is enabled, so a
    // tick left over from the defaults has no effect.
    for (QWidget *w : {static_cast<QWidget *>(lblDefaultCal), static_cast<QWidget *>(cbbWifiList),
                       static_cast<QWidget *>(chkUpload)})
        w->setEnabled(false);
    showRecord();
    return true;
}

void TFEditHis::showRecord()
{
    // While this flag is set, quickButtonClicked does nothing, so filling the widgets cannot set
    // off a new date.
    m_inDateChange = true;
    // The field shows the customer's name, and a failed lookup leaves it empty. The id itself
    // stays in m_record.
    const Fetched<QString> name = customerName(Database::connection(), m_record.customId);
    DBCB_customId->setText(name.valueOr(QString()));
    DBE_recNo->setText(m_record.recNo);
    DBE_whoDO->setText(m_record.whoDo);
    // A record without a valid date shows today; hasChanges allows for this, so it does not count
    // as an edit.
    DBE_recTime->setDate(m_record.recTime.isValid() ? m_record.recTime : Clock::today());
    cbbSubject->setEditText(m_record.subject);
    cbbHowDo->setEditText(m_record.howDo);
    DBMemo1->setPlainText(m_record.content);
    DBCB_isDone->setChecked(m_record.isDone);
    cxDBDE_next->setText(dateTimeText(m_record.nextTime));
    cbbNext->setEditText(m_record.nextContent);
    if (m_record.nextTime.isValid())
        ST_showPrompt->setText(QStringLiteral("系统将于") + cxDBDE_next->text() + QStringLiteral("到期提醒"));
    else
        ST_showPrompt->clear();
    // Needed although setDate above may already have refreshed the bar: at that moment the next
    // date field still held the previous record's text.
    showNextInterval(m_record.nextTime);
    m_inDateChange = false;
}

FollowUp TFEditHis::readForm() const
{
    // Starting from m_record keeps what the form cannot edit, such as historyId, customId and
    // recNo.
    FollowUp f = m_record;
    f.whoDo = DBE_whoDO->text();
    f.recTime = DBE_recTime->date();
    f.subject = cbbSubject->currentText();
    f.howDo = cbbHowDo->currentText();
    f.content = DBMemo1->toPlainText();
    f.isDone = DBCB_isDone->isChecked();
    f.nextTime = parseDateTime(cxDBDE_next->text());
    f.nextContent = cbbNext->currentText();
    return f;
}

bool TFEditHis::hasChanges() const
{
    if (!m_loaded)
        return false;
    if (m_new && m_record.historyId <= 0)
        return true; // a new row not stored yet
    const FollowUp f = readForm();
    const FollowUp &r = m_record;
    // When the stored date is not valid, the form's date is compared with itself, so the date that
    // showRecord filled in is not taken for a change.
    return f.whoDo != r.whoDo || f.recTime != (r.recTime.isValid() ? r.recTime : f.recTime) || f.subject != r.subject
        || f.howDo != r.howDo || f.content != r.content || f.isDone != r.isDone || f.nextTime != r.nextTime
        || f.nextContent != r.nextContent;
}

void TFEditHis::startNew()
{
    // A new record that is not stored yet counts as changed, so pressing the button twice in a row
    // warns and does not use up another number.
    if (m_loaded && hasChanges()) {
        Prompt::warn(this, QStringLiteral("交流记录已修改，请保存！"));
        return;
    }
    // This message does not stop the new record; BB_saveClick is what refuses to store one with
    // customer -1.
    if (s_customId == -1)
        Prompt::info(this, QStringLiteral("请重新选择客户，请检查！"));
    // The number is fetched before m_record is replaced, so a failure here leaves the current
    // record as it was.
    const Fetched<QString> number = nextRecordNumber(Database::connection());
    if (!number) {
        Prompt::error(this, number.error());
        return;
    }
    m_record = FollowUp();
    m_record.customId = s_customId;
    // New records start out marked as handled; the user clears the box if work remains.
    m_record.isDone = true;
    m_record.whoDo = Session::instance()->userName();
    m_record.recNo = number.value();
    m_record.recTime = Clock::today();
    m_loaded = true;
    m_new = true;
    showRecord();
    ST_showPrompt->clear();
    m_nextChanged = false;
    // Enables the upload controls for a new record if phoneList allows it, after showRecord has
    // filled the rest of the form.
    loadWifiPhones();
}

void TFEditHis::loadCalendarDefaults()
{
    const CalendarEventUpload::Defaults defaults = CalendarEventUpload::loadDefaults();
    edtDefaultMobile->setText(defaults.name);
    chkUpload->setChecked(defaults.checked);
}

void TFEditHis::saveCalendarDefaults()
{
    QString error;
    if (!CalendarEventUpload::saveDefaults({edtDefaultMobile->text(), chkUpload->isChecked()}, &error))
        Prompt::error(this, error);
}

void TFEditHis::loadWifiPhones()
{
    // Everything is switched off first, so the early return below leaves the upload unavailable.
    chkUpload->setEnabled(false);
    lblDefaultCal->setEnabled(false);
    cbbWifiList->setEnabled(false);
    // The test stops at the first false part, and online() is asked only when both hold; otherwise
    // an empty list is passed on.
    const bool wifi = WifiPhoneAccess::isWifiType() && WifiPhoneAccess::linked();
    const CalendarEventUpload::PhoneList list =
        CalendarEventUpload::phoneList(wifi, wifi ? WifiPhoneAccess::online() : QStringList(), edtDefaultMobile->text());
    if (!list.uploadEnabled) {
        chkUpload->setChecked(false);
        return;
    }
    cbbWifiList->clear();
    cbbWifiList->addItems(list.names);
    cbbWifiList->setCurrentIndex(list.current);
    // The list may be locked while the upload box stays usable; uploadBeforeSave reads the current
    // name in either case.
    cbbWifiList->setEnabled(list.listEnabled);
    lblDefaultCal->setEnabled(list.listEnabled);
    chkUpload->setEnabled(true);
}

QString TFEditHis::buildEventText(const FollowUp &form)
{
    return WifiPhoneAccess::describeRecord(this, form.customId, form.recTime, form.subject, form.content);
}

// Checks the connection, the phone, the next date and its content in that order, and stops with a
// message at the first one missing. False tells BB_saveClick not to write the record.
bool TFEditHis::uploadBeforeSave(const FollowUp &form)
{
    // The connection is tested again, because the phone may have gone since loadWifiPhones filled
    // the list.
    if (!WifiPhoneAccess::linked()) {
        Prompt::warn(this, QStringLiteral("您选择了上传到手机，但是没有手机通过wifi连接到PC。"));
        return false;
    }
    const QString phone = cbbWifiList->currentText();
    if (phone.isEmpty()) {
        Prompt::warn(this, QStringLiteral("请选择上传的手机。"));
        return false;
    }
    if (!form.nextTime.isValid()) {
        Prompt::warn(this, QStringLiteral("您选择了上传到手机，请填写下次联系日期。"));
        cxDBDE_next->setFocus();
        return false;
    }
    if (form.nextContent.isEmpty()) {
        Prompt::warn(this, QStringLiteral("您选择了上传到手机，请填写下次联系内容。"));
        cbbNext->setFocus();
        cxDBDE_next->setFocus();
        return false;
    }
    QString error;
    if (!WifiPhoneAccess::uploadEvent(phone, form.nextContent, buildEventText(form), form.nextTime, error)) {
        Prompt::warn(this, QStringLiteral("上传到手机出错：") + error);
        return false;
    }
    // The phone that worked becomes the new default. It is only noted here; closeWithResult stores
    // it.
    if (phone != edtDefaultMobile->text()) {
        edtDefaultMobile->setText(phone);
        m_calendarChanged = true;
    }
    return true;
}

void TFEditHis::quickButtonClicked(int days)
{
    if (!isVisible() || m_inDateChange)
        return;
    const QDateTime next = quickNextDate(DBE_recTime->date(), days, Clock::today());
    // Comparing the texts tells a real change from a click on a button whose date is already
    // shown. That click has toggled the button, so the second branch restores its tick.
    if (cxDBDE_next->text() != dateTimeText(next)) {
        cxDBDE_next->setText(dateTimeText(next));
        // setText does not raise editingFinished, so the handler is called directly.
        nextDateEdited();
    } else {
        showNextInterval(next); // the button stays as the date says
    }
}

void TFEditHis::nextDateEdited()
{
    if (!isVisible())
        return;
    m_inDateChange = true;
    const QDateTime next = parseDateTime(cxDBDE_next->text());
    if (next.isValid()) {
        ST_showPrompt->setText(QStringLiteral("系统将于") + cxDBDE_next->text() + QStringLiteral("到期提醒"));
        showNextInterval(next);
    } else {
        ST_showPrompt->clear();
        showNextInterval({});
    }
    // saveFollowUp receives this flag to learn that the next date was touched. startNew and a
    // successful save clear it.
    m_nextChanged = true;
    m_inDateChange = false;
}

void TFEditHis::showNextInterval(const QDateTime &next)
{
    const Interval interval = intervalOf(DBE_recTime->date(), next);
    const QList<QuickButton> &quick = quickButtons();
    // Ticks the button whose days match and clears the others. setChecked raises toggled but not
    // clicked, so this does not call quickButtonClicked again.
    for (int i = 0; i < m_quick.size(); ++i)
        m_quick[i]->setChecked(quick[i].days == interval.tickedDays);
    // The range goes first, because QProgressBar ignores a value outside it: with the starting
    // range of 0 to 30, a value of 45 would be dropped.
    cxPBQuick->setRange(0, interval.barMaximum);
    cxPBQuick->setValue(interval.barPosition);
}

void TFEditHis::BB_saveClick()
{
    // The form is read once, so the checks, the upload and the database all work on the same
    // values.
    const FollowUp form = readForm();
    if (form.customId == -1) {
        // The record would belong to nobody: nothing is written.
        Prompt::info(this, QStringLiteral("没有保存上，请检查！"));
        return;
    }
    // An empty field is allowed and means no next contact. Text that gives no valid time is
    // refused, since it would otherwise be stored as no date at all.
    if (!cxDBDE_next->text().trimmed().isEmpty() && !form.nextTime.isValid()) {
        Prompt::warn(this, QStringLiteral("无法保存客户交流记录。\n\r\n\r保存出错。"));
        cxDBDE_next->setFocus();
        return;
    }
    // The phone's calendar first: a record whose event did not arrive stays unsaved, to be
    // corrected or sent again.
    const bool upload = chkUpload->isChecked() && chkUpload->isEnabled();
    // The upload counts only if the box is both ticked and enabled. If it fails, the dialog stays
    // open with the form as typed.
    if (upload && !uploadBeforeSave(form))
        return;
    const Saved saved = saveFollowUp(Database::connection(), form, m_nextChanged, Clock::today());
    if (!saved) {
        Prompt::error(this, QStringLiteral("无法保存客户交流记录。\n\r\n\r保存出错。"));
        return;
    }
    // The saved form becomes the new base for hasChanges, completed with the id and number that
    // saveFollowUp returned.
    m_record = form;
    m_record.historyId = saved.historyId;
    m_record.recNo = saved.recNo;
    DBE_recNo->setText(saved.recNo);
    m_nextChanged = false;
    m_new = false;
    Prompt::info(this, upload ? QStringLiteral("保存完成。\r\n上传到手机完成。") : QStringLiteral("保存完成。"));
    m_result = ResultSaved;
    s_customId = m_record.customId;
    closeWithResult();
}

void TFEditHis::closeWithResult()
{
    // Set before done(), so a reject or close event that arrives while the dialog is closing does
    // not ask again.
    m_closing = true;
    // The calendar defaults belong to the dialog and not to the record, so they are stored even
    // when the record's edits are dropped.
    if (m_calendarChanged)
        saveCalendarDefaults();
    m_calendarChanged = false;
    QDialog::done(m_result);
}

bool TFEditHis::askClose()
{
    // Moving the focus ends an edit still open in a field, so its editingFinished handler runs
    // before the comparison.
    bb_exit->setFocus();
    // "No" is the default answer, so pressing Enter by reflex keeps the dialog open and the edits
    // intact.
    if (hasChanges()
        && Prompt::ask(this, QStringLiteral("交流记录已修改，不保存退出吗？"), Prompt::defaultCaption(), Prompt::YesNo, Prompt::No)
               == Prompt::No)
        return false;
    return true;
}

// The close button and Escape arrive here, while closing the window goes through closeEvent. Both
// ask the same question and end in closeWithResult.
void TFEditHis::reject()
{
    if (m_closing || !askClose())
        return;
    closeWithResult();
}

void TFEditHis::closeEvent(QCloseEvent *event)
{
    // A dialog that is already closing or hidden is let go without a question.
    if (m_closing || !isVisible()) {
        event->accept();
        return;
    }
    if (!askClose()) {
        event->ignore();
        return;
    }
    closeWithResult();
    event->accept();
}

void TFEditHis::st_CustomClick()
{
    // The customer comes from the record on display and not from s_customId, which another dialog
    // may have changed.
    const int customId = m_record.customId;
    if (customId <= 0)
        return;
    TFEditPerson editor(nullptr);
    editor.setWindowTitle(QStringLiteral("人员信息编辑"));
    // The customer must load before the editor is shown. If that fails, the method ends without
    // opening it.
    if (!editor.EditState(QString::number(customId)))
        return;
    // Called before exec(), which blocks until the editor is closed, so the lock is in place when
    // the window appears.
    editor.lockContactRecords();
    editor.exec();
}

/*
 * Builds the window in which one text is written and queued for one or several numbers. Numbers
 * arrive by typing, from an opener or from the customer picker, and each round of lookups first
 * empties the three read-only boxes, then appends what the database knows of each number. The
 * picker and the template library hand their result back through a member while they run modally,
 * and the click handler that opened them uses it afterwards. Saving looks every number up again
 * and queues them in one call, so the boxes are never the source of what is queued.
 */
#include "TFSendOneSms.h"

#include "SmsComposerOpeners.h"
#include "TFManSmsLib.h"
#include "core/Database.h"
#include "core/ui/CharacterFilter.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"
#include "core/ui/WaitCursor.h"
#include "customers/ui/TFSearchPerson.h"
#include "messaging/SmsText.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

QLineEdit *readOnlyEdit(QWidget *parent, const char *name)
{
    QLineEdit *edit = FormKit::edit(parent, name);
    edit->setReadOnly(true);
    return edit;
}

QToolButton *flatButton(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setAutoRaise(true);
    return button;
}

// Joins values with ";" in the order they come: "A" and then "B" give "A;B". An empty value still
// adds its separator once the box holds text.
void append(QLineEdit *edit, const QString &value)
{
    edit->setText(edit->text().isEmpty() ? value : edit->text() + QLatin1Char(';') + value);
}

} // namespace

TFSendOneSms::TFSendOneSms(QWidget *owner)
    : QDialog(owner)
    , E_num(FormKit::edit(this, "E_num"))
    , E_name(readOnlyEdit(this, "E_name"))
    , E_cat(readOnlyEdit(this, "E_cat"))
    , E_numType(readOnlyEdit(this, "E_numType"))
    , SB_Book(flatButton(this, "SB_Book", QStringLiteral("手机号码")))
    , btnSmsLib(flatButton(this, "btnSmsLib", QStringLiteral("短信库...")))
    , M_sms(new QPlainTextEdit(this))
    , ST_showNum(new QLabel(QStringLiteral("(英文：0/160)"), this))
    , BB_Save(FormKit::button(this, "BB_Save", QStringLiteral("确定(&S)")))
{
    setObjectName(QStringLiteral("TFSendOneSms"));
    setWindowTitle(QStringLiteral("单条短信发送"));
    buildControls();
    setResult(ResultCancel);
}

void TFSendOneSms::buildControls()
{
    M_sms->setObjectName(QStringLiteral("M_sms"));
    ST_showNum->setObjectName(QStringLiteral("ST_showNum"));
    SB_Book->setToolTip(QStringLiteral("点击可从电话薄选择号码"));
    // Only the characters of a number are typed; an input method would bring others.
    CharacterFilter::install(E_num, QStringLiteral("0123456789;+.#$%&'("));
    // Lets eventFilter see the box lose the focus, which is when typed numbers are looked up.
    E_num->installEventFilter(this);

    auto *grid = new QGridLayout;
    auto *numbers = new QHBoxLayout;
    numbers->addWidget(E_num, 1);
    numbers->addWidget(new QLabel(QStringLiteral("（以分号"), this));
    numbers->addWidget(new QLabel(QStringLiteral("分割可发送多人）"), this));
    grid->addWidget(SB_Book, 0, 0);
    grid->addLayout(numbers, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("人员姓名"), this), 1, 0);
    grid->addWidget(E_name, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("所属目录"), this), 2, 0);
    grid->addWidget(E_cat, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("号码类别"), this), 3, 0);
    grid->addWidget(E_numType, 3, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(ST_showNum);
    bottom->addWidget(btnSmsLib);
    bottom->addStretch();
    bottom->addWidget(BB_Save);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(M_sms, 1);
    layout->addLayout(bottom);
    resize(520, 360);

    // The counter hangs on the change signal, so texts set by presetText, addressTo or the
    // template library are counted without a call of their own.
    connect(M_sms, &QPlainTextEdit::textChanged, this, &TFSendOneSms::showCount);
    connect(SB_Book, &QToolButton::clicked, this, &TFSendOneSms::SB_BookClick);
    connect(btnSmsLib, &QToolButton::clicked, this, &TFSendOneSms::btnSmsLibClick);
    connect(BB_Save, &QPushButton::clicked, this, &TFSendOneSms::BB_SaveClick);
}

// Only watches: the event always goes on to the base class, so the number box still handles its
// own loss of focus.
bool TFSendOneSms::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == E_num) {
        // Leaving the box for another control of this window; a message box taking the focus is no leaving.
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                dealInput();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFSendOneSms::showCount()
{
    ST_showNum->setText(SmsText::counterText(SmsText::measure(M_sms->toPlainText())));
}

// Has to run before each round of lookups, because showLookup appends and would otherwise list
// earlier numbers again.
void TFSendOneSms::clearLookups()
{
    E_cat->clear();
    E_name->clear();
    E_numType->clear();
}

// Gives nullopt both for an empty number and for a failed query, but only the failed query is
// reported here. Callers add their own warning in either case. The boxes change only after a
// successful lookup.
std::optional<NumberLookup> TFSendOneSms::showLookup(const QString &number)
{
    if (number.isEmpty())
        return std::nullopt;
    const Fetched<NumberLookup> found = SmsQueue(Database::connection()).lookup(number);
    if (found.isFailed()) {
        Prompt::error(this, found.error());
        return std::nullopt;
    }
    append(E_cat, found.value().nodeName);
    append(E_name, found.value().customName);
    append(E_numType, found.value().carrier);
    return found.value();
}

bool TFSendOneSms::dealNum(const QString &number)
{
    return showLookup(number).has_value();
}

// Rebuilds the three boxes from the whole number text. A bad segment does not end the loop: the
// remaining segments are still looked up, and each bad one gets its own warning.
void TFSendOneSms::dealInput()
{
    clearLookups();
    if (E_num->text().isEmpty()) {
        Prompt::warn(this, QStringLiteral("请填写手机号码。"));
        E_num->setFocus();
        return;
    }
    for (const QString &segment : SmsText::segments(E_num->text())) {
        if (!dealNum(segment)) {
            Prompt::warn(this, QStringLiteral("手机号码有错误:") + segment);
            E_num->setFocus();
        }
    }
}

// Setting the text from code moves no focus, so the lookup is started by hand. Empty numbers would
// bring up the warning of dealInput, which is why a text without a number goes through presetText.
// An empty text leaves the message as it is.
void TFSendOneSms::addressTo(const QString &numbers, const QString &text)
{
    E_num->setText(numbers);
    dealInput();
    if (!text.isEmpty())
        M_sms->setPlainText(text);
}

void TFSendOneSms::presetText(const QString &text)
{
    M_sms->setPlainText(text);
}

// The save button is the only way to BB_SaveClick, so disabling it is enough to keep anything from
// being queued.
void TFSendOneSms::setViewOnly()
{
    BB_Save->setEnabled(false);
}

void TFSendOneSms::dealBook(const QString &number)
{
    m_picked = number;
}

// Only stores the text; btnSmsLibClick moves it into the message once the library has closed with
// HandedOver.
void TFSendOneSms::setSmsText(const QString &text)
{
    m_libraryText = text;
}

void TFSendOneSms::SB_BookClick()
{
    // Drops whatever an earlier opening left, so that a value found after exec comes from this
    // picker.
    m_picked.reset();
    {
        TFSearchPerson picker(this);
        picker.exec();
    }
    // A picker closed without a choice adds nothing.
    if (!m_picked)
        return;
    // Takes the number out and empties the member in one step. It joins the numbers already in the
    // box, and dealInput then looks all of them up afresh.
    append(E_num, *std::exchange(m_picked, std::nullopt));
    dealInput();
}

void TFSendOneSms::btnSmsLibClick()
{
    TFManSmsLib library(this);
    if (library.exec() == TFManSmsLib::HandedOver)
        M_sms->setPlainText(m_libraryText);
}

// Checks everything before anything is queued: the numbers are collected first, and the first one
// that fails ends the attempt with nothing written. Every early return leaves the window open with
// its text, so the user can correct it and save again.
void TFSendOneSms::BB_SaveClick()
{
    if (E_num->text().isEmpty()) {
        Prompt::warn(this, QStringLiteral("请填写手机号码。"));
        E_num->setFocus();
        return;
    }
    if (!SmsComposerOpeners::acceptText(this, M_sms))
        return;
    const QString text = M_sms->toPlainText();
    clearLookups();
    QList<NumberLookup> numbers;
    for (const QString &segment : SmsText::segments(E_num->text())) {
        // The form of the number is tested first, so a segment that cannot be dialled costs no
        // database query.
        const std::optional<NumberLookup> found = SmsText::isDialable(segment) ? showLookup(segment) : std::nullopt;
        if (!found) {
            Prompt::warn(this, QStringLiteral("手机号码必须为11位数字:") + segment);
            E_num->setFocus();
            return;
        }
        numbers << *found;
    }
    {
        WaitCursor wait;
        const SqlResult queued = SmsQueue(Database::connection()).queueNumbers(text, numbers);
        if (!queued) {
            Prompt::error(this, QStringLiteral("无法保存。\r\n\r\n") + Database::errorText(queued.error));
            return;
        }
    }
    Prompt::info(this, QStringLiteral("短信添加到待发送列表完成。"));
    // Reached only after the queue call succeeded, so ResultOk tells the opener that the text is
    // queued.
    done(ResultOk);
}

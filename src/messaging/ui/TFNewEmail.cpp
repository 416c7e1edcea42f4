/*
 * One mail window serves three uses: writing a new mail, changing a queued one and showing a sent
 * one. For the last two, setEditFlag() must supply the row id before setEditValue() or
 * setDispValue() loads the mail through fill(). A new mail is collected by draft() and queued by
 * AppendSaveEmail(). A changed one goes through EditSaveEmail(), which sends MailQueue only the
 * parts that differ, as told by two change flags and the saved body text.
 */
#include "TFNewEmail.h"

#include "AttachmentList.h"
#include "GrowingTextField.h"
#include "MailEditor.h"
#include "core/Database.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"
#include "messaging/MailBodyBuilder.h"
#include "messaging/MailDraft.h"
#include "messaging/MailQueue.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

const QString addressHint = QStringLiteral("键入收件人Email，多个收件人用逗号或者分号隔开");

GrowingTextField *field(QWidget *parent, const char *name)
{
    auto *edit = new GrowingTextField(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

void showSaveError(QWidget *window, const MailSaved &saved)
{
    Prompt::warn(window, saved.error, QStringLiteral("保存错误"));
}

} // namespace

TFNewEmail::TFNewEmail(QWidget *parent)
    : QDialog(parent)
    , msgSent(field(this, "msgSent"))
    , msgCC(field(this, "msgCC"))
    , msgSubject(field(this, "msgSubject"))
    , lvAttach(new AttachmentList(this))
    , m_editor(new MailEditor(this))
    , btnAttach(FormKit::button(this, "btnAttach", QStringLiteral("添加附件")))
    , btnSend(FormKit::button(this, "btnSend", QStringLiteral("立即发送")))
    , btnWaitSend(FormKit::button(this, "btnWaitSend", QStringLiteral("稍后发送")))
    , m_attachLabel(new QLabel(QStringLiteral("附件:"), this))
{
    setObjectName(QStringLiteral("TFNewEmail"));
    setWindowTitle(QStringLiteral("新邮件"));
    resize(720, 560);
    msgSent->setPlaceholderText(addressHint);
    msgSent->setToolTip(addressHint);
    msgCC->setToolTip(addressHint);

    auto *top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("收件人:"), this), 0, 0, Qt::AlignTop);
    top->addWidget(msgSent, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("抄送:"), this), 1, 0, Qt::AlignTop);
    top->addWidget(msgCC, 1, 1);
    top->addWidget(new QLabel(QStringLiteral("主题:"), this), 2, 0, Qt::AlignTop);
    top->addWidget(msgSubject, 2, 1);
    top->addWidget(m_attachLabel, 3, 0, Qt::AlignTop);
    top->addWidget(lvAttach, 3, 1);
    // Stays hidden until the attachment list has entries.
    m_attachLabel->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_editor, 1);
    auto *buttons = FormKit::buttonRow({btnSend, btnWaitSend});
    buttons->insertWidget(0, btnAttach);
    layout->addLayout(buttons);

    // One flag covers recipients, copies and subject, because EditSaveEmail() stores the three
    // together. m_loading keeps the texts set by fill() from counting as edits.
    for (GrowingTextField *edit : {msgSent, msgCC, msgSubject})
        connect(edit, &GrowingTextField::edited, this, [this] {
            if (!m_loading)
                m_addressChanged = true;
        });
    connect(lvAttach, &AttachmentList::attachmentsChanged, this, [this] {
        // Set while a mail is loading too; fill() clears it again at the end.
        m_attachChanged = true;
        m_attachLabel->setVisible(lvAttach->count() > 0);
    });
    connect(btnAttach, &QPushButton::clicked, lvAttach, &AttachmentList::chooseAndAdd);
    connect(btnSend, &QPushButton::clicked, this, &TFNewEmail::btnSendClick);
    connect(btnWaitSend, &QPushButton::clicked, this, &TFNewEmail::btnWaitSendClick);
    setResult(2);
}

// Mode 1 makes btnSendClick() save a queued mail; with other values it queues a new one. Both
// loading methods read m_rowId, so this comes before them.
void TFNewEmail::setEditFlag(int mode, const QString &rowId)
{
    m_mode = mode;
    m_rowId = rowId;
}

void TFNewEmail::setDegignMode()
{
    m_editor->textEdit()->setReadOnly(false);
    m_editor->refreshSelectionState();
}

void TFNewEmail::setSign(const QString &html)
{
    m_editor->loadHtml(html);
}

void TFNewEmail::setSendTo(const QString &text)
{
    msgSent->setText(text);
}

void TFNewEmail::setSubject(const QString &text)
{
    msgSubject->setText(text);
}

void TFNewEmail::addAttachment(const QString &path)
{
    lvAttach->addAttachment(path);
}

void TFNewEmail::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_editor->refreshSelectionState();
}

// Esc and closing the window give 2 in place of QDialog's usual 0.
void TFNewEmail::reject()
{
    done(2);
}

void TFNewEmail::clearChangeFlags()
{
    m_attachChanged = false;
    m_addressChanged = false;
}

MailDraft TFNewEmail::draft() const
{
    return {msgSent->text(), msgCC->text(), msgSubject->text(), m_editor->documentHtml(), m_editor->plainText(),
            lvAttach->attachments()};
}

// Checks a copy of the draft, which MailDrafts may alter. Altered addresses are written back even
// if a problem remains, and only where they differ, so an untouched field keeps its cursor.
bool TFNewEmail::checkAddresses()
{
    MailDraft checked = draft();
    const auto problem = MailDrafts::checkAddresses(checked);
    if (checked.sendTo != msgSent->text())
        msgSent->setText(checked.sendTo);
    if (checked.cc != msgCC->text())
        msgCC->setText(checked.cc);
    if (!problem)
        return true;
    GrowingTextField *edit = problem->field == MailDrafts::AddressProblem::Cc ? msgCC : msgSent;
    // A negative start means there is no stretch of text to mark. With start 10 and length 5 the
    // anchor stays at 10 and the cursor moves to 15, which selects the five characters between.
    if (problem->start >= 0) {
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(problem->start);
        cursor.setPosition(problem->start + problem->length, QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
    }
    edit->setFocus();
    Prompt::warn(this, problem->text);
    return false;
}

bool TFNewEmail::AppendSaveEmail()
{
    const MailSaved saved = MailDrafts::queue(Database::connection(), draft());
    if (!saved)
        showSaveError(this, saved);
    return bool(saved);
}

// Turns the send button into a save button. It takes the editing path only if setEditFlag() was
// given mode 1.
void TFNewEmail::setEditValue()
{
    btnSend->setText(QStringLiteral("保存"));
    btnWaitSend->hide();
    if (!fill(MailQueue(Database::connection()).loadQueued(m_rowId.toInt())))
        return;
    // The editor writes a loaded document its own way: compare later saves with that.
    MOldDocSrc = m_editor->bodyInnerHtml();
}

// A failed load is reported and a mail that is not there is not; both return false before any
// field is touched.
bool TFNewEmail::fill(const Fetched<StoredMail> &stored)
{
    if (stored.isFailed())
        Prompt::warn(this, stored.error());
    if (!stored)
        return false;
    const StoredMail &mail = stored.value();
    m_loading = true;
    msgSent->setText(mail.sendTo);
    msgCC->setText(mail.cc);
    msgSubject->setText(mail.subject);
    m_editor->loadHtml(mail.body.docSource);
    if (mail.isAttach) {
        for (const MailAttachment &attachment : mail.attachments)
            lvAttach->addStored(attachment);
        m_attachLabel->setVisible(lvAttach->count() > 0);
    }
    m_loading = false;
    // Must follow the attachments, whose change signal sets m_attachChanged regardless of
    // m_loading.
    clearChangeFlags();
    return true;
}

// Fills in only what changed. If just the subject was edited, the addresses part is set while body
// and attachments stay unset.
TFNewEmail::EditOutcome TFNewEmail::EditSaveEmail()
{
    MailEdit edit;
    if (m_attachChanged)
        edit.attachments = lvAttach->attachments();
    // The body has no change flag; its current HTML is compared with the text kept at loading or
    // at the last save.
    if (m_editor->bodyInnerHtml() != MOldDocSrc) {
        const BuiltMailBody built =
            MailBodyBuilder().build(m_editor->documentHtml(), m_editor->plainText(), MailBodyBuilder::Layout::EditedMail);
        edit.body = MailEdit::Body{built.body, built.pictures};
    }
    if (m_addressChanged)
        edit.addresses = MailEdit::Addresses{msgSent->text(), msgCC->text(), msgSubject->text()};
    if (edit.isEmpty())
        return EditOutcome::Unchanged;
    const MailSaved saved = MailQueue(Database::connection()).editQueued(m_rowId.toInt(), edit);
    if (!saved) {
        showSaveError(this, saved);
        return EditOutcome::Failed;
    }
    // The save succeeded but counted no queued mail, so it is treated as unchanged, and the flags
    // and the old body text stay as they are.
    if (saved.queued == 0)
        return EditOutcome::Unchanged;
    // The saved state becomes the new basis for comparison, so saving again without edits sends
    // nothing.
    MOldDocSrc = m_editor->bodyInnerHtml();
    clearChangeFlags();
    return EditOutcome::Saved;
}

void TFNewEmail::setDispValue()
{
    btnSend->hide();
    btnWaitSend->hide();
    btnAttach->hide();
    m_editor->setToolbarVisible(false);
    m_editor->textEdit()->setReadOnly(true);
    for (GrowingTextField *edit : {msgSent, msgCC, msgSubject}) {
        // Read-only instead of disabled, so text can still be selected and copied. The button
        // colour as background shows that the field takes no input.
        edit->setReadOnly(true);
        QPalette colours = edit->palette();
        colours.setColor(QPalette::Base, colours.color(QPalette::Button));
        edit->setPalette(colours);
    }
    QPalette listColours = lvAttach->palette();
    listColours.setColor(QPalette::Base, listColours.color(QPalette::Button));
    lvAttach->setPalette(listColours);
    lvAttach->setContextMenuPolicy(Qt::NoContextMenu);
    fill(MailQueue(Database::connection()).loadSent(m_rowId.toInt()));
}

void TFNewEmail::btnSendClick()
{
    if (!checkAddresses())
        return;
    if (m_mode == 1) {
        const EditOutcome outcome = EditSaveEmail();
        if (outcome == EditOutcome::Failed)
            return; // everything typed stays; nothing new is queued
        // An unchanged mail closes the window too, but with 2, so the caller can tell that nothing
        // was saved.
        done(outcome == EditOutcome::Saved ? 1 : 2);
        return;
    }
    // A failed save keeps the window open with everything typed; the result stays 2.
    if (AppendSaveEmail())
        done(1);
}

// Queues the mail just as btnSendClick() does for a new one; only the result 2 instead of 1 tells
// the caller them apart. It needs no check of m_mode, as setEditValue() hides this button.
void TFNewEmail::btnWaitSendClick()
{
    if (!checkAddresses())
        return;
    if (AppendSaveEmail())
        done(2);
}

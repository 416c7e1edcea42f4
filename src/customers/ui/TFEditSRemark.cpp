/*
 * Edits one memo of a customer: date, subject, text and the path of a file that can be opened from
 * the dialog. EditState loads a memo into m_record, or startNew makes an empty one for m_customId,
 * and showRecord fills the boxes from it. BB_saveClick goes the other way and takes the result
 * over into m_record only when the save succeeded. The dialog can save and start new memos
 * repeatedly before it closes, and done reports whether any save worked.
 */
#include "TFEditSRemark.h"

#include "common/Clock.h"
#include "core/Database.h"
#include "core/ui/FileDialog.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"
#include "core/ui/ShellOpen.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace ContactHistory;

TFEditSRemark::TFEditSRemark(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("TFEditSRemark"));
    setWindowTitle(QStringLiteral("备忘记事"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    DBCB_customId = FormKit::row(form, QStringLiteral("客户姓名"), FormKit::edit(this, "DBCB_customId"));
    DBCB_customId->setReadOnly(true);
    DBE_recTime = new QDateEdit(this);
    DBE_recTime->setObjectName(QStringLiteral("DBE_recTime"));
    DBE_recTime->setCalendarPopup(true);
    DBE_recTime->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    form->addRow(QStringLiteral("日期"), DBE_recTime);
    DBE_subject = FormKit::row(form, QStringLiteral("摘要"), FormKit::edit(this, "DBE_subject"));
    DBMemo1 = new QPlainTextEdit(this);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    form->addRow(QStringLiteral("备注"), DBMemo1);
    btnFile = FormKit::button(this, "btnFile", QStringLiteral("文件"));
    DBE_nextContent = FormKit::edit(this, "DBE_nextContent");
    btnBrowse = FormKit::button(this, "btnBrowse", QStringLiteral("浏览..."));
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(DBE_nextContent, 1);
    fileRow->addWidget(btnBrowse);
    form->addRow(btnFile, fileRow);

    BB_append = FormKit::button(this, "BB_append", QStringLiteral("新增(&A)"));
    BB_save = FormKit::button(this, "BB_save", QStringLiteral("保存(&S)"));
    bb_exit = FormKit::button(this, "bb_exit", QStringLiteral("关闭(&X)"));
    layout->addLayout(FormKit::buttonRow({BB_append, BB_save, bb_exit}));
    // Keeps Enter in a line edit from clicking one of the buttons, so it has to run after all of
    // them exist.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);

    connect(BB_append, &QPushButton::clicked, this, &TFEditSRemark::startNew);
    connect(BB_save, &QPushButton::clicked, this, &TFEditSRemark::BB_saveClick);
    connect(bb_exit, &QPushButton::clicked, this, &TFEditSRemark::reject);
    connect(btnBrowse, &QPushButton::clicked, this, [this] {
        const QString path = FileDialog::getOpenFileName(this, QStringLiteral("请选择文件"), {},
                                                         QStringLiteral("所有文件 (*.*)"));
        // A cancelled file dialog returns an empty path, which must not wipe the one already
        // entered.
        if (!path.isEmpty())
            DBE_nextContent->setText(path);
    });
    connect(btnFile, &QPushButton::clicked, this, [this] {
        // A file that is gone is the desktop's to report.
        if (!DBE_nextContent->text().isEmpty())
            ShellOpen::openFile(DBE_nextContent->text());
    });
}

// Returns false both for a failed read, after showing the error, and silently for a memo that is
// not there. Taking over the record's customId lets the new button start another memo for the same
// customer.
bool TFEditSRemark::EditState(int historyId)
{
    const Fetched<Memo> loaded = loadMemo(Database::connection(), historyId);
    if (loaded.isFailed())
        Prompt::error(this, loaded.error());
    if (!loaded)
        return false;
    m_record = loaded.value();
    m_customId = m_record.customId;
    showRecord();
    return true;
}

// The fresh record leaves the old historyId behind, so the next save is not tied to the memo shown
// before. Text not yet saved is dropped without a question.
void TFEditSRemark::startNew()
{
    m_record = Memo();
    m_record.customId = m_customId;
    m_record.recTime = Clock::today();
    showRecord();
}

void TFEditSRemark::showRecord()
{
    DBCB_customId->setText(customerName(Database::connection(), m_record.customId).valueOr(QString()));
    // QDateEdit ignores an invalid date and would go on showing the previous memo's. A memo
    // without a date therefore shows today, and saving it stores today.
    DBE_recTime->setDate(m_record.recTime.isValid() ? m_record.recTime : Clock::today());
    DBE_subject->setText(m_record.subject);
    DBMemo1->setPlainText(m_record.content);
    DBE_nextContent->setText(m_record.file);
}

void TFEditSRemark::BB_saveClick()
{
    // Works on a copy, which keeps the customId and historyId that no box can change and leaves
    // m_record untouched if the save fails.
    Memo form = m_record;
    form.recTime = DBE_recTime->date();
    form.subject = DBE_subject->text();
    form.content = DBMemo1->toPlainText();
    form.file = DBE_nextContent->text();
    const Saved saved = saveMemo(Database::connection(), form);
    if (!saved) {
        Prompt::error(this, QStringLiteral("无法保存备忘记事。\n\r\n\r保存出错。"));
        return;
    }
    m_record = form;
    m_record.historyId = saved.historyId; // a second save updates this memo
    Prompt::info(this, QStringLiteral("保存完成！"));
    m_result = ResultSaved;
}

// The argument is ignored because reject() would pass QDialog::Rejected even after a successful
// save.
void TFEditSRemark::done(int)
{
    // Whichever button closed it, the opener learns whether anything was saved.
    QDialog::done(m_result);
}

/*
 * Loads a list file into a text box, one entry per line, and writes the whole text back on
 * request. loadList should run before the dialog is shown, since Memo1Change ignores changes made
 * while it is hidden. m_changed lets a save through, and m_saved decides the result when the
 * dialog closes.
 */
#include "TFHowSendList.h"

#include "FormKit.h"
#include "common/PickList.h"
#include "core/ui/Prompt.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFHowSendList::TFHowSendList(QWidget *parent)
    : QDialog(parent)
    , m_memo(new QPlainTextEdit(this))
    , m_save(FormKit::button(this, "BB_save", QStringLiteral("保存(&S)")))
    , m_exit(FormKit::button(this, "bb_exit", QStringLiteral("关闭(&X)")))
{
    setWindowTitle(QStringLiteral("维护列表"));

    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_save->setAutoDefault(false);
    m_exit->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_memo);
    layout->addLayout(FormKit::buttonRow({m_save, m_exit}));
    resize(320, 360);

    connect(m_memo, &QPlainTextEdit::textChanged, this, &TFHowSendList::Memo1Change);
    connect(m_save, &QPushButton::clicked, this, &TFHowSendList::BB_saveClick);
    connect(m_exit, &QPushButton::clicked, this, &TFHowSendList::close);
}

void TFHowSendList::loadList(const QString &path)
{
    // Kept as an absolute path, so a later save reaches the same file even if the working
    // directory has changed.
    m_path = QFileInfo(PickList::resolve(path)).absoluteFilePath();
    m_memo->setPlainText(PickList::textOfLines(PickList::load(m_path)));
    // Cleared after the text is set: in a visible dialog setPlainText would raise the flag through
    // Memo1Change.
    m_changed = false;
}

void TFHowSendList::Memo1Change()
{
    if (isVisible())
        m_changed = true;
}

void TFHowSendList::BB_saveClick()
{
    if (!m_changed) {
        Prompt::info(this, QStringLiteral("没有改动"));
        return;
    }
    const QStringList lines = PickList::linesOfText(m_memo->toPlainText());
    // The result is an index, so 0 means the first line is too long and a negative value means
    // none is.
    const int tooLong = PickList::firstTooLongLine(lines);
    if (tooLong >= 0) {
        Prompt::warn(this, lines.at(tooLong) + QStringLiteral("超过了20个字符，请检查。"));
        return;
    }
    if (!PickList::save(m_path, lines)) {
        Prompt::error(this, QStringLiteral("无法保存数据。\n\r\n\r保存出错。"));
        return;
    }
    Prompt::info(this, QStringLiteral("保存完成！"));
    // Pressing save again without a further edit then reports that nothing has changed.
    m_changed = false;
    m_saved = true;
}

// Closing by any way (关闭, Esc, the title bar) reports whether a save happened.
void TFHowSendList::reject()
{
    done(m_saved ? QDialog::Accepted : QDialog::Rejected);
}

/*
 * Edits a pick list of names as plain text, one name per line. The constructor resolves the file
 * into m_path once, and saving writes back to that same path. Typing sets m_changed; a successful
 * save clears it and sets m_saved, which reject turns into the modal result.
 */
#include "TFSaleList.h"

#include "common/AppPaths.h"
#include "common/Gbk.h"
#include "common/PickList.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"

#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFSaleList::TFSaleList(QWidget *parent)
    : QDialog(parent)
    , Memo1(new QPlainTextEdit(this))
    , BB_save(FormKit::button(this, "BB_save", QStringLiteral("保存(&S)")))
    , bb_exit(FormKit::button(this, "bb_exit", QStringLiteral("关闭(&X)")))
{
    setWindowTitle(QStringLiteral("业务员姓名列表"));
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    BB_save->setAutoDefault(false);
    bb_exit->setAutoDefault(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Memo1);
    layout->addLayout(FormKit::buttonRow({BB_save, bb_exit}));
    resize(300, 340);

    m_path = QFileInfo(PickList::resolve(AppPaths::file(fileName()))).absoluteFilePath();
    Memo1->setPlainText(PickList::textOfLines(PickList::load(m_path)));
    // Connected after the text is loaded and counting only while the window is visible, so filling
    // the box does not pass for an edit.
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] {
        if (isVisible())
            m_changed = true;
    });
    connect(BB_save, &QPushButton::clicked, this, &TFSaleList::BB_saveClick);
    connect(bb_exit, &QPushButton::clicked, this, &TFSaleList::close);
}

// Measures GBK bytes, not characters: five Chinese characters take 10 bytes and pass, six take 12
// and the index of their line is returned.
int TFSaleList::firstTooLongLine(const QStringList &lines)
{
    for (int i = 0; i < lines.size(); ++i) {
        if (Gbk::byteLength(lines.at(i)) > maxBytes)
            return i;
    }
    return -1;
}

void TFSaleList::BB_saveClick()
{
    if (!m_changed) {
        Prompt::info(this, QStringLiteral("没有改动"));
        return;
    }
    const QStringList lines = PickList::linesOfText(Memo1->toPlainText());
    const int tooLong = firstTooLongLine(lines);
    if (tooLong >= 0) {
        Prompt::warn(this, lines.at(tooLong) + QStringLiteral("超过了10个字符，请检查。"));
        return;
    }
    if (!PickList::save(m_path, lines)) {
        Prompt::error(this, QStringLiteral("无法保存员姓名。\n\r\n\r保存出错。"));
        return;
    }
    Prompt::info(this, QStringLiteral("保存完成！"));
    m_changed = false;
    m_saved = true;
}

// Escape, the window's close button and bb_exit all end here, since QDialog turns closing a
// visible dialog into reject.
void TFSaleList::reject()
{
    done(m_saved ? 1 : 2);
}

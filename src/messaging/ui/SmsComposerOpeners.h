#pragma once

class QPlainTextEdit;
class QWidget;

// How the main window opens the SMS composers, and what both composers do around a save.
namespace SmsComposerOpeners {

// "单条发送短信": an empty single composer.
void openSingle(QWidget *owner);
// "按组群发短信": the group composer over an emptied staging table.
void openGroup(QWidget *owner);

// The text may be queued: not empty, and the user agrees when it goes as several messages.
// Otherwise the focus goes back to the memo.
bool acceptText(QWidget *composer, QPlainTextEdit *memo);

} // namespace SmsComposerOpeners

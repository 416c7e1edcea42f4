#pragma once

class QWidget;

// How the main window opens the SMS composers, and how a composer tells the outbox.
namespace SmsComposerOpeners {

// "单条发送短信": an empty single composer.
void openSingle(QWidget *owner);
// "按组群发短信": the group composer over an emptied staging table.
void openGroup(QWidget *owner);

// Rows were queued: a running outbox takes them in before its next row, an idle one shows
// them at once. Without the hub window they wait in the table.
void tellOutbox();

} // namespace SmsComposerOpeners

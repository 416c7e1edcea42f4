/*
 * Opens the two SMS composers modally and checks a composer's text before it is queued. Each
 * composer lives on the stack of its opener, so it is gone once exec() returns and the next
 * opening builds a new one. The group path first empties the staging table through the shared
 * database connection.
 */
#include "SmsComposerOpeners.h"

#include "TFGroupSend.h"
#include "TFSendOneSms.h"
#include "core/Database.h"
#include "core/MainWindowTexts.h"
#include "core/ui/Prompt.h"
#include "messaging/GroupSmsStaging.h"
#include "messaging/SmsText.h"

#include <QPlainTextEdit>
#include <QPushButton>

namespace SmsComposerOpeners {

void openSingle(QWidget *owner)
{
    TFSendOneSms composer(owner);
    composer.setWindowTitle(QStringLiteral("短信发送") + MainWindowTexts::titleSuffix());
    composer.exec();
}

void openGroup(QWidget *owner)
{
    // Clearing comes before the composer is built: if it fails, no window opens over rows left
    // from an earlier run.
    const SqlResult emptied = GroupSmsStaging::clear(Database::connection());
    if (!emptied) {
        Prompt::error(owner, emptied.error);
        return;
    }
    TFGroupSend composer(owner);
    composer.setWindowTitle(QStringLiteral("分组群发短信") + MainWindowTexts::titleSuffix());
    composer.exec();
}

bool acceptText(QWidget *composer, QPlainTextEdit *memo)
{
    // Judged as written, before any placeholder is filled in.
    const SmsText::Measure measured = SmsText::measure(memo->toPlainText());
    if (measured.length == 0) {
        Prompt::warn(composer, SmsText::emptyTextWarning());
        memo->setFocus();
        return false;
    }
    // An empty question means there is nothing to agree to, so the text passes without a prompt.
    const QString question = SmsText::splitQuestion(measured);
    if (!question.isEmpty() && Prompt::ask(composer, question) != Prompt::Yes) {
        memo->setFocus();
        return false;
    }
    return true;
}

} // namespace SmsComposerOpeners

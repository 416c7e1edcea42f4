/*
 * Answers the device service's requests to the user with real windows. Messages, questions and the
 * phone choice go over m_anchor, a QPointer that becomes null when its widget is destroyed, so an
 * outdated anchor is not used. The customer windows are opened without an owner and block until
 * closed.
 */
#include "DevicePromptHost.h"

#include "core/ui/Prompt.h"
#include "core/ui/TfrmShowProgress.h"
#include "core/ui/WindowRegistry.h"
#include "customers/CustomerFilter.h"
#include "customers/ui/TFEditPerson.h"
#include "customers/ui/TFSearchPerson.h"
#include "TFSelectMobile.h"

#include <QApplication>

void DevicePromptHost::warn(const QString &text)
{
    Prompt::warn(m_anchor, text);
}

bool DevicePromptHost::askYesNo(const QString &text)
{
    // Any answer other than Yes, including a closed box, counts as no.
    return Prompt::ask(m_anchor, text) == Prompt::Yes;
}

std::optional<QString> DevicePromptHost::askText(const QString &prompt, const QString &preset)
{
    return Prompt::askText(m_anchor, prompt, preset);
}

std::unique_ptr<ProgressSink> DevicePromptHost::openProgress(const QString &title)
{
    // A hidden anchor is not used as parent; the progress window then stands alone.
    auto progress = std::make_unique<TfrmShowProgress>(m_anchor && m_anchor->isVisible() ? m_anchor.data() : nullptr);
    if (!title.isEmpty())
        progress->setTitle(title);
    progress->show();
    return progress;
}

// Qt stacks override cursors, so two calls with true need two with false. A false with none set is
// ignored.
void DevicePromptHost::busyCursor(bool on)
{
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

bool DevicePromptHost::customerEditorOpen()
{
    return WindowRegistry::exists(QStringLiteral("TFEditPerson"));
}

void DevicePromptHost::openCustomer(int customId)
{
    TFEditPerson editor;
    // If EditState fails for this id, no window is shown.
    if (editor.EditState(QString::number(customId)))
        editor.exec();
}

void DevicePromptHost::pickCustomers(const CustomerFilter &filter)
{
    TFSearchPerson picker;
    picker.showCustomers(filter);
    picker.exec();
}

bool DevicePromptHost::choosePhones(QList<PhoneChoice> &phones)
{
    return TFSelectMobile::choose(m_anchor, phones);
}

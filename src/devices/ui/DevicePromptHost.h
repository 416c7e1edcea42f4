#pragma once

#include "devices/DeviceService.h"

#include <QPointer>
#include <QWidget>

// The device service's prompts as windows: message boxes, questions, the progress window, the
// customer editor and picker a card swipe opens, the busy cursor.
class DevicePromptHost : public DeviceServiceHost
{
public:
    // Messages are shown over the anchor while it is there (the outbox window, say).
    explicit DevicePromptHost(QWidget *anchor = nullptr) : m_anchor(anchor) {}
    void setAnchor(QWidget *anchor) { m_anchor = anchor; }

    void warn(const QString &text) override;
    bool askYesNo(const QString &text) override;
    std::optional<QString> askText(const QString &prompt, const QString &preset) override;
    std::unique_ptr<ProgressSink> openProgress(const QString &title) override;
    void busyCursor(bool on) override;
    bool customerEditorOpen() override;
    void openCustomer(int customId) override;
    void pickCustomers(const CustomerFilter &filter) override;
    bool choosePhones(QList<PhoneChoice> &phones) override;

private:
    QPointer<QWidget> m_anchor;
};

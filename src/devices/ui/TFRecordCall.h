#pragma once

#include "customers/ui/DockedRecorder.h"

#include <QWidget>

class CallRecordPanel;

// The recording window of one call ("录音"), docked in the customer editor that the call
// opened: it logs the call and records while the handset is up. One at a time.
class TFRecordCall : public QWidget, public DockedRecorder
{
    Q_OBJECT
public:
    explicit TFRecordCall(QWidget *owner = nullptr);
    ~TFRecordCall() override;

    // The one recording window, or nullptr.
    static TFRecordCall *instance();

    // The call's row; false (with the message shown) when it could not be written.
    bool addCallRecord(int customId, const QString &areaCode, const QString &local, const QString &mobile,
                       const QString &number, const QString &callKind);
    int telRecordId() const;
    CallRecordPanel &panel() { return *m_panel; }

    void handsetChanged(bool offHook) override;

private:
    CallRecordPanel *m_panel;
};

#pragma once

#include "messaging/SmsTemplates.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// "编辑短信库": one template. setClassId and startNew (as a click on 新增) for new ones, or
// EditState. The window stays open after a save; 新增 then starts another template of the
// preset category. The modal result is 1 once something was saved, else 2.
class TFEditSmsLib : public QDialog
{
    Q_OBJECT
public:
    enum Result { Saved = 1, Unchanged = 2 };

    explicit TFEditSmsLib(QWidget *parent = nullptr);

    void setClassId(int classId) { m_presetClassId = classId; }
    void startNew() { BB_appendClick(); }
    void EditState(const QString &smsId);
    const SmsTemplate &smsTemplate() const { return m_template; }

public slots:
    void done(int result) override;

private:
    void loadCategories();
    void showCount();
    void BB_appendClick();
    void BB_SaveClick();

    QComboBox *dblkcbbClassId;
    QPlainTextEdit *DBMemo1;
    QLabel *lblNum;
    QPushButton *BB_append;
    QPushButton *BB_Save;
    QPushButton *BB_exit;

    SmsTemplate m_template;
    bool m_editing = false; // a new or a stored template is in the window
    int m_presetClassId = 0;
    int m_resultCode = Unchanged;
};

#pragma once

#include "messaging/SmsTemplates.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

// "编辑短信类别": one category of the template library. startNew (as a click on 新增) or
// EditState first. The modal result is 1 once something was saved, else 2; the window stays
// open after saving.
class TFEditSMSType : public QDialog
{
    Q_OBJECT
public:
    enum Result { Saved = 1, Unchanged = 2 };
    enum class Mode { None, Add, Edit };

    explicit TFEditSMSType(QWidget *parent = nullptr);

    void startNew() { BB_appendClick(); }
    void EditState(const QString &classId);
    Mode mode() const { return m_mode; }
    const SmsCategory &category() const { return m_category; }

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BB_appendClick();
    void BB_SaveClick();
    void DBE_TypeNameExit();

    QLineEdit *DBE_TypeName;
    QPushButton *BB_append;
    QPushButton *BB_Save;
    QPushButton *BB_exit;

    SmsCategory m_category;
    Mode m_mode = Mode::None;
    int m_resultCode = Unchanged;
};

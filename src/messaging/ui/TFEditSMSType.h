#pragma once

#include "core/ui/CategoryEditorDialog.h"
#include "messaging/SmsTemplates.h"

class QLineEdit;

// "编辑短信类别": one category of the template library. startNew (as a click on 新增) or
// EditState first. The modal result is 1 once something was saved, else 2; the window stays
// open after saving.
class TFEditSMSType : public CategoryEditorDialog
{
    Q_OBJECT
public:
    explicit TFEditSMSType(QWidget *parent = nullptr);

    void EditState(const QString &classId);
    const SmsCategory &category() const { return m_category; }

protected:
    void clearFields() override;
    Fetched<bool> nameExists(const QString &name) override;
    bool saveFields() override;

private:
    QLineEdit *DBE_TypeName;

    SmsCategory m_category;
};

/*
 * Dialog that edits one default area record made of six text fields. The constructor builds the
 * fields, fills them from the stored record through loadAreaXml and then marks the form as
 * unchanged. Typing sets m_changed, and the save button tests that flag before it trims the texts
 * and hands them to saveAreaXml. A good save closes the dialog with accept; a failed one shows the
 * error and leaves the typed text in place.
 */
#include "customers/ui/TFDefaultArea.h"

#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"
#include "customers/AreaFiles.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFDefaultArea::TFDefaultArea(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("TFDefaultArea"));
    setWindowTitle(QStringLiteral("默认地区设置"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // The pointer comes in by reference, so one call both creates the field and stores it in its
    // member. The inner slot captures only this, which keeps it valid after the constructor's
    // locals are gone.
    const auto box = [&](QLineEdit *&edit, const char *name, const QString &label, int maxLength) {
        edit = FormKit::edit(this, name);
        edit->setMaxLength(maxLength);
        FormKit::row(form, label, edit);
        // textEdited fires for typing but not for setText, so filling the fields from the stored
        // record does not count as a change.
        connect(edit, &QLineEdit::textEdited, this, [this] {
            if (isVisible())
                m_changed = true;
        });
    };
    box(edtCity, "edtCity", QStringLiteral("城市"), 40);
    box(edtProvince, "edtProvince", QStringLiteral("省份"), 40);
    box(edtTelCode, "edtTelCode", QStringLiteral("区号"), 40);
    box(edtPostCode, "edtPostCode", QStringLiteral("邮编"), 40);
    box(edtAddress, "edtAddress", QStringLiteral("地址"), 100);
    box(edtTown, "edtTown", QStringLiteral("县区"), 100);
    layout->addLayout(form);
    for (const QString &text :
         {QStringLiteral("说明：如果您的客户大部分为某一地区的，使用该功能可以方便录入。客户资料编辑窗口中，客户如果为默认地区，双击“城市”，"
                         "系统自动填充城市、省份、区号、邮编、地址。"),
          QStringLiteral("小技巧：上面的输入框中，城市项可以填写市县，地址项可以填写镇村街道等等，也可以不填写，录入客户资料时再填写详细地址。"
                         "客户资料查询中，查询地址可以输入街道镇村等。")}) {
        auto *note = new QLabel(text, this);
        note->setWordWrap(true);
        layout->addWidget(note);
    }
    btnSave = FormKit::button(this, "btnSave", QStringLiteral("保存(&S)"));
    btnClose = FormKit::button(this, "btnClose", QStringLiteral("关闭(&C)"));
    // Buttons in a QDialog are auto-default, so Enter could press one of them; here Enter is
    // reserved for moving between fields.
    for (QPushButton *b : {btnSave, btnClose})
        b->setAutoDefault(false);
    layout->addLayout(FormKit::buttonRow({btnSave, btnClose}));
    connect(btnSave, &QPushButton::clicked, this, &TFDefaultArea::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    loadAreaXml();
    m_changed = false;
}

void TFDefaultArea::loadAreaXml()
{
    // Clearing comes first, so a failed load or a missing record leaves blank fields and not the
    // previous values.
    for (QLineEdit *edit : {edtCity, edtProvince, edtTelCode, edtPostCode, edtAddress, edtTown})
        edit->clear();
    QString error;
    const std::optional<DefaultArea> area = loadDefaultArea(&error);
    // The error is tested before the value: a failure is shown to the user, while a record that is
    // absent without an error just leaves the fields blank.
    if (!error.isEmpty()) {
        Prompt::error(this, error);
        return;
    }
    if (!area)
        return;
    edtCity->setText(area->city);
    edtProvince->setText(area->province);
    edtTelCode->setText(area->areaCode);
    edtPostCode->setText(area->postCode);
    edtAddress->setText(area->address);
    edtTown->setText(area->region);
}

bool TFDefaultArea::saveAreaXml(const QString &city, const QString &province, const QString &areaCode,
                                const QString &postCode, const QString &address, const QString &district)
{
    QString error;
    // The six strings fill the record by position, so a swapped pair would still compile and end
    // up in the wrong field.
    if (saveDefaultArea({city, province, areaCode, postCode, address, district}, &error))
        return true;
    Prompt::error(this, error);
    return false;
}

void TFDefaultArea::btnSaveClick()
{
    if (!m_changed) {
        Prompt::info(this, QStringLiteral("您没有改动。"));
        return;
    }
    if (!saveAreaXml(edtCity->text().trimmed(), edtProvince->text().trimmed(), edtTelCode->text().trimmed(),
                     edtPostCode->text().trimmed(), edtAddress->text().trimmed(), edtTown->text().trimmed()))
        return;
    Prompt::info(this, QStringLiteral("保存完成。"));
    accept();
}

void TFDefaultArea::keyPressEvent(QKeyEvent *event)
{
    // Both Enter keys step to the next widget and stop here, so QDialog's own handling of Enter is
    // not reached. Other keys, such as Escape, go on to it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

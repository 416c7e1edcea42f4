#include "TFEditSmsLib.h"

#include "core/Database.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"
#include "messaging/SmsText.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

TFEditSmsLib::TFEditSmsLib(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFEditSmsLib"));
    setWindowTitle(QStringLiteral("编辑短信库"));
    resize(460, 320);

    auto *form = new QFormLayout;
    dblkcbbClassId = FormKit::row(form, QStringLiteral("短信类别"), FormKit::comboBox(this, "dblkcbbClassId"));
    DBMemo1 = new QPlainTextEdit(this);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    form->addRow(QStringLiteral("短信内容"), DBMemo1);
    lblNum = new QLabel(QStringLiteral("（中文0/70）"), this);
    lblNum->setObjectName(QStringLiteral("lblNum"));
    form->addRow(QString(), lblNum);

    BB_append = FormKit::button(this, "BB_append", QStringLiteral("新增(&A)"));
    BB_Save = FormKit::button(this, "BB_Save", QStringLiteral("保存(&S)"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));
    for (QPushButton *b : {BB_append, BB_Save, BB_exit})
        b->setAutoDefault(false);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form, 1);
    layout->addLayout(FormKit::buttonRow({BB_append, BB_Save, BB_exit}));

    connect(DBMemo1, &QPlainTextEdit::textChanged, this, &TFEditSmsLib::showCount);
    connect(BB_append, &QPushButton::clicked, this, &TFEditSmsLib::BB_appendClick);
    connect(BB_Save, &QPushButton::clicked, this, &TFEditSmsLib::BB_SaveClick);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::close);

    loadCategories();
}

void TFEditSmsLib::loadCategories()
{
    const int chosen = dblkcbbClassId->currentData().toInt();
    dblkcbbClassId->clear();
    const auto categories = SmsTemplates::categories(Database::connection());
    if (categories.isFailed())
        Prompt::error(this, categories.error());
    for (const SmsCategory &category : categories.value())
        dblkcbbClassId->addItem(category.className, category.classId);
    dblkcbbClassId->setCurrentIndex(dblkcbbClassId->findData(chosen));
}

void TFEditSmsLib::showCount()
{
    lblNum->setText(SmsText::counterText(SmsText::measure(DBMemo1->toPlainText())));
}

void TFEditSmsLib::EditState(const QString &smsId)
{
    const Fetched<SmsTemplate> loaded = SmsTemplates::load(Database::connection(), smsId.toInt());
    if (loaded.isFailed())
        Prompt::error(this, loaded.error());
    if (!loaded.isFound())
        return;
    m_template = loaded.value();
    m_editing = true;
    dblkcbbClassId->setCurrentIndex(dblkcbbClassId->findData(m_template.classId));
    DBMemo1->setPlainText(m_template.smsContent);
    BB_append->setEnabled(false);
}

void TFEditSmsLib::BB_appendClick()
{
    m_template = SmsTemplate{};
    m_template.classId = m_presetClassId;
    m_editing = true;
    loadCategories();
    dblkcbbClassId->setCurrentIndex(dblkcbbClassId->findData(m_presetClassId));
    {
        // The counter tells about typing; an emptied memo leaves it as it was.
        const QSignalBlocker quiet(DBMemo1);
        DBMemo1->clear();
    }
    DBMemo1->setFocus();
}

void TFEditSmsLib::BB_SaveClick()
{
    if (!m_editing)
        return;
    const int classId = dblkcbbClassId->currentData().toInt();
    if (classId == 0) {
        Prompt::warn(this, QStringLiteral("请选择短信类别！"));
        dblkcbbClassId->setFocus();
        return;
    }
    SmsTemplate smsTemplate = m_template;
    smsTemplate.classId = classId;
    smsTemplate.smsContent = DBMemo1->toPlainText(); // an empty text is a template too
    if (!SmsTemplates::save(Database::connection(), smsTemplate)) {
        Prompt::error(this, QStringLiteral("无法保存。\n\r\n\r保存出错。"));
        return;
    }
    m_template = smsTemplate;
    m_resultCode = Saved;
    Prompt::info(this, QStringLiteral("保存完成！"));
}

void TFEditSmsLib::done(int)
{
    QDialog::done(m_resultCode);
}

#include "TFEditSMSType.h"

#include "core/Database.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFEditSMSType::TFEditSMSType(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFEditSMSType"));
    setWindowTitle(QStringLiteral("编辑短信类别"));

    auto *form = new QFormLayout;
    DBE_TypeName = FormKit::row(form, QStringLiteral("类别名称"), FormKit::edit(this, "DBE_TypeName"));
    DBE_TypeName->setMaxLength(100);
    BB_append = FormKit::button(this, "BB_append", QStringLiteral("新增(&A)"));
    BB_Save = FormKit::button(this, "BB_Save", QStringLiteral("保存(&S)"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));
    for (QPushButton *b : {BB_append, BB_Save, BB_exit})
        b->setAutoDefault(false);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(FormKit::buttonRow({BB_append, BB_Save, BB_exit}));

    DBE_TypeName->installEventFilter(this);
    connect(BB_append, &QPushButton::clicked, this, &TFEditSMSType::BB_appendClick);
    connect(BB_Save, &QPushButton::clicked, this, &TFEditSMSType::BB_SaveClick);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::close);
}

bool TFEditSMSType::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && watched == DBE_TypeName) {
        // A message box taking the focus is no leaving.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            DBE_TypeNameExit();
    }
    return QDialog::eventFilter(watched, event);
}

void TFEditSMSType::EditState(const QString &classId)
{
    const Fetched<SmsCategory> loaded = SmsTemplates::category(Database::connection(), classId.toInt());
    if (loaded.isFailed())
        Prompt::error(this, loaded.error());
    if (!loaded.isFound())
        return;
    m_category = loaded.value();
    DBE_TypeName->setText(m_category.className);
    BB_append->hide();
    m_mode = Mode::Edit;
}

void TFEditSMSType::BB_appendClick()
{
    m_category = SmsCategory{};
    DBE_TypeName->clear();
    m_mode = Mode::Add;
    DBE_TypeName->setFocus();
}

void TFEditSMSType::DBE_TypeNameExit()
{
    const QString name = DBE_TypeName->text();
    if (m_mode != Mode::Add || name.isEmpty())
        return;
    // Only a warning: the library tells categories apart by id, not by name.
    const Fetched<bool> exists = SmsTemplates::categoryNameExists(Database::connection(), name);
    if (exists.isFound() && exists.value()) {
        Prompt::warn(this, QStringLiteral("该类别名称已存在。"));
        DBE_TypeName->setFocus();
    }
}

void TFEditSMSType::BB_SaveClick()
{
    if (m_mode == Mode::None)
        return;
    if (DBE_TypeName->text().isEmpty()) {
        Prompt::warn(this, QStringLiteral("请填写类别名称。"));
        DBE_TypeName->setFocus();
        return;
    }
    SmsCategory category = m_category;
    category.className = DBE_TypeName->text();
    if (!SmsTemplates::saveCategory(Database::connection(), category)) {
        Prompt::error(this, QStringLiteral("无法保存。\n\r\n\r保存出错。"));
        return;
    }
    m_category = category;
    m_mode = Mode::Edit;
    m_resultCode = Saved;
    Prompt::info(this, QStringLiteral("保存完成！"));
}

void TFEditSMSType::done(int)
{
    QDialog::done(m_resultCode);
}

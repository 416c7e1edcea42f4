/*
 * Lists the mail accounts and edits the pause that applies to all of them together. Account
 * changes take effect while the window is open: the editor or MailAccounts::remove() does the
 * work, m_changed is set and loadList() refills the grid. The pause is held in the two spin boxes
 * and is written only in done(), when m_pauseChanged says the user touched it. done() also turns
 * m_changed into the dialog's result.
 */
#include "messaging/ui/TFManEmailAcount.h"

#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "messaging/ui/TFEmailSetup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TFManEmailAcount::TFManEmailAcount(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFManEmailAcount"));
    setWindowTitle(QStringLiteral("邮件账户"));
    resize(640, 380);

    m_model = new RecordTableModel(this);
    m_model->setColumns({GridColumn::text(QStringLiteral("userDefField5"), QStringLiteral("默认邮箱")),
                         GridColumn::text(QStringLiteral("EmailAddress"), QStringLiteral("电子邮件地址")),
                         GridColumn::text(QStringLiteral("userDefField4"), QStringLiteral("验证结果")),
                         GridColumn::text(QStringLiteral("userDefField2"), QStringLiteral("一次发送数量"))});
    // currentId() and loadList() translate between grid rows and accounts through this key.
    m_model->setKeyField(QStringLiteral("EMailSetupId"));
    DBGE_list = new GridView(this);
    DBGE_list->setObjectName(QStringLiteral("DBGE_list"));
    DBGE_list->setRecordModel(m_model);
    DBGE_list->setSelectionMode(QAbstractItemView::SingleSelection);

    // Both boxes share the range 0 to 999999; QSpinBox clamps a stored value outside it when it is
    // set.
    const auto pauseBox = [this](const char *name) {
        auto *box = new QSpinBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setRange(0, 999999);
        return box;
    };
    StrDef2 = pauseBox("StrDef2");
    StrDef3 = pauseBox("StrDef3");
    auto *pauseLine = new QHBoxLayout;
    pauseLine->addWidget(new QLabel(QStringLiteral("所有邮箱总共发送"), this));
    pauseLine->addWidget(StrDef2);
    pauseLine->addWidget(new QLabel(QStringLiteral("封邮件后暂停"), this));
    pauseLine->addWidget(StrDef3);
    pauseLine->addWidget(new QLabel(QStringLiteral("分钟"), this));
    pauseLine->addStretch();

    BB_add = FormKit::button(this, "BB_add", QStringLiteral("新增(&A)"));
    BB_edit = FormKit::button(this, "BB_edit", QStringLiteral("修改(&E)"));
    BB_del = FormKit::button(this, "BB_del", QStringLiteral("删除(&D)"));
    BB_close = FormKit::button(this, "BB_close", QStringLiteral("关闭(&X)"));
    // Push buttons in a QDialog are auto-default, so without this Enter in a spin box could press
    // one of them.
    for (QPushButton *button : {BB_add, BB_edit, BB_del, BB_close})
        button->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BB_add);
    buttons->addWidget(BB_edit);
    buttons->addWidget(BB_del);
    buttons->addStretch();
    buttons->addWidget(BB_close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGE_list);
    layout->addLayout(pauseLine);
    layout->addLayout(buttons);

    // A failed load is reported, and the window still opens with a default MailPause.
    const auto pause = MailAccounts::loadPause(Database::connection());
    if (pause.isFailed())
        Prompt::error(this, pause.error());
    m_pause = pause.valueOr({});
    StrDef2->setValue(m_pause.afterMails);
    StrDef3->setValue(m_pause.minutes);
    // Connected after the stored values are set, and ignored while the window is hidden, so
    // loading never counts as an edit. The flag records edits, not differences: going from 10 to
    // 11 and back to 10 still causes a save.
    for (QSpinBox *box : {StrDef2, StrDef3}) {
        connect(box, &QSpinBox::valueChanged, this, [this] {
            if (isVisible())
                m_pauseChanged = true;
        });
    }

    connect(BB_add, &QPushButton::clicked, this, &TFManEmailAcount::BB_addClick);
    connect(BB_edit, &QPushButton::clicked, this, &TFManEmailAcount::BB_editClick);
    connect(DBGE_list, &GridView::doubleClicked, this, &TFManEmailAcount::BB_editClick);
    connect(BB_del, &QPushButton::clicked, this, &TFManEmailAcount::BB_delClick);
    connect(BB_close, &QPushButton::clicked, this, &QDialog::close);

    loadList();
}

// Selects the row of selectId after loading. With 0, or when the lookup gives a negative row,
// qMax() falls back to row 0; an id found at row 3 selects row 3.
void TFManEmailAcount::loadList(int selectId)
{
    const RecordTableModel::LoadResult loaded = m_model->load(MailAccounts::listStatement());
    if (!loaded)
        Prompt::error(this, loaded.error);
    const int row = selectId != 0 ? m_model->rowOfKey(selectId) : -1;
    DBGE_list->selectRecordRow(qMax(row, 0));
}

// Returns 0 when no row is current. The edit and delete handlers take 0 as "nothing to do", so a
// real account must not have that id.
int TFManEmailAcount::currentId() const
{
    const int row = DBGE_list->currentRecordRow();
    return row < 0 ? 0 : m_model->keyOf(row).toInt();
}

void TFManEmailAcount::BB_addClick()
{
    TFEmailSetup editor(this);
    editor.newAccount();
    if (editor.exec() == 1) {
        m_changed = true;
        loadList();
    }
}

// Also runs on a double click in the grid. If editAccount() returns false, the editor is never
// shown.
void TFManEmailAcount::BB_editClick()
{
    const int id = currentId();
    if (id == 0)
        return;
    TFEmailSetup editor(this);
    if (!editor.editAccount(id))
        return;
    if (editor.exec() == 1) {
        m_changed = true;
        // Passing the id keeps the edited account selected even if the reload puts it in another
        // row.
        loadList(id);
    }
}

void TFManEmailAcount::BB_delClick()
{
    const int id = currentId();
    if (id == 0)
        return;
    if (Prompt::ask(this, QStringLiteral("确定要删除所选记录吗？")) != Prompt::Yes)
        return;
    const SqlResult removed = MailAccounts::remove(Database::connection(), id);
    // On failure neither the list nor m_changed is altered, so a failed delete does not make the
    // result 1.
    if (!removed) {
        Prompt::error(this, QStringLiteral("删除出错。\n\n") + removed.error);
        return;
    }
    m_changed = true;
    loadList();
}

// Ignores its argument. The close button, Esc and the title bar all end here through QDialog, so
// each of them saves a changed pause. A failed save is reported but does not keep the window open.
void TFManEmailAcount::done(int)
{
    if (m_pauseChanged) {
        const MailPause pause{StrDef2->value(), StrDef3->value()};
        const SqlResult saved = MailAccounts::savePause(Database::connection(), pause);
        if (!saved)
            Prompt::error(this, QStringLiteral("无法保存。\n\n") + Database::errorText(saved.error));
        m_pauseChanged = false;
    }
    // Only account changes count: altering just the pause from 5 to 10 minutes still gives 2.
    QDialog::done(m_changed ? 1 : 2);
}

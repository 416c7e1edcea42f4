#include "TFGroupEmail.h"

#include "customers/ui/TFSearchPerson.h"

#include "AttachmentList.h"
#include "GrowingTextField.h"
#include "MailEditor.h"
#include "TMyDBGridEh.h"
#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/ui/FileDialog.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"
#include "messaging/GroupEmailRecipients.h"
#include "messaging/GroupMailRules.h"
#include "messaging/MailBodyBuilder.h"
#include "messaging/MailQueue.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace {

// Rows without an "@" in their address are drawn red: they are left out of the queue.
class RecipientModel : public RecordTableModel
{
public:
    using RecordTableModel::RecordTableModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::ForegroundRole && index.isValid())
            return GroupEmailRecipients::isUsableAddress(value(index.row(), QStringLiteral("ContactEmail")).toString())
                ? QColor(Qt::black)
                : QColor(Qt::red);
        return RecordTableModel::data(index, role);
    }
};

QComboBox *salutationBox(QWidget *parent, const char *name)
{
    QComboBox *box = FormKit::comboBox(parent, name);
    box->addItems(GroupMailRules::salutationItems());
    box->setCurrentIndex(0);
    return box;
}

QLabel *label(QWidget *parent, const char *name, const QString &text)
{
    auto *shown = new QLabel(text, parent);
    shown->setObjectName(QLatin1String(name));
    return shown;
}

} // namespace

TFGroupEmail::TFGroupEmail(QWidget *parent)
    : QDialog(parent)
    , DBGE_Wait(new TMyDBGridEh(this))
    , m_model(new RecipientModel(this))
    , msgSubject(new GrowingTextField(this))
    , cxCB_SubHead(salutationBox(this, "cxCB_SubHead"))
    , chkSubCom(FormKit::checkBox(this, "chkSubCom", QStringLiteral("主题插入公司名称")))
    , lblSubHeader(label(this, "lblSubHeader", QStringLiteral("以?%?替换称呼")))
    , lvAttach(new AttachmentList(this))
    , m_editor(new MailEditor(this))
    , cxCB_head(salutationBox(this, "cxCB_head"))
    , ST_Header(label(this, "ST_Header", QStringLiteral("以?%?替换称呼")))
    , chkBodyCom(FormKit::checkBox(this, "chkBodyCom", QStringLiteral("正文插入公司名称")))
    , btnLoadHtml(FormKit::button(this, "btnLoadHtml", QStringLiteral("Load Html")))
    , btnAttach(FormKit::button(this, "btnAttach", QStringLiteral("附件")))
    , btnAddCustom(FormKit::button(this, "btnAddCustom", QStringLiteral("添加客户")))
    , btnOK(FormKit::button(this, "btnOK", QStringLiteral("确定")))
    , N_add(new QAction(QStringLiteral("增加(&A)"), this))
    , N_delete(new QAction(QStringLiteral("删除(&D)"), this))
    , N_clearInvalid(new QAction(QStringLiteral("清除无效地址"), this))
{
    setObjectName(QStringLiteral("TFGroupEmail"));
    setWindowTitle(QStringLiteral("批量发送邮件"));
    resize(780, 640);
    msgSubject->setObjectName(QStringLiteral("msgSubject"));

    DBGE_Wait->setObjectName(QStringLiteral("DBGE_Wait"));
    m_model->setColumns({GridColumn::text(QStringLiteral("nodeName"), QStringLiteral("类别")),
                         GridColumn::text(QStringLiteral("CustomName"), QStringLiteral("姓名")),
                         GridColumn::text(QStringLiteral("CustomSex"), QStringLiteral("性别")),
                         GridColumn::text(QStringLiteral("CustomCompany"), QStringLiteral("公司名称")),
                         GridColumn::text(QStringLiteral("CustomPosition"), QStringLiteral("职位")),
                         GridColumn::text(QStringLiteral("CustomPart"), QStringLiteral("部门")),
                         GridColumn::text(QStringLiteral("ContactEmail"), QStringLiteral("Email")),
                         GridColumn::text(QStringLiteral("customType"), QStringLiteral("客户类型"))});
    m_model->setKeyField(QStringLiteral("GroupEmailTempID"));
    DBGE_Wait->setRecordModel(m_model);
    DBGE_Wait->setContextMenuPolicy(Qt::ActionsContextMenu);
    N_add->setObjectName(QStringLiteral("N_add"));
    N_delete->setObjectName(QStringLiteral("N_delete"));
    N_clearInvalid->setObjectName(QStringLiteral("N_clearInvalid"));
    auto *separator = new QAction(this);
    separator->setSeparator(true);
    DBGE_Wait->addActions({N_add, N_delete, separator, N_clearInvalid});
    connect(N_add, &QAction::triggered, this, &TFGroupEmail::addCustomers);
    connect(btnAddCustom, &QPushButton::clicked, this, &TFGroupEmail::addCustomers);
    btnAddCustom->setToolTip(QStringLiteral("在客户资料查询窗口中，按住CTRL键然后鼠标左键点击客户，可以多选。"));

    auto *subject = new QGridLayout;
    subject->addWidget(new QLabel(QStringLiteral("主题:"), this), 0, 0, Qt::AlignTop);
    subject->addWidget(msgSubject, 0, 1, 1, 4);
    subject->addWidget(new QLabel(QStringLiteral("主题称呼"), this), 1, 0);
    subject->addWidget(cxCB_SubHead, 1, 1);
    subject->addWidget(lblSubHeader, 1, 2);
    subject->addWidget(chkSubCom, 1, 3);
    subject->addWidget(new QLabel(QStringLiteral("附件:"), this), 2, 0, Qt::AlignTop);
    subject->addWidget(lvAttach, 2, 1, 1, 4);
    subject->setColumnStretch(4, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("正文称呼："), this));
    bottom->addWidget(cxCB_head);
    bottom->addWidget(ST_Header);
    bottom->addWidget(chkBodyCom);
    bottom->addStretch();
    for (QPushButton *button : {btnLoadHtml, btnAttach, btnAddCustom, btnOK})
        bottom->addWidget(button);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGE_Wait, 1);
    layout->addLayout(subject);
    layout->addWidget(m_editor, 2);
    layout->addWidget(new QLabel(QStringLiteral("小提示：主题或者正文选中插入公司名称后，请在需要插入处填写###，以替换公司名称"), this));
    layout->addLayout(bottom);

    connect(cxCB_SubHead, &QComboBox::currentIndexChanged, this, &TFGroupEmail::updateSalutationLabels);
    connect(cxCB_head, &QComboBox::currentIndexChanged, this, &TFGroupEmail::updateSalutationLabels);
    connect(N_delete, &QAction::triggered, this, &TFGroupEmail::deleteRecipient);
    connect(N_clearInvalid, &QAction::triggered, this, &TFGroupEmail::clearInvalid);
    connect(btnAttach, &QPushButton::clicked, lvAttach, &AttachmentList::chooseAndAdd);
    connect(btnLoadHtml, &QPushButton::clicked, this, &TFGroupEmail::btnLoadHtmlClick);
    connect(btnOK, &QPushButton::clicked, this, &TFGroupEmail::btnOKClick);
    updateSalutationLabels();
    openRecipients();
    setResult(2);
}

void TFGroupEmail::updateSalutationLabels()
{
    lblSubHeader->setVisible(cxCB_SubHead->currentIndex() > 0);
    ST_Header->setVisible(cxCB_head->currentIndex() > 0);
}

void TFGroupEmail::setDegignMode()
{
    m_editor->textEdit()->setReadOnly(false);
    m_editor->refreshSelectionState();
}

void TFGroupEmail::setSign(const QString &html)
{
    m_editor->loadHtml(html);
}

void TFGroupEmail::openRecipients()
{
    const auto loaded = m_model->load(Database::connection(), GroupEmailRecipients::listStatement());
    if (!loaded)
        Prompt::warn(this, loaded.error);
}

void TFGroupEmail::deleteRecipient()
{
    const int row = DBGE_Wait->currentRecordRow();
    if (row < 0)
        return;
    const SqlResult removed = GroupEmailRecipients::remove(Database::connection(), m_model->keyOf(row));
    if (!removed)
        Prompt::warn(this, removed.error);
    openRecipients();
}

void TFGroupEmail::clearInvalid()
{
    const SqlResult removed = GroupEmailRecipients::removeInvalid(Database::connection());
    if (!removed)
        Prompt::warn(this, removed.error);
    openRecipients();
}

void TFGroupEmail::btnLoadHtmlClick()
{
    const QString path = FileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("HTML (*.html *.htm)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Prompt::warn(this, file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    // Pages saved on Chinese Windows are GBK unless they say otherwise.
    QString html = QString::fromUtf8(bytes);
    if (!bytes.startsWith("\xEF\xBB\xBF") && html.contains(QChar::ReplacementCharacter)) {
        QStringDecoder gbk("GBK");
        if (gbk.isValid())
            html = gbk(bytes);
    }
    m_editor->loadHtml(html);
}

int TFGroupEmail::usableRecipients() const
{
    int usable = 0;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (GroupEmailRecipients::isUsableAddress(m_model->value(row, QStringLiteral("ContactEmail")).toString()))
            ++usable;
    }
    return usable;
}

void TFGroupEmail::addCustomers()
{
    {
        TFSearchPerson picker(this);
        picker.exec();
    }
    // Whatever the picker queued while it was open, however it was closed.
    openRecipients();
}

void TFGroupEmail::btnOKClick()
{
    GroupMailRules::Form form;
    form.recipients = m_model->rowCount();
    form.usableRecipients = usableRecipients();
    form.subject = msgSubject->text();
    form.subjectSalutation = cxCB_SubHead->currentIndex();
    form.subjectCompany = chkSubCom->isChecked();
    form.bodyHtml = m_editor->bodyInnerHtml();
    form.bodySalutation = cxCB_head->currentIndex();
    form.bodyCompany = chkBodyCom->isChecked();
    const GroupMailRules::Verdict verdict = GroupMailRules::check(form);
    if (!verdict.refusal.isEmpty()) {
        Prompt::warn(this, verdict.refusal);
        return;
    }
    if (!verdict.question.isEmpty() && Prompt::ask(this, verdict.question) != Prompt::Yes)
        return;
    if (!verdict.refusalAfterYes.isEmpty()) {
        Prompt::warn(this, verdict.refusalAfterYes);
        return;
    }
    QList<QVariantHash> rows;
    for (int row = 0; row < m_model->rowCount(); ++row)
        rows.append(m_model->rowValues(row));
    if (const QStringList skipped = GroupEmailRecipients::skippedCustomers(rows); !skipped.isEmpty())
        Prompt::info(this, GroupEmailRecipients::skippedText(skipped));
    if (!GroupSaveEmail()) {
        Prompt::warn(this, QStringLiteral("添加到待发送列表出错！"));
        return;
    }
    Prompt::info(this, QStringLiteral("添加到待发送列表完成。"));
    done(2);
}

bool TFGroupEmail::GroupSaveEmail()
{
    const BuiltMailBody built = MailBodyBuilder().build(m_editor->documentHtml(), m_editor->plainText());
    GroupMail mail;
    mail.subject = msgSubject->text();
    mail.body = built.body;
    mail.attachments = lvAttach->attachments();
    mail.pictures = built.pictures;
    const GroupEmailRecipients::Choice choice{cxCB_SubHead->currentIndex(), cxCB_head->currentIndex(), chkSubCom->isChecked(),
                                              chkBodyCom->isChecked()};
    for (int row = 0; row < m_model->rowCount(); ++row)
        mail.recipients.append(GroupEmailRecipients::recipientOf(m_model->rowValues(row), choice));
    const MailSaved saved = MailQueue(Database::connection()).appendGroup(mail);
    if (!saved) {
        Prompt::warn(this, saved.error, QStringLiteral("保存错误"));
        return false;
    }
    return saved.queued > 0;
}

void TFGroupEmail::done(int)
{
    const SqlResult cleared = GroupEmailRecipients::clear(Database::connection());
    if (!cleared)
        qWarning("S_GroupEmailTemp: %s", qPrintable(cleared.error));
    QDialog::done(2);
}

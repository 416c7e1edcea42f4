#include "messaging/ui/TFEmailSetup.h"

#include "core/Database.h"
#include "core/ui/FormKit.h"
#include "core/ui/PasswordEcho.h"
#include "core/ui/Prompt.h"
#include "messaging/SmtpTrust.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int signLimit = 255;

QLineEdit *digitsOnly(QLineEdit *edit, int length)
{
    edit->setMaxLength(length);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), edit));
    return edit;
}

} // namespace

TFEmailSetup::TFEmailSetup(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFEmailSetup"));
    setWindowTitle(QStringLiteral("邮件设置"));
    resize(460, 400);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));

    auto *general = new QWidget(m_pages);
    auto *generalForm = new QFormLayout(general);
    ShowName = FormKit::row(generalForm, QStringLiteral("发信人姓名"), FormKit::edit(general, "ShowName"));
    EmailAddress = FormKit::row(generalForm, QStringLiteral("电子邮件地址"), FormKit::edit(general, "EmailAddress"));
    UserName = FormKit::row(generalForm, QStringLiteral("邮箱账户"), FormKit::edit(general, "UserName"));
    UserPassword = FormKit::row(generalForm, QStringLiteral("邮箱密码"), FormKit::edit(general, "UserPassword"));
    PasswordEcho::useStars(UserPassword);
    userDefField3 = FormKit::row(generalForm, QStringLiteral("回复地址"), FormKit::edit(general, "userDefField3"));
    userDefField3->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9.@_-]*")), userDefField3));
    for (QLineEdit *edit : {ShowName, EmailAddress, UserName, UserPassword, userDefField3})
        edit->setMaxLength(100);
    m_pages->addTab(general, QStringLiteral("常规"));

    auto *server = new QWidget(m_pages);
    auto *serverForm = new QFormLayout(server);
    SMTPHost = FormKit::row(serverForm, QStringLiteral("发送邮件服务器(SMTP)"), FormKit::edit(server, "SMTPHost"));
    SMTPHost->setMaxLength(100);
    IsAuthor = FormKit::checkBox(server, "IsAuthor", QStringLiteral("SMTP服务器需要身份验证"));
    serverForm->addRow(IsAuthor);
    PortNum = FormKit::row(serverForm, QStringLiteral("SMTP服务器端口"), FormKit::edit(server, "PortNum"));
    PortNum->setValidator(new QIntValidator(0, 65535, PortNum));
    IsSSL = FormKit::checkBox(server, "IsSSL", QStringLiteral("此服务器要求安全连接(SSL)"));
    serverForm->addRow(IsSSL);
    userDefField1 = digitsOnly(FormKit::edit(server, "userDefField1"), 1);
    userDefField2 = digitsOnly(FormKit::edit(server, "userDefField2"), 2);
    const auto inLine = [server](const QString &before, QLineEdit *edit, const QString &after) {
        auto *line = new QHBoxLayout;
        line->addWidget(new QLabel(before, server));
        edit->setMaximumWidth(40);
        line->addWidget(edit);
        line->addWidget(new QLabel(after, server));
        line->addStretch();
        return line;
    };
    serverForm->addRow(inLine(QStringLiteral("群发时每封邮件间隔"), userDefField1, QStringLiteral("秒")));
    serverForm->addRow(inLine(QStringLiteral("一次连续发送最多"), userDefField2, QStringLiteral("封后换下一个邮箱")));
    m_pages->addTab(server, QStringLiteral("服务器"));

    auto *sign = new QWidget(m_pages);
    auto *signLayout = new QVBoxLayout(sign);
    signLayout->addWidget(new QLabel(QStringLiteral("签名信息(不超过255字符)："), sign));
    SignText = new QPlainTextEdit(sign);
    SignText->setObjectName(QStringLiteral("SignText"));
    signLayout->addWidget(SignText);
    isSign = FormKit::checkBox(sign, "isSign", QStringLiteral("是否显示签名"));
    signLayout->addWidget(isSign);
    m_pages->addTab(sign, QStringLiteral("签名"));
    connect(SignText, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = SignText->toPlainText();
        if (text.size() > signLimit) {
            SignText->setPlainText(text.left(signLimit));
            SignText->moveCursor(QTextCursor::End);
        }
    });

    userDefField5 = FormKit::checkBox(this, "userDefField5", QStringLiteral("默认邮箱"));
    BB_save = FormKit::button(this, "BB_save", QStringLiteral("保存(&S)"));
    BB_test = FormKit::button(this, "BB_test", QStringLiteral("测试(&T)"));
    BB_close = FormKit::button(this, "BB_close", QStringLiteral("关闭(&X)"));
    for (QPushButton *button : {BB_save, BB_test, BB_close})
        button->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    auto *bottom = FormKit::buttonRow({BB_save, BB_test, BB_close});
    bottom->insertWidget(0, userDefField5);
    layout->addLayout(bottom);

    connect(EmailAddress, &QLineEdit::textEdited, this, [this] { m_addressEdited = true; });
    connect(userDefField3, &QLineEdit::textEdited, this, [this] { m_addressEdited = true; });
    connect(EmailAddress, &QLineEdit::editingFinished, this, &TFEmailSetup::addressLeft);
    PortNum->installEventFilter(this);
    connect(BB_save, &QPushButton::clicked, this, &TFEmailSetup::BB_saveClick);
    connect(BB_test, &QPushButton::clicked, this, &TFEmailSetup::testConnection);
    connect(BB_close, &QPushButton::clicked, this, &QDialog::close);

    newAccount();
}

TFEmailSetup::~TFEmailSetup()
{
    FormKit::detachChildren(this);
    // The test ends within its socket time-outs; the thread must not outlive its owner's event loop.
    if (m_testThread) {
        m_testThread->disconnect(this);
        m_testThread->wait();
    }
}

void TFEmailSetup::newAccount()
{
    m_account = MailAccounts::newAccount();
    writeForm();
}

bool TFEmailSetup::editAccount(int emailSetupId)
{
    const auto loaded = MailAccounts::load(Database::connection(), emailSetupId);
    if (!loaded) {
        if (loaded.isFailed())
            Prompt::error(this, loaded.error());
        return false;
    }
    m_account = loaded.value();
    // A change of the account makes the last test meaningless.
    m_account.testResult.clear();
    writeForm();
    return true;
}

void TFEmailSetup::writeForm()
{
    ShowName->setText(m_account.showName);
    EmailAddress->setText(m_account.address);
    UserName->setText(m_account.userName);
    UserPassword->setText(m_account.password);
    userDefField3->setText(m_account.replyTo);
    SMTPHost->setText(m_account.host);
    IsAuthor->setChecked(m_account.needsAuth);
    PortNum->setText(m_account.port);
    IsSSL->setChecked(m_account.ssl);
    userDefField1->setText(m_account.delay);
    userDefField2->setText(m_account.limit);
    SignText->setPlainText(m_account.signText);
    isSign->setChecked(m_account.withSign);
    userDefField5->setChecked(m_account.isDefault);
    m_addressEdited = false;
}

void TFEmailSetup::readForm()
{
    m_account.showName = ShowName->text();
    m_account.address = EmailAddress->text();
    m_account.userName = UserName->text();
    m_account.password = UserPassword->text();
    m_account.replyTo = userDefField3->text();
    m_account.host = SMTPHost->text();
    m_account.needsAuth = IsAuthor->isChecked();
    m_account.port = PortNum->text();
    m_account.ssl = IsSSL->isChecked();
    m_account.delay = userDefField1->text();
    m_account.limit = userDefField2->text();
    m_account.signText = SignText->toPlainText();
    m_account.withSign = isSign->isChecked();
    m_account.isDefault = userDefField5->isChecked();
}

void TFEmailSetup::addressLeft()
{
    if (!m_addressEdited || !isVisible())
        return;
    readForm();
    MailAccounts::fillFromAddress(m_account);
    ShowName->setText(m_account.showName);
    UserName->setText(m_account.userName);
    SMTPHost->setText(m_account.host);
    m_addressEdited = false;
}

bool TFEmailSetup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == PortNum && event->type() == QEvent::FocusOut && !m_askingPort) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // The focus leaving for a message box or another program is no leaving of the field.
        if (PortNum->text().isEmpty() && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            m_askingPort = true;
            Prompt::info(this, QStringLiteral("请填写端口号，默认为25"));
            QTimer::singleShot(0, this, [this] {
                PortNum->setFocus();
                m_askingPort = false;
            });
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFEmailSetup::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focusWidget() != SignText) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

QWidget *TFEmailSetup::fieldOf(AccountCheck::Field field) const
{
    switch (field) {
    case AccountCheck::Field::Address: return EmailAddress;
    case AccountCheck::Field::ReplyTo: return userDefField3;
    case AccountCheck::Field::UserName: return UserName;
    case AccountCheck::Field::Password: return UserPassword;
    }
    return nullptr;
}

bool TFEmailSetup::passesChecks()
{
    readForm();
    for (const AccountCheck &check : MailAccounts::checks(m_account)) {
        QWidget *field = fieldOf(check.field);
        if (check.kind == AccountCheck::Kind::Warning) {
            Prompt::warn(this, check.text);
        } else if (Prompt::ask(this, check.text) != Prompt::Yes) {
            continue;
        }
        m_pages->setCurrentWidget(field->parentWidget());
        field->setFocus();
        return false;
    }
    return true;
}

void TFEmailSetup::BB_saveClick()
{
    if (!passesChecks())
        return;
    const SqlResult saved = MailAccounts::save(Database::connection(), m_account);
    if (!saved) {
        Prompt::error(this, QStringLiteral("无法保存。\n\r\n\r保存出错。"));
        return;
    }
    Prompt::info(this, QStringLiteral("保存完成！"));
    m_saved = true;
    accept();
}

void TFEmailSetup::testConnection()
{
    if (isTesting() || !passesChecks())
        return;
    startTest();
}

void TFEmailSetup::startTest()
{
    BB_test->setEnabled(false);
    const QString host = m_account.host;
    const QString port = m_account.port;
    const bool ssl = m_account.ssl;
    const QString user = m_account.userName;
    const QString password = m_account.password;
    const bool authenticate = m_account.needsAuth;
    auto outcome = std::make_shared<AccountTestOutcome>();
    m_testThread = QThread::create([=] { *outcome = AccountTest::run(host, port, ssl, user, password, authenticate); });
    connect(m_testThread, &QThread::finished, m_testThread, &QObject::deleteLater);
    connect(m_testThread, &QThread::finished, this, [this, outcome, host, port] {
        m_testThread = nullptr;
        testFinished(*outcome, host, port);
    });
    m_testThread->start();
}

void TFEmailSetup::testFinished(const AccountTestOutcome &outcome, const QString &host, const QString &port)
{
    if (outcome.certificateRefused) {
        if (Prompt::ask(this, AccountTest::trustQuestion(outcome), Prompt::defaultCaption(), Prompt::YesNo, Prompt::No)
            == Prompt::Yes) {
            SmtpTrust::pin(host, port, outcome.certificate);
            startTest();
            return;
        }
        Prompt::warn(this, AccountTest::notTrustedText());
    } else {
        for (const QString &box : outcome.boxes)
            Prompt::warn(this, box);
    }
    m_account.testResult = outcome.passed ? QStringLiteral("成功") : QStringLiteral("失败");
    if (outcome.passed)
        Prompt::info(this, QStringLiteral("身份验证通过。"));
    BB_test->setEnabled(true);
}

void TFEmailSetup::done(int)
{
    QDialog::done(m_saved ? 1 : 2);
}

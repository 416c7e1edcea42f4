/*
 * Asks for a new card password twice, has the registered card checked on the reader and hands the
 * encoded password to the opener. The opener must call setCardSerial before exec(), because an
 * empty serial is refused. The reader is held through m_hold, which done() releases however the
 * dialog is closed.
 */
#include "TFCardPass.h"

#include "core/ui/FormKit.h"
#include "core/ui/PasswordEcho.h"
#include "core/ui/Prompt.h"
#include "devices/CardBlocks.h"
#include "devices/CardReader.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFCardPass::TFCardPass(QWidget *parent, CardReader *reader)
    : QDialog(parent)
    , m_hold(reader)
{
    setObjectName(QStringLiteral("TFCardPass"));
    setWindowTitle(QStringLiteral("会员卡密码设置"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    EnewPass = FormKit::row(form, QStringLiteral("新密码"), FormKit::edit(this, "EnewPass"));
    ERepass = FormKit::row(form, QStringLiteral("确认密码"), FormKit::edit(this, "ERepass"));
    for (QLineEdit *edit : {EnewPass, ERepass}) {
        edit->setMaxLength(30);
        PasswordEcho::useStars(edit);
    }
    layout->addLayout(form);
    auto *note = new QLabel(QStringLiteral("注意：此密码仅对会员卡类型为“销售时手动扣卡金额和次数”有效，\n"
                                           "不设置密码则销售扣款时不需要输入密码。"),
                            this);
    note->setObjectName(QStringLiteral("lblNote"));
    layout->addWidget(note);
    BB_OK = FormKit::button(this, "BB_OK", QStringLiteral("确定(&O)"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&C)"));
    layout->addLayout(FormKit::buttonRow({BB_OK, BB_exit}));
    connect(BB_OK, &QPushButton::clicked, this, &TFCardPass::BB_OKClick);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::reject);
}

void TFCardPass::BB_OKClick()
{
    // Both entries are compared without outer spaces, so "ab " and "ab" match. Two empty fields
    // match as well, and that is how a password is removed.
    const QString typed = EnewPass->text().trimmed();
    if (typed != ERepass->text().trimmed()) {
        Prompt::warn(this, QStringLiteral("两次输入的密码不同！"), QStringLiteral("提示"));
        EnewPass->setFocus();
        return;
    }
    if (m_registered.isEmpty()) {
        Prompt::warn(this, QStringLiteral("该用户没有登记卡。"));
        return;
    }
    // A failed check keeps the dialog open with the typed text, so the user can try again with the
    // right card.
    if (!m_hold.checkRegisteredCard(this, m_registered))
        return;
    // Set only after the entries and the card have passed, so password() stays empty if the dialog
    // is cancelled.
    m_password = CardBlocks::passwordText(typed);
    Prompt::info(this, QStringLiteral("会员卡密码设置完成！"), QStringLiteral("提示"));
    done(1);
}

void TFCardPass::done(int result)
{
    // OK, the close button and closing the window all end in done(), since QDialog::reject() calls
    // it too. Releasing here therefore covers each of them.
    m_hold.release();
    QDialog::done(result);
}

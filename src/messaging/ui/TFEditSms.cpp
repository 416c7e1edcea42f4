#include "TFEditSms.h"

#include "core/Database.h"
#include "core/NoticeHook.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"
#include "devices/OutboxRepository.h"
#include "messaging/SmsText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFEditSms::TFEditSms(QWidget *owner)
    : QDialog(owner)
    , lblName(new QLabel(this))
    , lblMobile(new QLabel(this))
    , ST_showNum(new QLabel(QStringLiteral("(英文：0/160)"), this))
    , M_sms(new QPlainTextEdit(this))
    , BB_save(FormKit::button(this, "BB_save", QStringLiteral("保存修改(&S)")))
    , BB_close(FormKit::button(this, "BB_close", QStringLiteral("关闭(&X)")))
{
    setObjectName(QStringLiteral("TFEditSms"));
    setWindowTitle(QStringLiteral("编辑短信"));
    lblName->setObjectName(QStringLiteral("lblName"));
    lblMobile->setObjectName(QStringLiteral("lblMobile"));
    ST_showNum->setObjectName(QStringLiteral("ST_showNum"));
    M_sms->setObjectName(QStringLiteral("M_sms"));

    auto *who = new QGridLayout;
    who->addWidget(new QLabel(QStringLiteral("姓名："), this), 0, 0);
    who->addWidget(lblName, 0, 1);
    who->addWidget(new QLabel(QStringLiteral("手机："), this), 0, 2);
    who->addWidget(lblMobile, 0, 3);
    who->setColumnStretch(3, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(ST_showNum);
    bottom->addStretch();
    bottom->addWidget(BB_save);
    bottom->addWidget(BB_close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(who);
    layout->addWidget(M_sms, 1);
    layout->addLayout(bottom);
    resize(460, 300);

    connect(M_sms, &QPlainTextEdit::textChanged, this, &TFEditSms::showCount);
    connect(BB_save, &QPushButton::clicked, this, &TFEditSms::BB_saveClick);
    connect(BB_close, &QPushButton::clicked, this, &TFEditSms::reject);
    setResult(ResultCancel);
}

void TFEditSms::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // exec() starts from 0; the window answers "not changed" until a save succeeds.
    setResult(ResultCancel);
    refreshNoticeWin();
}

void TFEditSms::setSMS(const QString &readySmsId, const QString &customName, const QString &mobileNo,
                       const QString &smsInfo)
{
    m_id = readySmsId.toLongLong();
    lblName->setText(customName);
    lblMobile->setText(mobileNo);
    M_sms->setPlainText(smsInfo);
}

void TFEditSms::showCount()
{
    ST_showNum->setText(SmsText::counterText(SmsText::measure(M_sms->toPlainText())));
}

void TFEditSms::BB_saveClick()
{
    if (!OutboxRepository(Database::connection()).updateWaitingText(m_id, M_sms->toPlainText())) {
        Prompt::error(this, QStringLiteral("更新出错。"));
        return;
    }
    Prompt::info(this, QStringLiteral("修改完成！"));
    done(ResultOk);
}

void TFEditSms::reject()
{
    done(ResultCancel);
}

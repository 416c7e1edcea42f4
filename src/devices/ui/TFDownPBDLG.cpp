/*
 * Asks which memory to read and keeps the answer for the caller, who runs the dialog and then
 * reads source(). Besides the two choices, a key combination sets how the hub decodes names.
 */
#include "TFDownPBDLG.h"

#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"
#include "devices/DeviceHub.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFDownPBDLG::TFDownPBDLG(DeviceHub *hub, QWidget *parent)
    : QDialog(parent), m_hub(hub)
{
    setObjectName(QStringLiteral("TFDownPBDLG"));
    setWindowTitle(QStringLiteral("下载手机号码薄"));
    rbSIM = new QRadioButton(QStringLiteral("SIM卡"), this);
    rbSIM->setObjectName(QStringLiteral("rbSIM"));
    // One choice is ticked from the start, so OKBtnClick() can take "not SIM" to mean the phone.
    rbSIM->setChecked(true);
    rbPhone = new QRadioButton(QStringLiteral("手机"), this);
    rbPhone->setObjectName(QStringLiteral("rbPhone"));
    OKBtn = FormKit::button(this, "OKBtn", QStringLiteral("确定"));
    OKBtn->setDefault(true);
    CancelBtn = FormKit::button(this, "CancelBtn", QStringLiteral("取消"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(rbSIM);
    layout->addWidget(rbPhone);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);

    connect(OKBtn, &QPushButton::clicked, this, &TFDownPBDLG::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TFDownPBDLG::OKBtnClick()
{
    // Set only on OK. Cancel, Esc and the close button leave the initial -1, which is how the
    // caller sees a cancelled dialog.
    m_source = rbSIM->isChecked() ? 1 : 2;
    accept();
}

// The modifiers must equal Ctrl exactly, so a keypad 1, which carries its own modifier, does not
// match either. Answering no is also stored and turns the fallback off again.
void TFDownPBDLG::keyPressEvent(QKeyEvent *event)
{
    // Ctrl alone with 1; Ctrl+Shift+1 is some other wish.
    if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_1) {
        const bool utf8First = Prompt::ask(this, QStringLiteral("您下载的手机号码簿有乱码？")) == Prompt::Yes;
        if (m_hub)
            m_hub->setPbCharsetFallback(utf8First);
        Prompt::info(this, QStringLiteral("设置完成，请重新下载电话号码簿！"));
        // The key is used up here; other keys go to QDialog, which handles Enter and Esc.
        return;
    }
    QDialog::keyPressEvent(event);
}

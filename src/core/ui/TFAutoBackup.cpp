/*
 * Shows the stored backup settings as three radio buttons with a day and an hour list, and writes
 * them back on OK. The constructor fills the lists first, then selects the stored values, and
 * connects the buttons last. The list positions are themselves the stored values, so the order of
 * the entries is part of the settings format.
 */
#include "TFAutoBackup.h"

#include "FormKit.h"
#include "Prompt.h"
#include "core/ScheduledBackup.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFAutoBackup::TFAutoBackup(QWidget *parent)
    : QDialog(parent)
    , m_rbAuto(new QRadioButton(QStringLiteral("定时备份到邮箱"), this))
    , m_rbAutoHD(new QRadioButton(QStringLiteral("定时备份到硬盘(建议同步到云盘)"), this))
    , m_rbNotAuto(new QRadioButton(QStringLiteral("关闭定时备份"), this))
    , m_cbbDay(FormKit::comboBox(this, "cbbDay"))
    , m_cbbTime(FormKit::comboBox(this, "cbbTime"))
    , m_ok(FormKit::button(this, "btnOK", QStringLiteral("确定(&O)")))
    , m_close(FormKit::button(this, "btnClose", QStringLiteral("关闭(&C)")))
{
    setObjectName(QStringLiteral("TFAutoBackup"));
    setWindowTitle(QStringLiteral("定时备份设置"));
    // The dialog deletes itself when closed, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);

    m_rbAuto->setObjectName(QStringLiteral("rbAuto"));
    m_rbAutoHD->setObjectName(QStringLiteral("rbAutoHD"));
    m_rbNotAuto->setObjectName(QStringLiteral("rbNotAuto"));

    // Position 0 is daily and 1 to 7 are Monday to Sunday. Inserting or reordering entries would
    // change the meaning of settings already saved.
    m_cbbDay->addItems({QStringLiteral("每天"), QStringLiteral("每星期一"), QStringLiteral("每星期二"),
                        QStringLiteral("每星期三"), QStringLiteral("每星期四"), QStringLiteral("每星期五"),
                        QStringLiteral("每星期六"), QStringLiteral("每星期日")});
    for (int hour = 0; hour < 24; ++hour)
        m_cbbTime->addItem(QStringLiteral("%1:00").arg(hour));

    auto *boxes = new QFormLayout;
    boxes->addRow(m_cbbDay, m_cbbTime);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_rbAuto);
    layout->addWidget(m_rbAutoHD);
    layout->addWidget(m_rbNotAuto);
    layout->addLayout(boxes);
    layout->addLayout(FormKit::buttonRow({m_ok, m_close}));

    const AutoBackupSettings settings = AutoBackupSettings::read();
    // An index outside the lists shows no selection.
    m_cbbDay->setCurrentIndex(settings.autoDay >= 0 && settings.autoDay < m_cbbDay->count() ? settings.autoDay : -1);
    // The position equals the hour: a stored 23 selects 23:00, while 24 is past the 24 entries and
    // gives -1.
    m_cbbTime->setCurrentIndex(settings.autoTime >= 0 && settings.autoTime < m_cbbTime->count() ? settings.autoTime : -1);
    // The hard disk flag counts only when scheduled backup is on, so the off state is tested
    // first.
    if (!settings.isNeedAuto)
        m_rbNotAuto->setChecked(true);
    else if (settings.isNeedAutoHD)
        m_rbAutoHD->setChecked(true);
    else
        m_rbAuto->setChecked(true);
    updateBoxes();

    // Choosing another button sends toggled twice, once for the button going off and once for the
    // one coming on. updateBoxes reads the present state, so the second call settles it.
    for (QRadioButton *button : {m_rbAuto, m_rbAutoHD, m_rbNotAuto})
        connect(button, &QRadioButton::toggled, this, &TFAutoBackup::updateBoxes);
    connect(m_ok, &QPushButton::clicked, this, &TFAutoBackup::btnOKClick);
    connect(m_close, &QPushButton::clicked, this, &TFAutoBackup::close);
}

void TFAutoBackup::updateBoxes()
{
    const bool on = !m_rbNotAuto->isChecked();
    m_cbbDay->setEnabled(on);
    m_cbbTime->setEnabled(on);
}

void TFAutoBackup::btnOKClick()
{
    const bool saved = m_rbNotAuto->isChecked()
        ? AutoBackupSettings::writeOff()
        : AutoBackupSettings::writeOn(m_rbAutoHD->isChecked(), m_cbbDay->currentIndex(), m_cbbTime->currentIndex());
    // After a failed save the dialog stays open with the choices intact, and no signal is sent.
    if (!saved) {
        Prompt::error(this, QStringLiteral("无法保存设置：") + AutoBackupSettings::filePath());
        return;
    }
    // Sent before the message box, so listeners learn of the new settings without waiting for the
    // user to dismiss it.
    emit settingsSaved();
    Prompt::info(this, QStringLiteral("设置完成！"));
    accept();
}

/*
 * Lets the user choose between a backup into a folder and one by mail, and reports the choice
 * through backupTargetChosen; the backup itself is left to the receiver. Mailbox and folder are
 * read through BackupFiles on opening. A new folder is stored as soon as it is picked, an edited
 * mailbox when the dialog is confirmed or dismissed.
 */
#include "TFSelectBack.h"

#include "FileDialog.h"
#include "FormKit.h"
#include "Prompt.h"
#include "TFAutoBackup.h"
#include "core/AppIdentity.h"
#include "core/BackupFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFSelectBack::TFSelectBack(QWidget *parent)
    : QDialog(parent)
    , m_rbDisk(new QRadioButton(QStringLiteral("备份到硬盘"), this))
    , m_rbEmail(new QRadioButton(QStringLiteral("压缩备份到邮箱"), this))
    , m_mailbox(FormKit::edit(this, "DBEdit3"))
    , m_folder(FormKit::edit(this, "Edit1"))
    , m_setup(FormKit::button(this, "btnSetup", QStringLiteral("设置")))
    , m_advanced(FormKit::button(this, "btnAdvanced", QStringLiteral("高级...")))
    , m_ok(FormKit::button(this, "btnOK", QStringLiteral("确定(&O)")))
    , m_close(FormKit::button(this, "btnClose", QStringLiteral("关闭(&X)")))
{
    setObjectName(QStringLiteral("TFSelectBack"));
    setWindowTitle(QStringLiteral("请选择数据库备份方式"));
    setAttribute(Qt::WA_DeleteOnClose);

    m_rbDisk->setObjectName(QStringLiteral("rbDisk"));
    m_rbEmail->setObjectName(QStringLiteral("rbEmail"));
    // Read-only, so the folder changes only through btnSetupClick, which also stores it.
    m_folder->setReadOnly(true);
    for (QPushButton *button : {m_setup, m_advanced, m_ok, m_close})
        button->setAutoDefault(false);

    auto *grid = new QGridLayout;
    grid->addWidget(m_rbDisk, 0, 0);
    grid->addWidget(m_rbEmail, 1, 0);
    grid->addWidget(m_mailbox, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("默认备份路径"), this), 2, 0);
    grid->addWidget(m_folder, 2, 1);
    grid->addWidget(m_setup, 2, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_advanced);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    resize(460, 160);

    const auto mailbox = BackupFiles::readBackupMailbox();
    if (mailbox.isFailed())
        Prompt::error(this, mailbox.error());
    m_loadedMailbox = mailbox.value();
    m_mailbox->setText(m_loadedMailbox);
    m_folder->setText(BackupFiles::backupFolder());
    m_rbDisk->setChecked(true);
    // Called by hand because setChecked(true) ran before toggled is connected; otherwise the
    // mailbox would start enabled with the disk chosen.
    updateMailbox();

    // One signal is enough: the two radio buttons share a parent and exclude each other, so every
    // switch also flips m_rbDisk.
    connect(m_rbDisk, &QRadioButton::toggled, this, &TFSelectBack::updateMailbox);
    connect(m_setup, &QPushButton::clicked, this, &TFSelectBack::btnSetupClick);
    connect(m_advanced, &QPushButton::clicked, this, &TFSelectBack::btnAdvancedClick);
    connect(m_ok, &QPushButton::clicked, this, &TFSelectBack::btnOKClick);
    connect(m_close, &QPushButton::clicked, this, &TFSelectBack::close);
}

void TFSelectBack::updateMailbox()
{
    m_mailbox->setEnabled(m_rbEmail->isChecked());
}

void TFSelectBack::btnSetupClick()
{
    const QString folder = FileDialog::getExistingDirectory(this, QStringLiteral("选择路径："), m_folder->text());
    if (folder.isEmpty())
        return;
    // Shown before it is stored, so the picked folder still serves for OK in this dialog when the
    // write fails.
    m_folder->setText(folder);
    if (!BackupFiles::writeBackDirFile(folder))
        Prompt::error(this, QStringLiteral("无法保存备份路径。"));
}

void TFSelectBack::btnAdvancedClick()
{
    auto *settings = new TFAutoBackup(this);
    // Passes the signal on to this dialog's owner; it must be connected before exec(), which
    // blocks until the settings are closed.
    connect(settings, &TFAutoBackup::settingsSaved, this, &TFSelectBack::scheduleChanged);
    settings->exec();
}

void TFSelectBack::saveMailbox()
{
    // m_loadedMailbox follows only a successful write. If OK stored the address but stopped at the
    // folder warning, closing does not write it again; after a failed write the texts still differ
    // and the next call retries.
    if (m_mailbox->text() != m_loadedMailbox && BackupFiles::writeBackupMailbox(m_mailbox->text()))
        m_loadedMailbox = m_mailbox->text();
}

void TFSelectBack::btnOKClick()
{
    saveMailbox();
    if (m_rbEmail->isChecked()) {
        // Emitted before accept(), so a directly connected receiver has the choice before exec()
        // returns. Mail needs no folder and passes an empty one.
        emit backupTargetChosen(Mail, {});
        accept();
        return;
    }
    const QString folder = m_folder->text().trimmed();
    // The default folder lives in the user's home and is made on first use.
    if (folder == getDefaultBackDir())
        QDir().mkpath(folder);
    // This test also covers mkpath, whose result is not looked at: a default folder that could not
    // be made ends in the warning. Any other missing folder is not created.
    if (QFileInfo(folder).isDir()) {
        emit backupTargetChosen(Disk, folder);
        accept();
        return;
    }
    Prompt::warn(this, QStringLiteral("默认的备份路径不存在：") + folder + QStringLiteral("\r\n") + QStringLiteral("请重新设置。"));
}

// Close, Escape and the title bar come through here, so an edited mailbox survives them; accept()
// does not, which is why btnOKClick saves on its own.
void TFSelectBack::reject()
{
    saveMailbox();
    QDialog::reject();
}

/*
 * Lists column titles with tick boxes and hands the ticked ones to CustomerGridSettings as the
 * hidden columns. setTitles fills the list and clears m_changed, a later tick sets it, and
 * btnOkClick consults it before writing.
 */
#include "customers/ui/TFShowHideCol.h"

#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"
#include "customers/CustomerGridSettings.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TFShowHideCol::TFShowHideCol(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFShowHideCol"));
    setWindowTitle(QStringLiteral("显示/隐藏列"));
    resize(300, 460);
    CLB_Title = new QListWidget(this);
    CLB_Title->setObjectName(QStringLiteral("CLB_Title"));
    btnOk = FormKit::button(this, "btnOk", QStringLiteral("确定(&O)"));
    btnCancel = FormKit::button(this, "btnCancel", QStringLiteral("取消(&C)"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("请选择要隐藏的列："), this));
    layout->addWidget(CLB_Title, 1);
    layout->addLayout(FormKit::buttonRow({btnOk, btnCancel}));
    connect(CLB_Title, &QListWidget::itemChanged, this, [this] { m_changed = true; });
    connect(btnOk, &QPushButton::clicked, this, &TFShowHideCol::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFShowHideCol::setTitles(const QStringList &titles, const QStringList &hidden)
{
    // Adding rows and setting their boxes would otherwise fire itemChanged for the dialog's own
    // work.
    const QSignalBlocker quiet(CLB_Title);
    CLB_Title->clear();
    for (const QString &title : titles) {
        auto *item = new QListWidgetItem(title, CLB_Title);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(hidden.contains(title) ? Qt::Checked : Qt::Unchecked);
    }
    m_changed = false;
}

void TFShowHideCol::btnOkClick()
{
    // Unchanged ticks close as a cancel, so the opener sees Rejected and nothing is written.
    // Ticking a box and unticking it again still counts as changed.
    if (!m_changed) {
        reject();
        return;
    }
    // The whole set is collected, not the difference: with B hidden among A, B, C, ticking C gives
    // B, C.
    QStringList ticked;
    for (int row = 0; row < CLB_Title->count(); ++row) {
        if (CLB_Title->item(row)->checkState() == Qt::Checked)
            ticked << CLB_Title->item(row)->text();
    }
    QString error;
    if (!CustomerGridSettings::writeHiddenTitles(ticked, &error)) {
        Prompt::error(this, error);
        // The dialog stays open with its ticks and m_changed still set, so OK can be tried again.
        return;
    }
    accept();
}

/*
 * Takes a database path from typing, the file dialog or the history list; all three end in
 * edtFileName, and btnOKClick is the one place that checks it. A path that passes goes into the
 * history and out through databaseChosen, and the switch itself is left to the receiver. The rows
 * of lstHis and the entries of m_history run in parallel and must keep the same order. The
 * auto-open tick is stored at once, whether OK or Cancel follows.
 */
#include "TFSelectDB.h"

#include "FileDialog.h"
#include "FormKit.h"
#include "Prompt.h"
#include "common/AppPaths.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

TFSelectDB::TFSelectDB(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFSelectDB"));
    setWindowTitle(caption());
    setAttribute(Qt::WA_DeleteOnClose);

    edtFileName = FormKit::edit(this, "edtFileName");
    btnBrowse = FormKit::button(this, "btnBrowse", QStringLiteral("浏览(&B)"));
    lstHis = new QListWidget(this);
    lstHis->setObjectName(QStringLiteral("lstHis"));
    lstHis->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N_delete = PopupMenu1->addAction(QStringLiteral("删除(&D)"));
    N_delete->setObjectName(QStringLiteral("N_delete"));
    btnOK = FormKit::button(this, "btnOK", QStringLiteral("确定(&O)"));
    // Enter in the path box then works as OK.
    btnOK->setDefault(true);
    btnCancel = FormKit::button(this, "btnCancel", QStringLiteral("取消(&C)"));
    chkAutoOpen = FormKit::checkBox(this, "chkAutoOpen", QStringLiteral("软件启动时自动打开该窗口"));

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(edtFileName, 1);
    fileRow->addWidget(btnBrowse);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(chkAutoOpen);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addWidget(lstHis, 1);
    layout->addWidget(new QLabel(QStringLiteral("小提示：共享目标文件夹，可方便的实现局域网数据库共享。"), this));
    layout->addWidget(new QLabel(QStringLiteral("系统的数据库文件为目标文件夹下的RovirUVU.mdb。"), this));
    layout->addLayout(buttons);
    resize(520, 360);

    m_history.load();
    lstHis->addItems(m_history.lines());
    chkAutoOpen->setChecked(DatabaseSwitch::autoOpenAtStart());

    connect(btnBrowse, &QPushButton::clicked, this, &TFSelectDB::btnBrowseClick);
    connect(btnOK, &QPushButton::clicked, this, &TFSelectDB::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(chkAutoOpen, &QCheckBox::clicked, this, &TFSelectDB::chkAutoOpenClick);
    connect(N_delete, &QAction::triggered, this, &TFSelectDB::N_deleteClick);
    connect(lstHis, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        edtFileName->setText(item->text());
    });
    connect(lstHis, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        edtFileName->setText(item->text());
        // Pressing the button instead of accepting sends an old entry through the same checks, as
        // its file may be gone by now. If it is refused, the dialog stays open with the path in
        // the box.
        btnOK->click();
    });
    connect(lstHis, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        N_delete->setEnabled(lstHis->count() > 0);
        // A scroll area reports this position relative to its viewport, so it is mapped from there
        // and not from lstHis.
        PopupMenu1->popup(lstHis->viewport()->mapToGlobal(pos));
    });
}

void TFSelectDB::btnBrowseClick()
{
    const QString chosen = FileDialog::getOpenFileName(
        this, QStringLiteral("请选择数据库文件"), AppPaths::file(QStringLiteral("RovirUVU.mdb")),
        QStringLiteral("数据库文件(*.MDB *.mdb);;所有文件(*.*)"));
    // A cancelled file dialog returns an empty string, and the path already typed is kept.
    if (!chosen.isEmpty())
        edtFileName->setText(chosen);
}

void TFSelectDB::N_deleteClick()
{
    const int row = lstHis->currentRow();
    if (row < 0)
        return;
    // takeItem hands the item over to the caller, hence the delete. The same row must leave both
    // lists: with A, B, C and row 1, both keep A, C; if one were skipped, the next deletion would
    // hit the wrong entry.
    delete lstHis->takeItem(row);
    m_history.removeAt(row);
}

void TFSelectDB::chkAutoOpenClick(bool checked)
{
    // The call stands first so that the setting is written for both states. The message appears
    // only when clearing the tick fails, since !checked is false for a set tick.
    if (!DatabaseSwitch::setAutoOpenAtStart(checked) && !checked)
        Prompt::info(this, QStringLiteral("delete error"));
}

void TFSelectDB::btnOKClick()
{
    // From here on the resolved path is used, not the raw text, so the check, the history and the
    // receiver all see the same file.
    const QString path = DatabaseSwitch::databaseFileOf(edtFileName->text());
    const DatabaseSwitch::Choice choice = DatabaseSwitch::checkChoice(path);
    if (choice != DatabaseSwitch::Choice::Ok) {
        Prompt::warn(this, DatabaseSwitch::choiceText(choice, path), QStringLiteral("提示"));
        return;
    }
    // The history is saved before the signal, so the entry is kept whatever the receiver does with
    // the path.
    m_history.add(path);
    m_history.saveIfChanged();
    emit databaseChosen(path);
    accept();
}

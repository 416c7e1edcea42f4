/*
 * Edits the name of one notebook folder. EditState loads an existing folder and btnAddClick starts
 * an empty one; btnSaveClick writes the typed name into m_folder and stores it, leaving the window
 * open with m_result set for done.
 */
#include "TFEditNotesType.h"

#include "core/Database.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFEditNotesType::TFEditNotesType(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFEditNotesType"));
    setWindowTitle(QStringLiteral("编辑记事本文件夹"));
    edNotesTypeName = FormKit::edit(this, "edNotesTypeName");
    edNotesTypeName->setMaxLength(100);
    btnAdd = FormKit::button(this, "btnAdd", QStringLiteral("新增(&A)"));
    btnSave = FormKit::button(this, "btnSave", QStringLiteral("保存(&S)"));
    btnClose = FormKit::button(this, "btnClose", QStringLiteral("关闭(&X)"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("文件夹名称："), edNotesTypeName);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(FormKit::buttonRow({btnAdd, btnSave, btnClose}));
    connect(btnAdd, &QPushButton::clicked, this, &TFEditNotesType::btnAddClick);
    connect(btnSave, &QPushButton::clicked, this, &TFEditNotesType::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
}

// The text id goes through toInt, so text that is no number looks up folder 0.
bool TFEditNotesType::EditState(const QString &notesTypeId)
{
    const Fetched<Notebook::Folder> found = Notebook::folder(Database::connection(), notesTypeId.toInt());
    if (!found) {
        Prompt::error(this, found.isFailed() ? found.error() : QStringLiteral("该文件夹已经不存在。"));
        return false;
    }
    m_folder = found.value();
    edNotesTypeName->setText(m_folder.name);
    btnAdd->hide();
    return true;
}

// Ignores the code it is given, so Esc or the close button after a save still returns Accepted.
void TFEditNotesType::done(int)
{
    QDialog::done(m_result);
}

void TFEditNotesType::btnAddClick()
{
    // A default-constructed folder replaces the loaded one, so the next save no longer refers to
    // the folder shown before.
    m_folder = Notebook::Folder();
    edNotesTypeName->clear();
    edNotesTypeName->setFocus();
}

void TFEditNotesType::btnSaveClick()
{
    m_folder.name = edNotesTypeName->text();
    if (!Notebook::saveFolder(Database::connection(), m_folder)) {
        Prompt::error(this, QStringLiteral("无法保存。\n\r\n\r保存出错。"));
        return;
    }
    Prompt::info(this, QStringLiteral("保存完成！"));
    m_result = Accepted;
}

#pragma once

#include "customers/Notebook.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

// "编辑记事本文件夹": a notebook folder's name. Its result is Accepted once a save succeeded.
class TFEditNotesType : public QDialog
{
    Q_OBJECT
public:
    explicit TFEditNotesType(QWidget *parent = nullptr);

    // The folder of that id (as text), without the new-folder button.
    bool EditState(const QString &notesTypeId);
    const Notebook::Folder &folder() const { return m_folder; }

    void done(int) override;

private:
    void btnAddClick();
    void btnSaveClick();

    Notebook::Folder m_folder;
    int m_result = Rejected;
    QLineEdit *edNotesTypeName;
    QPushButton *btnAdd, *btnSave, *btnClose;
};

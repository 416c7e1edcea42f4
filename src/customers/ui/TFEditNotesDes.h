#pragma once

#include "customers/Notebook.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QFontComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "编辑记事": one note of the notebook. The font chosen for the note's text is kept in
// NotesLog.ini. Its result is Accepted once a save succeeded.
class TFEditNotesDes : public QDialog
{
    Q_OBJECT
public:
    explicit TFEditNotesDes(QWidget *parent = nullptr);

    // The folder a new note goes into.
    void setFolder(int notesTypeId) { m_folderId = notesTypeId; }
    // The note of that id (as text), without the new-note button.
    bool EditState(const QString &notesDesId);
    void startNew(); // the "新增(&A)" button
    const Notebook::Note &note() const { return m_note; }

    void done(int) override;

private:
    void showNote();
    void applyFont();
    void btnSaveClick();

    Notebook::Note m_note;
    int m_folderId = -1;
    int m_result = Rejected;
    bool m_fontChanged = false;
    QLineEdit *edSubject;
    QDateEdit *deDate;
    QPlainTextEdit *memoDes;
    QComboBox *cbType;
    QFontComboBox *cbFont;
    QComboBox *cbSize;
    QPushButton *btnAdd, *btnSave, *btnClose;
};

/*
 * Edits one notebook note. EditState or startNew puts a note into m_note, showNote copies it into
 * the boxes, and btnSaveClick copies the boxes back and stores it. Saving leaves the window open
 * and records Accepted in m_result, which done hands out however the window is closed. The font
 * choice is a setting of its own: it restyles the text box at once and is written when the window
 * closes.
 */
#include "TFEditNotesDes.h"

#include "core/Database.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFEditNotesDes::TFEditNotesDes(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFEditNotesDes"));
    setWindowTitle(QStringLiteral("编辑记事"));
    resize(640, 480);
    edSubject = FormKit::edit(this, "edSubject");
    edSubject->setMaxLength(255);
    deDate = new QDateEdit(this);
    deDate->setObjectName(QStringLiteral("deDate"));
    deDate->setCalendarPopup(true);
    deDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    memoDes = new QPlainTextEdit(this);
    memoDes->setObjectName(QStringLiteral("memoDes"));
    memoDes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    cbType = FormKit::comboBox(this, "cbType");
    // A failed folder query leaves the list empty; the note then keeps the folder id it came with,
    // see btnSaveClick.
    if (const auto folders = Notebook::folders(Database::connection()); folders.isFound()) {
        for (const Notebook::Folder &folder : folders.value())
            cbType->addItem(folder.name, folder.id);
    }
    cbFont = new QFontComboBox(this);
    cbFont->setObjectName(QStringLiteral("cbFont"));
    cbSize = FormKit::comboBox(this, "cbSize");
    cbSize->setEditable(true);
    for (int size : {8, 10, 12, 14, 18, 24, 36})
        cbSize->addItem(QString::number(size));
    // Restored before the signals are connected, so loading the remembered font does not count as
    // a choice of the user.
    const Notebook::NoteFont font = Notebook::loadNoteFont();
    cbFont->setCurrentFont(QFont(font.name));
    cbSize->setCurrentText(font.size);
    applyFont();

    btnAdd = FormKit::button(this, "btnAdd", QStringLiteral("新增(&A)"));
    btnSave = FormKit::button(this, "btnSave", QStringLiteral("保存(&S)"));
    btnClose = FormKit::button(this, "btnClose", QStringLiteral("关闭(&X)"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("摘要描述："), edSubject);
    form->addRow(QStringLiteral("记事日期："), deDate);
    form->addRow(QStringLiteral("所属文件夹："), cbType);
    auto *fonts = new QHBoxLayout;
    fonts->addWidget(cbFont, 1);
    fonts->addWidget(cbSize);
    form->addRow(QStringLiteral("字体："), fonts);
    form->addRow(QStringLiteral("记事内容："), memoDes);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form, 1);
    layout->addLayout(FormKit::buttonRow({btnAdd, btnSave, btnClose}));

    const auto fontChosen = [this] {
        applyFont();
        if (isVisible())
            m_fontChanged = true;
    };
    connect(cbFont, &QFontComboBox::currentFontChanged, this, fontChosen);
    connect(cbSize, &QComboBox::currentTextChanged, this, fontChosen);
    connect(btnAdd, &QPushButton::clicked, this, &TFEditNotesDes::startNew);
    connect(btnSave, &QPushButton::clicked, this, &TFEditNotesDes::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
}

// The text id goes through toInt, so text that is no number looks up note 0. False means that
// nothing was loaded into the boxes.
bool TFEditNotesDes::EditState(const QString &notesDesId)
{
    const Fetched<Notebook::Note> found = Notebook::note(Database::connection(), notesDesId.toInt());
    if (!found) {
        Prompt::error(this, found.isFailed() ? found.error() : QStringLiteral("该记事已经不存在。"));
        return false;
    }
    m_note = found.value();
    // Kept so that a later startNew puts its note into the same folder.
    m_folderId = m_note.folderId;
    btnAdd->hide();
    showNote();
    return true;
}

void TFEditNotesDes::startNew()
{
    m_note = Notebook::newNote(m_folderId);
    showNote();
    edSubject->setFocus();
}

void TFEditNotesDes::showNote()
{
    edSubject->setText(m_note.subject);
    // QDateEdit has no empty state, so a note without a valid date shows 2000-01-01 and is saved
    // with it unless the user changes it.
    deDate->setDate(m_note.date.isValid() ? m_note.date : QDate(2000, 1, 1));
    memoDes->setPlainText(m_note.text);
    cbType->setCurrentIndex(cbType->findData(m_note.folderId));
}

// Family and size are taken over separately: "12" sets 12 points, while "", "abc" or "0" keeps the
// size the box already has.
void TFEditNotesDes::applyFont()
{
    QFont font = memoDes->font();
    if (!cbFont->currentFont().family().isEmpty())
        font.setFamily(cbFont->currentFont().family());
    bool ok = false;
    const int size = cbSize->currentText().trimmed().toInt(&ok);
    if (ok && size > 0)
        font.setPointSize(size);
    memoDes->setFont(font);
}

void TFEditNotesDes::btnSaveClick()
{
    m_note.subject = edSubject->text();
    m_note.date = deDate->date();
    m_note.text = memoDes->toPlainText();
    // With no folder selected (findData gave -1) the note keeps its folder id instead of dropping
    // to 0.
    m_note.folderId = cbType->currentIndex() >= 0 ? cbType->currentData().toInt() : m_note.folderId;
    if (!Notebook::saveNote(Database::connection(), m_note)) {
        Prompt::error(this, QStringLiteral("无法保存。\n\r\n\r保存出错。"));
        return;
    }
    Prompt::info(this, QStringLiteral("保存完成！"));
    m_result = Accepted;
}

// The code passed in is ignored: after one successful save, Esc or the close button still reports
// Accepted to the caller.
void TFEditNotesDes::done(int)
{
    // The font is stored whether or not the note was saved.
    if (m_fontChanged)
        Notebook::saveNoteFont({cbFont->currentFont().family(), cbSize->currentText()});
    m_fontChanged = false;
    QDialog::done(m_result);
}

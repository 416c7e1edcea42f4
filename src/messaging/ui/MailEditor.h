#pragma once

#include <QTextEdit>
#include <QWidget>

class QComboBox;
class QFontComboBox;
class QTextDocument;
class QToolButton;
class TColorPopupMenu;

// The HTML body editor of both mail composers: a rich-text editor under a toolbar of font,
// size, bold, italic, underline, colour, indents, alignments, link and picture.
class MailEditor : public QWidget
{
    Q_OBJECT
public:
    static constexpr int sizes[7] = {8, 10, 12, 14, 18, 24, 36};

    explicit MailEditor(QWidget *parent = nullptr);

    QTextEdit *textEdit() const { return m_edit; }
    TColorPopupMenu *colorMenu() const { return m_colors; }
    void setToolbarVisible(bool visible);

    // What documentHtml gives for a new mail nobody typed in, without making an editor.
    static QString blankDocumentHtml();
    // The whole document as the editor writes it, and its text.
    QString documentHtml() const;
    QString plainText() const;
    // The body's inner HTML, trimmed.
    QString bodyInnerHtml() const;
    void loadHtml(const QString &html);
    // Local pictures show from their files; the document keeps the file address.
    void insertPicture(const QString &path);
    void insertLink(const QString &url);

    // Font box, size box and the state buttons show what the selection has.
    void refreshSelectionState();

private:
    static void prepareDocument(QTextDocument *document);
    void mergeFormat(const QTextCharFormat &format);
    void pictureClick();
    void linkClick();
    void indent(int steps);

    QTextEdit *m_edit;
    QWidget *m_toolbar;
    QFontComboBox *cxFNCB;
    QComboBox *cmbFontSize;
    QToolButton *m_bold;
    QToolButton *m_italic;
    QToolButton *m_underline;
    QToolButton *m_color;
    QToolButton *m_alignButtons[4];
    TColorPopupMenu *m_colors;
};

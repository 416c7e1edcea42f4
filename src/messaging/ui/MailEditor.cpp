/*
 * Edits a mail body as rich text and gives it out as HTML. Toolbar actions either build a small
 * character format for mergeFormat or change the paragraph or content directly. In the other
 * direction, the editor's signals lead to refreshSelectionState, which sets the boxes and state
 * buttons from the cursor. The size box, its handler and that refresh share the sizes table, so a
 * box index is also a table index. Pictures stay in the HTML as file addresses and are read from
 * disk for display.
 */
#include "MailEditor.h"

#include "TColorPopupMenu.h"
#include "core/ui/FileDialog.h"
#include "core/ui/Prompt.h"
#include "messaging/MailBodyBuilder.h"

#include <QComboBox>
#include <QFile>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Pictures of a loaded mail are file addresses: show them from disk.
class MailTextEdit : public QTextEdit
{
public:
    using QTextEdit::QTextEdit;

protected:
    // The document asks here for a resource it does not hold yet, as after loadHtml. A local
    // picture that cannot be read goes on to the base class, as do other addresses and other
    // resource types.
    QVariant loadResource(int type, const QUrl &name) override
    {
        if (type == QTextDocument::ImageResource && name.isLocalFile()) {
            QImage image(name.toLocalFile());
            if (!image.isNull())
                return image;
        }
        return QTextEdit::loadResource(type, name);
    }
};

QToolButton *toolButton(QWidget *parent, const char *name, const QString &text, bool checkable = false)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setToolTip(text);
    button->setCheckable(checkable);
    button->setAutoRaise(true);
    return button;
}

const QString defaultFont = QStringLiteral("宋体");

} // namespace

// The font and size boxes take m_toolbar as their parent in the initializer list, so m_toolbar has
// to stay declared before them in the class.
MailEditor::MailEditor(QWidget *parent)
    : QWidget(parent)
    , m_edit(new MailTextEdit(this))
    , m_toolbar(new QWidget(this))
    , cxFNCB(new QFontComboBox(m_toolbar))
    , cmbFontSize(new QComboBox(m_toolbar))
    , m_colors(new TColorPopupMenu(this))
{
    m_edit->setObjectName(QStringLiteral("EmbeddedWB1"));
    m_edit->setAcceptRichText(true);
    prepareDocument(m_edit->document());
    m_toolbar->setObjectName(QStringLiteral("ToolBar1"));
    cxFNCB->setObjectName(QStringLiteral("cxFNCB"));
    cmbFontSize->setObjectName(QStringLiteral("cmbFontSize"));
    for (int size : sizes)
        cmbFontSize->addItem(QString::number(size));
    // Index 1 is 10 points, the size prepareDocument gives the document.
    cmbFontSize->setCurrentIndex(1);

    // The last argument makes a button checkable; it is set for the buttons whose state
    // refreshSelectionState shows. The others just act.
    m_bold = toolButton(m_toolbar, "tbBold", QStringLiteral("粗体"), true);
    m_italic = toolButton(m_toolbar, "tbItalic", QStringLiteral("斜体"), true);
    m_underline = toolButton(m_toolbar, "tbUnderline", QStringLiteral("下划线"), true);
    m_color = toolButton(m_toolbar, "tbForeColor", QStringLiteral("字体颜色"));
    QToolButton *outdent = toolButton(m_toolbar, "tbOutdent", QStringLiteral("减少缩进"));
    QToolButton *indentMore = toolButton(m_toolbar, "tbIndent", QStringLiteral("增加缩进"));
    m_alignButtons[0] = toolButton(m_toolbar, "tbAlignLeft", QStringLiteral("左对齐"), true);
    m_alignButtons[1] = toolButton(m_toolbar, "tbAlignCenter", QStringLiteral("中间对齐"), true);
    m_alignButtons[2] = toolButton(m_toolbar, "tbAlignRight", QStringLiteral("右对齐"), true);
    m_alignButtons[3] = toolButton(m_toolbar, "tbAlignJustify", QStringLiteral("两端对齐"), true);
    QToolButton *link = toolButton(m_toolbar, "tbLink", QStringLiteral("创建超级链接"));
    QToolButton *picture = toolButton(m_toolbar, "tbPicture", QStringLiteral("插入图片"));

    // Two rows: in one the buttons alone would make the composers wider than a 1024-pixel screen.
    auto *rows = new QVBoxLayout(m_toolbar);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    auto *font = new QHBoxLayout;
    font->addWidget(cxFNCB);
    font->addWidget(cmbFontSize);
    for (QToolButton *button : {m_bold, m_italic, m_underline, m_color})
        font->addWidget(button);
    font->addStretch();
    auto *paragraph = new QHBoxLayout;
    for (QToolButton *button : {outdent, indentMore, m_alignButtons[0], m_alignButtons[1], m_alignButtons[2],
                                m_alignButtons[3], link, picture})
        paragraph->addWidget(button);
    paragraph->addStretch();
    rows->addLayout(font);
    rows->addLayout(paragraph);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_edit, 1);

    // textActivated, activated and clicked are emitted for the user's actions, not for the setters
    // called in refreshSelectionState. Showing a state therefore does not write a format back into
    // the text.
    connect(cxFNCB, &QFontComboBox::textActivated, this, [this](const QString &family) {
        // Each handler sets a single property in an otherwise empty format, so the merge leaves
        // the rest alone: a new family keeps the size, weight and colour of the text.
        QTextCharFormat format;
        format.setFontFamilies({family});
        mergeFormat(format);
    });
    connect(cmbFontSize, &QComboBox::activated, this, [this](int index) {
        QTextCharFormat format;
        // The bounds match the seven entries of sizes; an index of -1, a box with no choice, would
        // give sizes[0], 8 points.
        format.setFontPointSize(sizes[qBound(0, index, 6)]);
        mergeFormat(format);
    });
    connect(m_bold, &QToolButton::clicked, this, [this](bool on) {
        QTextCharFormat format;
        format.setFontWeight(on ? QFont::Bold : QFont::Normal);
        mergeFormat(format);
    });
    connect(m_italic, &QToolButton::clicked, this, [this](bool on) {
        QTextCharFormat format;
        format.setFontItalic(on);
        mergeFormat(format);
    });
    connect(m_underline, &QToolButton::clicked, this, [this](bool on) {
        QTextCharFormat format;
        format.setFontUnderline(on);
        mergeFormat(format);
    });
    connect(m_color, &QToolButton::clicked, this,
            [this] { m_colors->popup(m_color->mapToGlobal(QPoint(0, m_color->height()))); });
    connect(m_colors, &TColorPopupMenu::OnSelectColor, this, [this] {
        QTextCharFormat format;
        format.setForeground(m_colors->SelectedColor());
        mergeFormat(format);
    });
    connect(outdent, &QToolButton::clicked, this, [this] { indent(-1); });
    connect(indentMore, &QToolButton::clicked, this, [this] { indent(1); });
    // AlignAbsolute holds left and right to the side they name, where Qt would swap them in
    // right-to-left text. The order must match m_alignButtons, as the loop pairs the two arrays by
    // index.
    const Qt::Alignment alignments[4] = {Qt::AlignLeft | Qt::AlignAbsolute, Qt::AlignHCenter, Qt::AlignRight | Qt::AlignAbsolute,
                                         Qt::AlignJustify};
    for (int i = 0; i < 4; ++i) {
        const Qt::Alignment alignment = alignments[i];
        connect(m_alignButtons[i], &QToolButton::clicked, this, [this, alignment] {
            m_edit->setAlignment(alignment);
            // A click toggles just the button clicked. The refresh unchecks the one that was on
            // before, and checks a button again that was clicked twice.
            refreshSelectionState();
        });
    }
    connect(link, &QToolButton::clicked, this, &MailEditor::linkClick);
    connect(picture, &QToolButton::clicked, this, &MailEditor::pictureClick);
    connect(m_edit, &QTextEdit::currentCharFormatChanged, this, &MailEditor::refreshSelectionState);
    connect(m_edit, &QTextEdit::cursorPositionChanged, this, &MailEditor::refreshSelectionState);
    // No cursor signal has to have come by now, so the toolbar gets its first state by hand.
    refreshSelectionState();
}

// Serves both the live editor and the temporary document of blankDocumentHtml, so a new document
// default belongs here and not in the constructor.
void MailEditor::prepareDocument(QTextDocument *document)
{
    // What the size box starts at.
    document->setDefaultFont(QFont(defaultFont, sizes[1]));
}

// Qt writes the default font into the HTML's body style. Without the shared preparation, this text
// would differ from documentHtml of an untouched editor.
QString MailEditor::blankDocumentHtml()
{
    QTextDocument document;
    prepareDocument(&document);
    return document.toHtml();
}

void MailEditor::setToolbarVisible(bool visible)
{
    m_toolbar->setVisible(visible);
}

QString MailEditor::documentHtml() const
{
    return m_edit->toHtml();
}

QString MailEditor::plainText() const
{
    return m_edit->toPlainText();
}

QString MailEditor::bodyInnerHtml() const
{
    return MailBodyBuilder::bodyInnerHtml(documentHtml());
}

// Replaces the whole content and resets the undo history. The cursor may already stand at the
// start and then reports no move, hence the refresh by hand.
void MailEditor::loadHtml(const QString &html)
{
    m_edit->setHtml(html);
    refreshSelectionState();
}

// textCursor returns a copy that works on the same document: its merge formats the selected text.
// With nothing selected, it is the merge on the editor that carries the format to what is typed
// next. The focus goes back to the text, as the font and size boxes can take it.
void MailEditor::mergeFormat(const QTextCharFormat &format)
{
    QTextCursor cursor = m_edit->textCursor();
    cursor.mergeCharFormat(format);
    m_edit->mergeCurrentCharFormat(format);
    m_edit->setFocus();
}

void MailEditor::indent(int steps)
{
    QTextCursor cursor = m_edit->textCursor();
    QTextBlockFormat format = cursor.blockFormat();
    // Indents are whole levels and stop at 0: from level 1, a step of -1 gives 0, and another one
    // leaves it at 0.
    format.setIndent(qMax(0, format.indent() + steps));
    cursor.setBlockFormat(format);
}

void MailEditor::insertPicture(const QString &path)
{
    // Percent-encoded, as a browser writes a file address; the path comes back by decoding it.
    const QUrl url = QUrl::fromLocalFile(path);
    const QString name = url.toString(QUrl::FullyEncoded);
    // The picture is stored under the same name that the image format carries, so the document
    // finds it without asking loadResource. A file that cannot be read as a picture is still
    // inserted, by its address alone.
    const QImage image(path);
    if (!image.isNull())
        m_edit->document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextImageFormat format;
    format.setName(name);
    m_edit->textCursor().insertImage(format);
}

// A link is a character format with an address. Selected text keeps its wording and becomes the
// link; with no selection, the address itself is inserted as the link's text. Blue and underline
// are ordinary formatting, set here along with it.
void MailEditor::insertLink(const QString &url)
{
    QTextCursor cursor = m_edit->textCursor();
    QTextCharFormat format;
    format.setAnchor(true);
    format.setAnchorHref(url);
    format.setForeground(Qt::blue);
    format.setFontUnderline(true);
    if (cursor.hasSelection())
        cursor.mergeCharFormat(format);
    else
        cursor.insertText(url, format);
}

void MailEditor::pictureClick()
{
    const QString path = FileDialog::getOpenFileName(this, QStringLiteral("插入图片"), QString(),
                                                     QStringLiteral("图片 (*.jpg *.jpeg *.gif *.png *.bmp);;所有文件 (*)"));
    if (!path.isEmpty())
        insertPicture(path);
}

void MailEditor::linkClick()
{
    const auto url = Prompt::askText(this, QStringLiteral("URL:"), QStringLiteral("http://"), QStringLiteral("创建超级链接"));
    if (url && !url->trimmed().isEmpty() && url->trimmed() != QLatin1String("http://"))
        insertLink(url->trimmed());
}

void MailEditor::refreshSelectionState()
{
    const QTextCharFormat format = m_edit->currentCharFormat();
    const bool empty = m_edit->document()->isEmpty();
    const QStringList families = format.fontFamilies().toStringList();
    // An empty document shows the default font whatever its format says, and so does text whose
    // format names no family.
    const QString family = empty || families.isEmpty() ? defaultFont : families.first();
    // Both setters change the box and would emit its signals, so these are blocked meanwhile. The
    // text is set as well so that the box names the family even where that font is not installed.
    cxFNCB->blockSignals(true);
    cxFNCB->setCurrentFont(QFont(family));
    cxFNCB->setEditText(family);
    cxFNCB->blockSignals(false);
    // A format without a size of its own reports 0; the text is then drawn in the document's
    // default size.
    const double points = format.fontPointSize() > 0 ? format.fontPointSize() : m_edit->document()->defaultFont().pointSizeF();
    // The nearest size wins, and the strict comparison keeps the smaller one on a tie: 11 points
    // is 1 away from both 10 and 12 and shows as 10, while 13.5 shows as 14. This changes the box,
    // not the text.
    int index = 0;
    for (int i = 0; i < 7; ++i) {
        if (qAbs(sizes[i] - points) < qAbs(sizes[index] - points))
            index = i;
    }
    cmbFontSize->setCurrentIndex(index);
    // Weights above Bold count as bold too; a demi-bold text leaves the button up.
    m_bold->setChecked(format.fontWeight() >= QFont::Bold);
    m_italic->setChecked(format.fontItalic());
    m_underline->setChecked(format.fontUnderline());
    const Qt::Alignment alignment = m_edit->alignment();
    // The flags are tested bit by bit, because the alignment may carry AlignAbsolute next to the
    // side.
    m_alignButtons[0]->setChecked(alignment & Qt::AlignLeft);
    m_alignButtons[1]->setChecked(alignment & Qt::AlignHCenter);
    m_alignButtons[2]->setChecked(alignment & Qt::AlignRight);
    m_alignButtons[3]->setChecked(alignment & Qt::AlignJustify);
}

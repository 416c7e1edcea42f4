/*
 * Shows a tree of phrase directories above a memo that holds the current directory's phrase. When
 * another row becomes current, the memo's text is stored for the directory being left before the
 * new phrase is loaded. Focus loss, deleting a directory and closing the window store it too. The
 * font, size, style and colour controls format the memo as a whole, and they save a setting only
 * while the window is visible. Construction relies on this: initMemo drives the same controls
 * while the window is still hidden, so loading the settings does not write them back.
 */
#include "TFQuickChat.h"

#include "TColorPopupMenu.h"
#include "TZnHideForm.h"
#include "core/Database.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"
#include "customers/CategoryTree.h"
#include "customers/ui/CategoryTreeEditor.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDrag>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>

namespace {

enum class DragLook { Copy, Move, Refused };

// The pointer while a phrase is dragged: an arrow over a page of text, with a plus for a copy
// and a bar for a drop that is refused.
QPixmap dragCursor(DragLook look)
{
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(0, 0);
    arrow.lineTo(0, 15);
    arrow.lineTo(4, 11);
    arrow.lineTo(7, 17);
    arrow.lineTo(9, 16);
    arrow.lineTo(6, 10);
    arrow.lineTo(11, 10);
    arrow.closeSubpath();
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::black);
    p.drawPath(arrow);
    const QRectF page(12, 14, 12, 14);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawRect(page);
    // Three text lines at y = 18, 21 and 24, inside the page that spans y 14 to 28.
    for (int line = 0; line < 3; ++line)
        p.drawLine(QPointF(14, 18 + 3 * line), QPointF(22, 18 + 3 * line));
    // The badge goes on last so that it covers the page's corner. The copy box spans 22 to 31 on
    // both axes, which still fits the 32-pixel picture, and its plus is centred at 26.5. A move
    // gets no badge.
    switch (look) {
    case DragLook::Copy:
        p.setBrush(Qt::white);
        p.drawRect(QRectF(22, 22, 9, 9));
        p.drawLine(QPointF(26.5, 24), QPointF(26.5, 29));
        p.drawLine(QPointF(24, 26.5), QPointF(29, 26.5));
        break;
    case DragLook::Refused:
        p.setPen(QPen(Qt::red, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(20, 20, 10, 10));
        p.drawLine(QPointF(22, 28), QPointF(28, 22));
        break;
    case DragLook::Move:
        break;
    }
    return picture;
}

// Directories are not moved inside the tree; a drag out of it carries the phrase as text.
class ChatTreeView : public QTreeView
{
public:
    // The text comes through a callback, asked at the moment a drag begins, so the view needs no
    // knowledge of the memo.
    ChatTreeView(QWidget *parent, std::function<QString()> text)
        : QTreeView(parent), m_text(std::move(text))
    {
    }

protected:
    // Replaces the drag of QTreeView, which would carry the model's own item data. The supported
    // actions passed in are ignored: only a copy is offered, so no drop can ask for the directory
    // to be removed.
    void startDrag(Qt::DropActions) override
    {
        // Pressing a row makes it current before the drag starts, so the memo already holds that
        // row's phrase when m_text reads it. QDrag takes ownership of the mime data.
        auto *data = new QMimeData;
        data->setText(m_text());
        QDrag drag(this);
        drag.setMimeData(data);
        drag.setDragCursor(dragCursor(DragLook::Copy), Qt::CopyAction);
        drag.setDragCursor(dragCursor(DragLook::Move), Qt::MoveAction);
        drag.setDragCursor(dragCursor(DragLook::Refused), Qt::IgnoreAction);
        drag.exec(Qt::CopyAction);
    }

private:
    std::function<QString()> m_text;
};

// A checkable button emits toggled for a click and for setChecked alike, which lets initMemo set
// the styles through the same path as the user.
QToolButton *toggle(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setToolTip(text);
    button->setCheckable(true);
    return button;
}

} // namespace

// The tree is made before the memo, yet its callback reads the memo; that works because the
// callback runs only when a drag starts. m_editor waits for the body, where the model has been
// given its table. The window must be created with new, since closing deletes it.
TFQuickChat::TFQuickChat(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
    , m_model(new CategoryTreeModel(this))
    , DBTreeView1(new ChatTreeView(this, [this] { return dragText(); }))
    , m_editor(nullptr)
    , cxmInfo(new QPlainTextEdit(this))
    , cxFNCB(new QFontComboBox(this))
    , cmbFontSize(FormKit::comboBox(this, "cmbFontSize"))
    , m_bold(toggle(this, "btnBold", QStringLiteral("粗体")))
    , m_italic(toggle(this, "btnItalic", QStringLiteral("斜体")))
    , m_underline(toggle(this, "btnUnderline", QStringLiteral("下划线")))
    , m_color(new QToolButton(this))
    , cpmnFore(new TColorPopupMenu(this))
    , m_dock(TZnHideForm::attach(this))
    , m_phrase(Database::connection())
{
    setObjectName(QStringLiteral("TFQuickChat"));
    // Named as the tools list names it, so that the user finds what was chosen.
    setWindowTitle(QStringLiteral("网络客服辅助工具"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_model->setTable(ChatPhrases::directories());
    m_model->setMovable(false);
    m_editor = new CategoryTreeEditor(DBTreeView1, m_model, this);
    m_editor->setHasChildrenText(QStringLiteral("请先删除该目录下的子目录。"));
    // Needs m_editor, and must come before reload so that the connections exist when the tree is
    // filled and a row made current then shows its phrase.
    buildControls();
    m_editor->reload();
    m_dock->setAutoDock(true);
    // Comes after buildControls because it works through the controls and their connections, and
    // before the window is shown so that nothing is saved again.
    initMemo();
}

TFQuickChat::~TFQuickChat()
{
    // Runs while the members still exist. The child widgets are deleted later, in the QWidget
    // destructor, when m_phrase is already gone.
    FormKit::detachChildren(this);
}

void TFQuickChat::buildControls()
{
    DBTreeView1->setObjectName(QStringLiteral("DBTreeView1"));
    DBTreeView1->setDragDropMode(QAbstractItemView::DragOnly);
    DBTreeView1->setAcceptDrops(false);
    cxmInfo->setObjectName(QStringLiteral("cxmInfo"));
    // Lets eventFilter see the memo lose the focus, which is one of the moments its text is
    // stored.
    cxmInfo->installEventFilter(this);
    cxFNCB->setObjectName(QStringLiteral("cxFNCB"));
    cmbFontSize->setEditable(true);
    for (int size : {8, 10, 12, 14, 18, 24, 36})
        cmbFontSize->addItem(QString::number(size));
    cmbFontSize->setCurrentText(QStringLiteral("12"));
    m_color->setObjectName(QStringLiteral("btnFontColor"));
    m_color->setText(QStringLiteral("字体颜色"));
    m_color->setToolTip(QStringLiteral("字体颜色"));
    m_color->setMenu(cpmnFore);
    m_color->setPopupMode(QToolButton::InstantPopup);
    cpmnFore->setObjectName(QStringLiteral("cpmnFore"));

    QMenu *popup = FormKit::menu(this, "PM_tree");
    auto *tools = new QToolBar(this);
    tools->setObjectName(QStringLiteral("TB_tree"));
    // items and runs are parallel arrays: entry i of one belongs to entry i of the other, so a new
    // command needs a line in both at the same position.
    const std::pair<const char *, const char *> items[] = {{"N_addSibling", "增加同级目录"},
                                                           {"N_addChild", "增加子级目录"},
                                                           {"N_rename", "修改所选目录"},
                                                           {"N_delete", "删除所选目录"}};
    const std::function<void()> runs[] = {[this] { m_editor->addSibling(); }, [this] { m_editor->addChild(); },
                                          [this] { m_editor->renameSelected(); },
                                          [this] {
                                              // A click on a tool button does not take the focus
                                              // from the memo, so a fresh edit may not be stored
                                              // yet. It is stored while its directory still
                                              // exists.
                                              storePhrase();
                                              m_editor->deleteSelected();
                                          }};
    for (int i = 0; i < 4; ++i) {
        QAction *item = FormKit::action(popup, items[i].first, QString::fromUtf8(items[i].second));
        item->setToolTip(item->text());
        connect(item, &QAction::triggered, this, runs[i]);
        // The toolbar shares the popup's action, so text, enabled state and handler stay the same
        // in both places.
        tools->addAction(item);
    }
    DBTreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the requested position is in viewport coordinates, hence the mapping
    // through viewport() and not through the tree itself.
    connect(DBTreeView1, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint &at) { popup->popup(DBTreeView1->viewport()->mapToGlobal(at)); });

    // Two rows: in one the font's name squeezed the colour button out of a narrow window.
    auto *fontRow = new QHBoxLayout;
    fontRow->addWidget(cxFNCB, 1);
    fontRow->addWidget(cmbFontSize);
    auto *styleRow = new QHBoxLayout;
    for (QToolButton *button : {m_bold, m_italic, m_underline, m_color})
        styleRow->addWidget(button);
    styleRow->addStretch();
    auto *format = new QVBoxLayout;
    format->addLayout(fontRow);
    format->addLayout(styleRow);

    auto *phrase = new QWidget(this);
    auto *phraseLayout = new QVBoxLayout(phrase);
    phraseLayout->setContentsMargins(0, 0, 0, 0);
    phraseLayout->addLayout(format);
    phraseLayout->addWidget(cxmInfo, 1);

    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(DBTreeView1);
    split->addWidget(phrase);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(tools);
    layout->addWidget(split, 1);
    resize(260, 480);
    FormKit::escapeCloses(this);

    // A view has a selection model only once a model is set on it, and setting another model would
    // replace it and lose this connection. Storing must come first: the memo still shows the old
    // directory's text and m_phrase still refers to that directory, whereas chooseDirectory
    // overwrites both.
    connect(DBTreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        storePhrase();
        chooseDirectory();
    });
    connect(m_editor, &CategoryTreeEditor::treeChanged, this, &TFQuickChat::chooseDirectory);
    connect(m_bold, &QToolButton::toggled, this, [this](bool on) { applyStyle(ChatPhrases::Style::Bold, on); });
    connect(m_italic, &QToolButton::toggled, this, [this](bool on) { applyStyle(ChatPhrases::Style::Italic, on); });
    connect(m_underline, &QToolButton::toggled, this,
            [this](bool on) { applyStyle(ChatPhrases::Style::Underline, on); });
    connect(cpmnFore, &TColorPopupMenu::OnSelectColor, this, &TFQuickChat::colorChosen);
    // Only the family is copied, so the memo keeps its size, weight and other styles.
    connect(cxFNCB, &QFontComboBox::currentFontChanged, this, [this](const QFont &font) {
        QFont memo = cxmInfo->font();
        memo.setFamily(font.family());
        cxmInfo->setFont(memo);
    });
    // activated comes from the user's choice alone, after the current font has changed, so the
    // memo already has the new family when it is saved.
    connect(cxFNCB, &QComboBox::activated, this, [this] {
        if (isVisible())
            report(ChatPhrases::storeFontName(Database::connection(), cxmInfo->font().family()));
    });
    connect(cmbFontSize, &QComboBox::currentTextChanged, this, &TFQuickChat::applyFontSize);
    // The size is saved on activation and not on each change of text. Typing 16 applies 1 and then
    // 16 to the memo, but only the 16 accepted with Enter is stored.
    connect(cmbFontSize, &QComboBox::activated, this, [this] {
        bool ok = false;
        const int size = cmbFontSize->currentText().toInt(&ok);
        if (ok && size > 0 && isVisible())
            report(ChatPhrases::storeFontSize(Database::connection(), size));
    });
    // The combo got its 12 before its signal was connected, so the memo has to be given that size
    // here.
    applyFontSize(cmbFontSize->currentText());
}

// A failed read is reported and leaves the defaults of buildControls. Without stored settings only
// the font family is set. Otherwise each stored value is applied if it is in range, and the
// present one stays if it is not.
void TFQuickChat::initMemo()
{
    const auto setup = ChatPhrases::loadOrCreateSetup(Database::connection());
    if (setup.isFailed()) {
        Prompt::error(this, setup.error());
        return;
    }
    QFont font = cxmInfo->font();
    if (setup.isNotFound()) {
        font.setFamily(QStringLiteral("宋体"));
        cxmInfo->setFont(font);
        return;
    }
    const ChatPhrases::Setup &s = setup.value();
    // Each value is checked by itself. With top -1, left 100, height 3 and width 300, the window
    // moves to left 100 and becomes 300 wide but keeps its present top and height.
    QRect bounds = geometry();
    if (s.top >= 0)
        bounds.moveTop(s.top);
    if (s.left >= 0)
        bounds.moveLeft(s.left);
    if (s.height > 3)
        bounds.setHeight(s.height);
    if (s.width > 0)
        bounds.setWidth(s.width);
    setGeometry(bounds);
    // The change of text reaches the memo through applyFontSize.
    if (s.fontSize >= 0)
        cmbFontSize->setCurrentText(QString::number(s.fontSize));
    if (!s.fontName.isEmpty()) {
        // The font is read again because the size may just have changed; the copy taken earlier
        // would put the old size back.
        font = cxmInfo->font();
        font.setFamily(s.fontName);
        cxmInfo->setFont(font);
        // The combo shows the nearest installed family; the memo keeps the stored name.
        const QSignalBlocker quiet(cxFNCB);
        cxFNCB->setCurrentFont(font);
    }
    // A negative tag means that the stored colour matches no known one, and the memo keeps its
    // text colour.
    if (const int tag = ChatPhrases::colorTag(s.fontColor); tag >= 0) {
        QPalette palette = cxmInfo->palette();
        palette.setColor(QPalette::Text, TColorPopupMenu::colorOf(tag));
        cxmInfo->setPalette(palette);
    }
    // The buttons start unchecked, so only a true value emits toggled and goes through applyStyle.
    m_bold->setChecked(s.bold);
    m_italic->setChecked(s.italic);
    m_underline->setChecked(s.underline);
}

void TFQuickChat::applyStyle(ChatPhrases::Style style, bool on)
{
    QFont font = cxmInfo->font();
    switch (style) {
    case ChatPhrases::Style::Bold: font.setBold(on); break;
    case ChatPhrases::Style::Italic: font.setItalic(on); break;
    case ChatPhrases::Style::Underline: font.setUnderline(on); break;
    }
    cxmInfo->setFont(font);
    // False during initMemo, where the value has just come from the settings.
    if (isVisible())
        report(ChatPhrases::storeStyle(Database::connection(), style, on));
}

// Runs on every keystroke in the editable combo, so it must put up with unfinished input: an empty
// text, letters, 0 or a negative number leave the font as it is.
void TFQuickChat::applyFontSize(const QString &text)
{
    bool ok = false;
    const int size = text.toInt(&ok);
    if (!ok || size <= 0)
        return;
    QFont font = cxmInfo->font();
    font.setPointSize(size);
    cxmInfo->setFont(font);
}

void TFQuickChat::colorChosen()
{
    // A custom colour has no identifier to keep.
    const QString identifier = ChatPhrases::colorIdentifier(cpmnFore->SelectedTag());
    // Leaves before the palette is touched, so a colour that could not be saved is not shown in
    // the memo either.
    if (identifier.isEmpty())
        return;
    QPalette palette = cxmInfo->palette();
    palette.setColor(QPalette::Text, cpmnFore->SelectedColor());
    cxmInfo->setPalette(palette);
    if (isVisible())
        report(ChatPhrases::storeFontColor(Database::connection(), identifier));
}

void TFQuickChat::report(const SqlResult &result)
{
    if (!result)
        Prompt::error(this, result.error);
}

// Takes the text as it stands in the memo, including edits not stored yet, and without formatting.
QString TFQuickChat::dragText() const
{
    return cxmInfo->toPlainText();
}

void TFQuickChat::chooseDirectory()
{
    const auto phrase = m_phrase.choose(m_model->idOf(DBTreeView1->currentIndex()));
    if (phrase.isFailed())
        Prompt::error(this, phrase.error());
    // A failed read and a directory without a phrase both empty the memo, so the previous
    // directory's text never stays under the new one.
    cxmInfo->setPlainText(phrase.valueOr(QString()));
}

// Calls may follow each other closely: clicking another row while typing stores once for the lost
// focus and once more for the row change.
void TFQuickChat::storePhrase()
{
    report(m_phrase.store(cxmInfo->toPlainText()));
}

bool TFQuickChat::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cxmInfo && event->type() == QEvent::FocusOut)
        storePhrase();
    // The event is only observed and still goes on to the memo.
    return QWidget::eventFilter(watched, event);
}

void TFQuickChat::closeEvent(QCloseEvent *event)
{
    // Closing from the keyboard can leave the focus in the memo, so its text is stored here as
    // well. A failure is reported but does not stop the close.
    storePhrase();
    // geometry() leaves out the window frame, as does the setGeometry in initMemo, so the window
    // does not creep by the frame's size from one session to the next.
    report(ChatPhrases::storePosition(Database::connection(), geometry()));
    QWidget::closeEvent(event);
}

/*
 * Draws a popup menu of colour swatches and keeps the last colour chosen. Each entry is a
 * QWidgetAction holding a ColorItem, which paints itself from the menu's current settings and
 * triggers its action on a mouse release. The trigger leads to chooseTag, which stores colour and
 * tag before it emits OnSelectColor, so a slot can read both from the menu. Tags 0 to 15 index the
 * colour table and the name list alike; customTag stands for the custom entry.
 */
#include "TColorPopupMenu.h"

#include <QColorDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QWidgetAction>

namespace {

// The order must match both lists in fillNames: tag 9 is 0xFF0000 here and "Red" there.
constexpr QRgb colours[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
                              0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// Shared by all menus. No value means the real dialog is asked; a held but invalid colour is an
// answer too, and counts as a cancel.
std::optional<QColor> nextCustomAnswer;

// One drawn item: swatch, and the name beside it.
class ColorItem : public QWidget
{
public:
    ColorItem(TColorPopupMenu *menu, QAction *action, int tag)
        : QWidget(menu), m_menu(menu), m_action(action), m_tag(tag)
    {
        setMouseTracking(true);
        setAttribute(Qt::WA_Hover);
        // The size is fixed at construction, 100 pixels wide with names and 60 without, which is
        // why setDisplayNames rebuilds the items.
        setFixedSize(TColorPopupMenu::ItemWidth + (menu->DisplayNames() ? 40 : 0), TColorPopupMenu::ItemHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Either the mouse or the menu's active action highlights the item, so moving with the
        // keyboard shows as well.
        const bool selected = underMouse() || m_menu->activeAction() == m_action;
        const QColor ink = selected ? Qt::white : Qt::black;
        painter.fillRect(rect(), selected ? palette().color(QPalette::Highlight) : palette().color(QPalette::Window));
        const QRect item = rect();
        // With names the swatch runs from x = 2 to 26 and the text starts at 28; without them, in
        // a 60 pixel item, it runs from 2 to 57.
        const int right = m_menu->DisplayNames() ? item.left() + 26 : item.right() - 2;
        const QRect swatch(QPoint(item.left() + 2, item.top() + 2), QPoint(right, item.bottom() - 2));
        painter.fillRect(swatch, m_tag == TColorPopupMenu::customTag ? m_menu->CustomColor() : TColorPopupMenu::colorOf(m_tag));
        painter.setPen(ink);
        painter.drawRect(swatch);
        if (m_menu->DisplayNames()) {
            const QRect text(QPoint(swatch.right() + 2, item.top()), item.bottomRight());
            painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, m_menu->nameOf(m_tag));
        }
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A release outside the item, after the button was pressed and dragged away, chooses
        // nothing.
        if (rect().contains(event->position().toPoint())) {
            // The menu closes before the action fires, because the custom entry opens a modal
            // dialog and the popup must not stay up over it.
            m_menu->hide();
            m_action->trigger();
        }
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    TColorPopupMenu *m_menu;
    QAction *m_action;
    int m_tag;
};

} // namespace

TColorPopupMenu::TColorPopupMenu(QWidget *parent)
    : QMenu(parent)
{
    setObjectName(QStringLiteral("cpmnFore"));
    fillNames();
    rebuildItems();
}

void TColorPopupMenu::setNextCustomAnswer(const QColor &color)
{
    nextCustomAnswer = color;
}

QColor TColorPopupMenu::colorOf(int tag)
{
    // fromRgb ignores the alpha byte, so the table's zero alpha still gives opaque colours. A tag
    // out of range gives an invalid QColor.
    return tag >= 0 && tag < 16 ? QColor::fromRgb(colours[tag]) : QColor();
}

QString TColorPopupMenu::nameOf(int tag) const
{
    if (tag == customTag)
        return m_language == 1 ? QStringLiteral("定制...") : QStringLiteral("Customize...");
    return m_names.value(tag);
}

void TColorPopupMenu::setDisplayNames(bool on)
{
    m_displayNames = on;
    rebuildItems();
}

void TColorPopupMenu::setDisplayCustom(bool on)
{
    m_displayCustom = on;
    rebuildItems();
}

void TColorPopupMenu::setLanguage(int language)
{
    m_language = language;
    fillNames();
    // A repaint is enough: the items ask nameOf for their text each time they paint.
    update();
}

void TColorPopupMenu::fillNames()
{
    if (m_language == 1)
        m_names = {QStringLiteral("黑色"),   QStringLiteral("深红色"), QStringLiteral("绿色"),   QStringLiteral("橄榄色"),
                   QStringLiteral("藏青色"), QStringLiteral("紫色"),   QStringLiteral("青色"),   QStringLiteral("灰色"),
                   QStringLiteral("银色"),   QStringLiteral("红色"),   QStringLiteral("浅绿色"), QStringLiteral("黄色"),
                   QStringLiteral("蓝色"),   QStringLiteral("紫红色"), QStringLiteral("水绿色"), QStringLiteral("白色")};
    else
        m_names = {QStringLiteral("Black"),  QStringLiteral("Maroon"), QStringLiteral("Green"), QStringLiteral("Olive"),
                   QStringLiteral("Navy"),   QStringLiteral("Purple"), QStringLiteral("Teal"),  QStringLiteral("Gray"),
                   QStringLiteral("Silver"), QStringLiteral("Red"),    QStringLiteral("Lime"),  QStringLiteral("Yellow"),
                   QStringLiteral("Blue"),   QStringLiteral("Fuchsia"), QStringLiteral("Aqua"), QStringLiteral("White")};
}

void TColorPopupMenu::rebuildItems()
{
    // clear() deletes the actions the menu owns, and their item widgets go with them; pointers to
    // old items must not be kept.
    clear();
    const int last = m_displayCustom ? 16 : 15;
    for (int i = 0; i <= last; ++i) {
        // Position 16, reached only with the custom entry on, becomes customTag (-1); the others
        // use their position as tag.
        const int tag = i == 16 ? customTag : i;
        auto *action = new QWidgetAction(this);
        action->setData(tag);
        action->setDefaultWidget(new ColorItem(this, action, tag));
        connect(action, &QAction::triggered, this, [this, tag] { chooseTag(tag); });
        addAction(action);
    }
}

void TColorPopupMenu::chooseTag(int tag)
{
    if (tag != customTag) {
        m_selected = colorOf(tag);
        m_selectedTag = tag;
        emit OnSelectColor();
        return;
    }
    QColor chosen;
    if (nextCustomAnswer) {
        chosen = *nextCustomAnswer;
        // The prepared answer serves once; the next custom choice opens the dialog again.
        nextCustomAnswer.reset();
    } else {
        chosen = QColorDialog::getColor(m_custom, parentWidget(), {}, {});
    }
    // A cancelled dialog leaves the earlier selection and custom colour alone and emits no signal.
    if (!chosen.isValid())
        return;
    m_custom = chosen;
    m_selected = chosen;
    m_selectedTag = customTag;
    emit OnSelectColor();
}

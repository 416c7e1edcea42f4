#pragma once

#include <QColor>
#include <QMenu>
#include <QStringList>

#include <optional>

// The font-colour menu of the composers: 16 colours and, when DisplayCustom, a custom colour
// from the colour dialog; every item draws its swatch and, when DisplayNames, its name.
class TColorPopupMenu : public QMenu
{
    Q_OBJECT
public:
    static constexpr int customTag = -1;
    static constexpr int ItemHeight = 16;
    static constexpr int ItemWidth = 60;

    explicit TColorPopupMenu(QWidget *parent = nullptr);

    bool DisplayNames() const { return m_displayNames; }
    void setDisplayNames(bool on);
    bool DisplayCustom() const { return m_displayCustom; }
    void setDisplayCustom(bool on);
    // 1 Chinese names, 0 English.
    int Language() const { return m_language; }
    void setLanguage(int language);

    QColor SelectedColor() const { return m_selected; }
    QColor CustomColor() const { return m_custom; }
    // The item last chosen: 0 to 15, or customTag.
    int SelectedTag() const { return m_selectedTag; }

    static QColor colorOf(int tag);
    QString nameOf(int tag) const;
    QStringList names() const { return m_names; }

    // Chooses the item with this tag as a click does.
    void chooseTag(int tag);

    // Test seam: the colour the next custom dialog "returns"; an invalid colour is a cancel.
    static void setNextCustomAnswer(const QColor &color);

signals:
    void OnSelectColor();

private:
    void rebuildItems();
    void fillNames();

    bool m_displayNames = true;
    bool m_displayCustom = true;
    int m_language = 1;
    QColor m_selected = Qt::black;
    int m_selectedTag = 0;
    QColor m_custom = Qt::white;
    QStringList m_names;
};

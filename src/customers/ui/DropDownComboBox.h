#pragma once

#include <QAbstractItemView>
#include <QComboBox>
#include <QTimer>

// A combo box that reports the closing of its drop-down list, as the quick-entry lists act
// only once the user has finished choosing.
class DropDownComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit DropDownComboBox(QWidget *parent = nullptr)
        : QComboBox(parent)
    {
        // Qt closes the drop-down before it applies the picked item: the closing is reported
        // once the pick is in, so a reader of the box sees the new text.
        connect(this, &QComboBox::activated, this, &DropDownComboBox::reportClosedUp);
    }

    // Qt also calls this when the box itself hides (its window closing or being destroyed):
    // only a drop-down that was open closes up.
    void hidePopup() override
    {
        const bool wasOpen = view() && view()->isVisible();
        QComboBox::hidePopup();
        if (!wasOpen)
            return;
        m_closing = true;
        // Closed without a pick (Escape, a click elsewhere): reported after the current event.
        QTimer::singleShot(0, this, &DropDownComboBox::reportClosedUp);
    }

signals:
    void closedUp();

private:
    void reportClosedUp()
    {
        if (!m_closing)
            return;
        m_closing = false;
        emit closedUp();
    }

    bool m_closing = false;
};

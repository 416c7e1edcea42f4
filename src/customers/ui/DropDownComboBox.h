#pragma once

#include <QAbstractItemView>
#include <QComboBox>

// A combo box that reports the closing of its drop-down list, as the quick-entry lists act
// only once the user has finished choosing.
class DropDownComboBox : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    // Qt also calls this when the box itself hides (its window closing or being destroyed):
    // only a drop-down that was open closes up.
    void hidePopup() override
    {
        const bool wasOpen = view() && view()->isVisible();
        QComboBox::hidePopup();
        if (wasOpen)
            emit closedUp();
    }

signals:
    void closedUp();
};

#pragma once

#include <QComboBox>

// A combo box that reports the closing of its drop-down list, as the quick-entry lists act
// only once the user has finished choosing.
class DropDownComboBox : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    void hidePopup() override
    {
        QComboBox::hidePopup();
        emit closedUp();
    }

signals:
    void closedUp();
};

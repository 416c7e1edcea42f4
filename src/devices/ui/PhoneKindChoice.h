#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;

// The phone-type choice of the exchange windows: one radio item per kind, the first checked,
// or the Wi-Fi item when the device settings name the Wi-Fi phone and one is linked now.
class PhoneKindChoice : public QGroupBox
{
    Q_OBJECT
public:
    PhoneKindChoice(const char *objectName, const QStringList &items, int wifiIndex, QWidget *parent);

    int index() const;
    void setIndex(int index);

private:
    QButtonGroup *m_items;
};

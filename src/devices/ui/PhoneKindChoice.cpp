/*
 * A group of radio buttons whose ids are their positions in the given list, so index() and
 * setIndex() speak in list positions.
 */
#include "PhoneKindChoice.h"

#include "core/TDM_ADOConn.h"
#include "devices/DeviceService.h"
#include "devices/WifiLink.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

PhoneKindChoice::PhoneKindChoice(const char *objectName, const QStringList &items, int wifiIndex, QWidget *parent)
    : QGroupBox(QStringLiteral("手机类型"), parent)
    , m_items(new QButtonGroup(this))
{
    setObjectName(QString::fromLatin1(objectName));
    auto *layout = new QVBoxLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto *item = new QRadioButton(items.at(i), this);
        m_items->addButton(item, i);
        layout->addWidget(item);
    }
    // The first item is the fallback; the Wi-Fi item replaces it only if the setting, an active
    // hub and a linked phone all agree.
    setIndex(0);
    DeviceHub *hub = DeviceService::activeHub();
    if (DM_ADOConn().getPhoneType() == QStringLiteral("安卓(Wifi)") && hub && hub->wifi().isPhoneLinked())
        setIndex(wifiIndex);
}

int PhoneKindChoice::index() const
{
    // Gives -1 when no button is checked, as with an empty list.
    return m_items->checkedId();
}

void PhoneKindChoice::setIndex(int index)
{
    // A position outside the list finds no button and leaves the choice alone: with three items,
    // setIndex(5) changes nothing.
    if (QAbstractButton *item = m_items->button(index))
        item->setChecked(true);
}

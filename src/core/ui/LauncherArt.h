#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The main window's pictures, drawn rather than shipped: the six launcher buttons (normal and
// pressed), the launcher icons, the tray icons, and the purse and diamond of the reward row.
namespace LauncherArt {

QPixmap buttonPicture(const QString &resourceName, const QString &caption);
QIcon itemIcon(const QString &caption);
QPixmap purse();
QPixmap diamond();
QIcon trayIcon(bool locked);

} // namespace LauncherArt

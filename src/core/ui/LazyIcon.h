#pragma once

#include <QIcon>
#include <QProxyStyle>
#include <QSize>

#include <functional>

// Icons made when first painted: a window made before the login fills menus, launcher lists
// and the tray long before any of them is seen.
namespace LazyIcon {

// size: the one size the made icon has, answered without making it; empty asks the icon.
QIcon make(std::function<QIcon()> maker, QSize size = QSize());

} // namespace LazyIcon

// The application's style with its toolbar extension arrows made on first paint. Every menu bar
// asks for one as it is made, and finding the picture loads all of Qt's image format plugins.
class LazyIconStyle : public QProxyStyle
{
public:
    explicit LazyIconStyle(QStyle *base);

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};

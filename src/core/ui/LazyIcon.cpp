/*
 * Puts off making an icon until its picture is needed. LazyIcon::make() wraps a maker function in
 * an icon engine, which runs it on first need, keeps the result and passes painting on to it. A
 * size given beforehand lets the engine answer size questions without running the maker.
 * LazyIconStyle uses this for the two toolbar extension arrows.
 */
#include "LazyIcon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPointer>

namespace {

class LazyIconEngine : public QIconEngine
{
public:
    LazyIconEngine(std::function<QIcon()> maker, QSize size)
        : m_maker(std::move(maker))
        , m_size(size)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // The engine is asked in device pixels, while QIcon::pixmap() takes a logical size and
        // multiplies it: 96 at scale 2 is passed on as 48 at ratio 2.
        return icon().pixmap(size / scale, scale, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        if (m_size.isEmpty())
            return icon().actualSize(size, mode, state);
        // Shrinks but does not enlarge: a 48 by 48 icon gives 24 by 24 in a space of 32 by 24, and
        // stays 48 by 48 in 64 by 64.
        return m_size.width() > size.width() || m_size.height() > size.height()
            ? m_size.scaled(size, Qt::KeepAspectRatio)
            : m_size;
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return m_size.isEmpty() ? icon().availableSizes(mode, state) : QList<QSize>{m_size};
    }
    bool isNull() override { return m_size.isEmpty() && icon().isNull(); }
    // A copy taken before the icon is made runs the maker for itself; one taken later shares the
    // finished icon.
    QIconEngine *clone() const override { return new LazyIconEngine(*this); }

private:
    const QIcon &icon()
    {
        // A separate flag, since a maker may return a null icon; testing m_icon would run it again
        // each time.
        if (!m_made) {
            m_icon = m_maker();
            m_made = true;
        }
        return m_icon;
    }

    std::function<QIcon()> m_maker;
    QSize m_size;
    QIcon m_icon;
    bool m_made = false;
};

} // namespace

namespace LazyIcon {

QIcon make(std::function<QIcon()> maker, QSize size)
{
    return QIcon(new LazyIconEngine(std::move(maker), size));
}

} // namespace LazyIcon

LazyIconStyle::LazyIconStyle(QStyle *base)
    : QProxyStyle(base)
{
}

QIcon LazyIconStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption *option, const QWidget *widget) const
{
    if (standardIcon != SP_ToolBarHorizontalExtensionButton && standardIcon != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    // The arrow points by the layout direction, read when it is made; the widget may be gone by then.
    const QPointer<QStyle> base(baseStyle());
    // If the base style is destroyed before the first paint, the QPointer is null and the icon is
    // empty.
    return LazyIcon::make([base, standardIcon] { return base ? base->standardIcon(standardIcon) : QIcon(); });
}

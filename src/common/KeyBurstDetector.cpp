#include "KeyBurstDetector.h"

#include <QElapsedTimer>

#include <limits>

namespace {

qint64 sinceStart()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    // Offset so the first key of a run is never within a burst of "key 0".
    return timer.elapsed() + 1000000;
}

} // namespace

KeyBurstDetector::Variant KeyBurstDetector::Variant::catalogue()
{
    return Variant{};
}

KeyBurstDetector::Variant KeyBurstDetector::Variant::sale()
{
    Variant v;
    v.fastGapMs = 30;
    v.burstAfterChars = 2;
    v.swallowBurstKeys = true;
    return v;
}

KeyBurstDetector::Variant KeyBurstDetector::Variant::purchase()
{
    return sale();
}

KeyBurstDetector::Variant KeyBurstDetector::Variant::mainWindow()
{
    Variant v;
    v.fastGapMs = 30;
    v.burstAfterChars = 2;
    v.lineFeedPasses = true;
    return v;
}

KeyBurstDetector::KeyBurstDetector(Variant variant, TickSource ticks)
    : m_variant(variant)
{
    setTickSource(std::move(ticks));
}

void KeyBurstDetector::setTickSource(TickSource ticks)
{
    m_ticks = ticks ? std::move(ticks) : TickSource(sinceStart);
    m_anyKey = false; // times of another clock do not compare
}

qint64 KeyBurstDetector::now() const
{
    return m_ticks();
}

QChar KeyBurstDetector::characterOf(int key, const QString &text)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return QLatin1Char('\r');
    if (text.isEmpty())
        return {};
    const QChar first = text.at(0);
    if (first >= QLatin1Char(' ') || first == QLatin1Char('\n'))
        return first;
    return {};
}

KeyBurstDetector::Action KeyBurstDetector::feed(QChar key)
{
    return feed(key, now());
}

KeyBurstDetector::Action KeyBurstDetector::feed(QChar key, qint64 nowMs)
{
    // Half of a double-byte character, or any non-Latin text: an input method, never a scanner.
    if (key.unicode() >= 0x80) {
        m_released += release();
        return Action::Pass;
    }
    const qint64 gap = m_anyKey ? nowMs - m_lastKey : std::numeric_limits<qint64>::max();
    m_lastKey = nowMs;
    m_anyKey = true;

    const bool enter = key == QLatin1Char('\r');
    const bool lineFeed = key == QLatin1Char('\n');
    const bool burst = gap <= m_variant.fastGapMs
                       || (gap <= m_variant.slowGapMs && m_variant.burstAfterChars > 0
                           && m_buffer.size() >= m_variant.burstAfterChars);
    if (!burst) {
        m_released += release();
        // A typed Enter after a pause starts over with nothing buffered.
        m_buffer = enter || lineFeed ? QString() : QString(key);
        return Action::Pass;
    }
    if (enter)
        return Action::CodeComplete;
    if (lineFeed)
        return m_variant.lineFeedPasses ? Action::Pass : Action::Swallow;
    m_buffer.append(key);
    if (!m_variant.swallowBurstKeys)
        return Action::Pass;
    // The first key of the burst already reached the control: the second erases it. A buffer
    // begun inside a burst (just after a code) has let nothing through.
    if (m_buffer.size() == 2 && m_held.isEmpty()) {
        m_held = m_buffer;
        return Action::ReplaceByBackspace;
    }
    m_held.append(key);
    return Action::Swallow;
}

QString KeyBurstDetector::takeReleased()
{
    QString released;
    released.swap(m_released);
    return released;
}

QString KeyBurstDetector::release()
{
    QString held;
    held.swap(m_held);
    m_buffer.clear();
    return held;
}

QString KeyBurstDetector::takeCode()
{
    QString code;
    code.swap(m_buffer);
    m_held.clear();
    return code;
}

bool KeyBurstDetector::lastKeysWereScan() const
{
    return lastKeysWereScan(now());
}

bool KeyBurstDetector::lastKeysWereScan(qint64 nowMs) const
{
    return m_anyKey && nowMs - m_lastKey < m_variant.slowGapMs && m_buffer.size() >= 3;
}

#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

// Tells a keyboard-emulating scanner or card reader, which types a whole code and Enter a few
// milliseconds per key, from a person typing. A window feeds it every typed character from an
// event filter and does what it answers with the key; a finished code is taken afterwards.
class KeyBurstDetector
{
public:
    enum class Action {
        Pass,               // the key reaches the control
        Swallow,            // the key is dropped
        ReplaceByBackspace, // the key is dropped and a Backspace goes in its place
        CodeComplete,       // Enter ended a burst: the key is dropped, takeCode() has the code
    };

    // How one kind of window reads its bursts.
    struct Variant {
        int slowGapMs = 100;        // a longer gap starts a new buffer: a person typed
        int fastGapMs = 100;        // a gap this short always counts as a burst
        int burstAfterChars = 0;    // with this many buffered, any gap up to slowGapMs counts (0: never)
        bool swallowBurstKeys = false; // burst keys never reach the control, the second is a Backspace
        bool lineFeedPasses = false;

        // Goods catalogue and picker: every key within 100 ms is a burst and still passes.
        static Variant catalogue();
        // Sale and purchase editors: 30 ms, or two buffered; the burst is kept out of the cells.
        static Variant sale();
        static Variant purchase();
        // Main window card numbers: as the editors, but every key except the final Enter passes.
        static Variant mainWindow();
    };

    using TickSource = std::function<qint64()>; // milliseconds, only ever differences

    explicit KeyBurstDetector(Variant variant, TickSource ticks = {});

    // What a key press feeds the detector: either Enter key as '\r', a line feed as itself, a
    // character from the space up as itself; null for keys a scanner never types (Tab, Escape,
    // Backspace, bare modifiers).
    static QChar characterOf(int key, const QString &text);

    Action feed(QChar key);
    Action feed(QChar key, qint64 nowMs);

    // The buffered characters; emptied.
    QString takeCode();
    QString buffer() const { return m_buffer; }
    void clear()
    {
        m_buffer.clear();
        m_held.clear();
    }

    // Where burst keys are swallowed: the characters of the buffer the control has not got (the
    // first one too, once the Backspace erased it). A burst that turns out to be no code gives
    // them back, so no typed key is ever lost.
    QString heldBack() const { return m_held; }
    // What a burst ended by a pause held back; the buffer starts over. Taken by the feed that
    // starts a new buffer too: hand these to the control before that key.
    QString takeReleased();
    // Ends the current burst as typing: the characters held back.
    QString release();

    // A click that comes this close after a burst of 3 or more is the scanner's Enter reaching
    // a default button.
    bool lastKeysWereScan() const;
    bool lastKeysWereScan(qint64 nowMs) const;

    // The next key after a change of clock starts a new buffer.
    void setTickSource(TickSource ticks);
    qint64 now() const;

private:
    Variant m_variant;
    TickSource m_ticks;
    QString m_buffer;
    QString m_held;
    QString m_released;
    qint64 m_lastKey = 0;
    bool m_anyKey = false;
};

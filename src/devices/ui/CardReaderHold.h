#pragma once

#include <QString>

class CardReader;
class QWidget;

// A card window's hold on the reader from opening to closing: no swipe is taken meanwhile, and
// closing re-arms the reader's own card detection.
class CardReaderHold
{
public:
    // The program's reader, or the one given; none: every check fails.
    explicit CardReaderHold(CardReader *reader = nullptr);
    ~CardReaderHold() { release(); }
    CardReaderHold(const CardReaderHold &) = delete;
    CardReaderHold &operator=(const CardReaderHold &) = delete;

    CardReader *reader() const { return m_reader; }
    // Why the reader cannot be used, or empty after its detection was stopped ("0115").
    QString check();
    // The card taken up and laid again must be the registered one; says why not over window.
    bool checkRegisteredCard(QWidget *window, const QString &registered);
    // Once: the hold ends, and an open port gets "0101" and "021326".
    void release();

private:
    CardReader *m_reader;
    bool m_held = false;
};

#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QKeyEvent;
class QWidget;

// Lets a field take only some typed characters. It decides by the key: editing keys (Backspace,
// Delete, which carries the text 0x7f under X11, cursor keys, Enter, Tab, Esc) and shortcuts
// (Ctrl+C/V/A/X/Z) always reach the field; only a printable character can be refused. Pasting is
// not filtered. The field takes no input method, whose text would pass by the keys.
class CharacterFilter : public QObject
{
    Q_OBJECT
public:
    using Accepts = std::function<bool(QChar)>;

    static CharacterFilter *install(QWidget *field, Accepts accepts);
    // Only these characters.
    static CharacterFilter *install(QWidget *field, const QString &characters);

    static bool passes(const QKeyEvent *key, const Accepts &accepts);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CharacterFilter(QWidget *field, Accepts accepts);
    Accepts m_accepts;
};

/*
 * Watches a field's key presses and drops those whose text the accept function refuses. install
 * creates and attaches the filter, and eventFilter puts each key press to passes, which can also
 * be called alone.
 */
#include "CharacterFilter.h"

#include <QKeyEvent>
#include <QWidget>

CharacterFilter::CharacterFilter(QWidget *field, Accepts accepts)
    : QObject(field)
    , m_accepts(std::move(accepts))
{
}

CharacterFilter *CharacterFilter::install(QWidget *field, Accepts accepts)
{
    // The field is the filter's parent and deletes it, so callers need not keep the pointer.
    auto *filter = new CharacterFilter(field, std::move(accepts));
    field->setAttribute(Qt::WA_InputMethodEnabled, false);
    field->installEventFilter(filter);
    return filter;
}

CharacterFilter *CharacterFilter::install(QWidget *field, const QString &characters)
{
    return install(field, [characters](QChar c) { return characters.contains(c); });
}

bool CharacterFilter::passes(const QKeyEvent *key, const Accepts &accepts)
{
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return true;
    const QString typed = key->text();
    // Keys without text, such as the cursor keys, skip the loop and pass. One refused character
    // drops the whole key press.
    for (const QChar c : typed) {
        // Control characters are keys, not text: Backspace 0x08, Delete 0x7f, Enter, Tab, Esc.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            continue;
        if (!accepts(c))
            return false;
    }
    return true;
}

bool CharacterFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && !passes(static_cast<QKeyEvent *>(event), m_accepts))
        return true;
    return QObject::eventFilter(watched, event);
}

/*
 * A text field whose fixed height follows its number of lines: edits and cursor moves both lead to
 * fitHeight, and edits also emit edited.
 */
#include "GrowingTextField.h"

#include <QScrollBar>
#include <QTextBlock>

GrowingTextField::GrowingTextField(QWidget *parent)
    : QPlainTextEdit(parent)
{
    // Without wrapping, one text block is one visible line, so fitHeight can count blocks.
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedHeight(heightForLines(1));
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        fitHeight();
        emit edited();
    });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &GrowingTextField::fitHeight);
}

int GrowingTextField::heightForLines(int lines)
{
    // The bound keeps the formula in its rising range: six lines count as 4 and give 64, where 6 *
    // (28 - 18) would shrink to 60.
    const int n = qBound(1, lines, 4);
    return n * (28 - 3 * n);
}

void GrowingTextField::fitHeight()
{
    const int lines = qMax(document()->blockCount(), textCursor().blockNumber() + 1);
    setFixedHeight(heightForLines(lines));
    if (lines > 4) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    } else {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
}

void GrowingTextField::setText(const QString &text)
{
    setPlainText(text);
}

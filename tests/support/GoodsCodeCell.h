#pragma once

#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

// Opens the goods editor's 货号 cell at index, types code into it and tells whether every digit
// shows: the first at the left margin, the last before the pick button. Empty when it does,
// else what was seen.
inline QString typedCodeShowsWhole(QTableView *grid, const QModelIndex &index, const QString &code)
{
    grid->setCurrentIndex(index);
    grid->edit(index);
    QToolButton *ellipsis = nullptr;
    if (!QTest::qWaitFor([&] {
            ellipsis = grid->findChild<QToolButton *>(QStringLiteral("pickGoods"));
            return ellipsis && ellipsis->isVisible();
        }))
        return QStringLiteral("no pick button in the cell");
    auto *cell = qobject_cast<QLineEdit *>(ellipsis->parentWidget());
    if (!cell)
        return QStringLiteral("the pick button is not in a line edit");
    cell->setText(code);
    cell->end(false);
    // QLineEdit keeps 2 px each side of its text; the ellipsis holds the right margin.
    const int textRoom = cell->contentsRect().width() - cell->textMargins().left() - cell->textMargins().right() - 2 * 2;
    const int needed = cell->fontMetrics().horizontalAdvance(code);
    if (textRoom < needed)
        return QStringLiteral("%1 px for %2 px").arg(textRoom).arg(needed);
    // Nothing scrolled out: the first digit is at the left, the last ends left of the ellipsis.
    if (cell->cursorPositionAt(QPoint(cell->textMargins().left() + 3, cell->height() / 2)) != 0)
        return QStringLiteral("the first digits scrolled out");
    if (cell->cursorPositionAt(QPoint(ellipsis->geometry().left() - 1, cell->height() / 2)) != code.size())
        return QStringLiteral("the last digits hide under the pick button");
    if (ellipsis->geometry().right() >= cell->width())
        return QStringLiteral("the pick button runs past the cell");
    return {};
}

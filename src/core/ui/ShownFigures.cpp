/*
 * Keeps a list of owners, each with the action that empties it; the typed add overloads just
 * supply that action.
 */
#include "ShownFigures.h"

#include "GridFooter.h"
#include "Prompt.h"
#include "core/RecordTableModel.h"

#include <QLabel>
#include <QLineEdit>

ShownFigures &ShownFigures::add(RecordTableModel *grid)
{
    // Handing the model its own field names with no rows is what keeps the columns.
    return add(grid, [grid] { grid->setRows(grid->fieldNames(), {}); });
}

ShownFigures &ShownFigures::add(GridFooter *footer)
{
    return add(footer, [footer] { footer->clear(); });
}

ShownFigures &ShownFigures::add(QLineEdit *box)
{
    return add(box, [box] { box->clear(); });
}

ShownFigures &ShownFigures::add(QLabel *label)
{
    return add(label, [label] { label->clear(); });
}

ShownFigures &ShownFigures::add(QLabel *label, const QString &designText)
{
    return add(label, [label, designText] { label->setText(designText); });
}

ShownFigures &ShownFigures::add(QObject *owner, std::function<void()> clear)
{
    m_figures.append({owner, std::move(clear)});
    return *this;
}

void ShownFigures::clear() const
{
    for (const Figure &figure : m_figures) {
        // The actions hold plain pointers, so this test is what keeps them from touching a
        // destroyed object.
        if (figure.owner)
            figure.clear();
    }
}

void ShownFigures::fail(QWidget *window, const QString &explanation) const
{
    clear();
    Prompt::error(window, explanation);
}

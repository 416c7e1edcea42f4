/*
 * Tells whether a grid's columns have been rearranged and carries the arrangement between grid and
 * file. currentLayout takes a snapshot in screen order, apply puts one back, and m_unchanged holds
 * the snapshot that isChanged compares against. restore, a successful save and, where nothing had
 * changed before, keepAcross renew that baseline, so the program's own changes there do not raise
 * the closing question.
 */
#include "GridLayoutKeeper.h"

#include "Prompt.h"
#include "core/GridColumn.h"

#include <QHeaderView>
#include <QTableView>

GridLayoutKeeper::GridLayoutKeeper(QTableView *view, const QString &iniPath, const QString &section)
    : QObject(view)
    , m_view(view)
    , m_path(iniPath)
    , m_section(section)
{
    m_unchanged = currentLayout();
}

QString GridLayoutKeeper::fieldOf(int logical) const
{
    const QAbstractItemModel *model = m_view->model();
    if (!model)
        return {};
    const QString field = model->headerData(logical, Qt::Horizontal, GridFieldRole).toString();
    return field.isEmpty() ? model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString() : field;
}

GridLayout GridLayoutKeeper::currentLayout() const
{
    GridLayout layout;
    const QHeaderView *header = m_view->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        GridColumnState column;
        column.field = fieldOf(logical);
        column.hidden = header->isSectionHidden(logical);
        // A hidden section reports no width; it keeps the grid's own when shown again.
        column.width = column.hidden ? -1 : header->sectionSize(logical);
        layout.append(column);
    }
    return layout;
}

void GridLayoutKeeper::apply(const GridLayout &layout)
{
    QHeaderView *header = m_view->horizontalHeader();
    // Columns are placed from left to right, so those already placed are not shifted again. From A
    // B C, the layout C A B moves C from 2 to 0, after which A and B already stand right. Fields
    // the grid lacks are skipped.
    for (int target = 0; target < layout.size(); ++target) {
        int logical = -1;
        for (int i = 0; i < header->count(); ++i) {
            if (fieldOf(i).compare(layout.at(target).field, Qt::CaseInsensitive) == 0) {
                logical = i;
                break;
            }
        }
        if (logical < 0)
            continue;
        if (header->visualIndex(logical) != target)
            header->moveSection(header->visualIndex(logical), target);
        header->setSectionHidden(logical, layout.at(target).hidden);
        if (layout.at(target).width > 0 && !layout.at(target).hidden)
            header->resizeSection(logical, layout.at(target).width);
    }
}

void GridLayoutKeeper::restore()
{
    const GridLayout saved = GridLayoutFile::read(m_path, m_section);
    if (!saved.isEmpty())
        apply(GridLayoutFile::merge(currentLayout(), saved));
    markUnchanged();
}

bool GridLayoutKeeper::save(QString *error)
{
    // A failed write leaves the baseline alone, so the layout still counts as changed.
    if (!GridLayoutFile::write(m_path, m_section, currentLayout(), error))
        return false;
    markUnchanged();
    return true;
}

void GridLayoutKeeper::keepAcross(const std::function<void()> &reload)
{
    const bool wasChanged = isChanged();
    const GridLayout before = currentLayout();
    reload();
    apply(before);
    // If the layout had already been changed, the old baseline stays, so the closing question is
    // still asked.
    if (!wasChanged)
        markUnchanged();
}

bool GridLayoutKeeper::askToSave(QWidget *parent, const QString &question)
{
    // False covers three cases: nothing changed, the user declined, or the write failed, which is
    // shown.
    if (!isChanged())
        return false;
    if (Prompt::ask(parent, question, QStringLiteral("提示"), Prompt::YesNo) != Prompt::Yes)
        return false;
    QString error;
    if (!save(&error)) {
        Prompt::error(parent, error);
        return false;
    }
    return true;
}

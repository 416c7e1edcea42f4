#pragma once

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class GridFooter;
class QLabel;
class QLineEdit;
class QWidget;
class RecordTableModel;

// What a statistic window shows of its last run: grids with their footers, figure boxes and
// labels, cleared in the order added. A run that fails clears all of them before it says why,
// so no figure of an earlier period stands beside the explanation under the new dates.
class ShownFigures
{
public:
    ShownFigures &add(RecordTableModel *grid); // its rows go, its columns stay
    ShownFigures &add(GridFooter *footer);     // after its grid: no sums, not sums of 0
    ShownFigures &add(QLineEdit *box);
    ShownFigures &add(QLabel *label);
    // A label that reads designText before any run ("记录数：", a caption): back to it.
    ShownFigures &add(QLabel *label, const QString &designText);
    // Anything else a run fills (a chart), emptied by clear while owner lives.
    ShownFigures &add(QObject *owner, std::function<void()> clear);

    void clear() const;
    // clear(), then the explanation as an error over window.
    void fail(QWidget *window, const QString &explanation) const;

private:
    struct Figure {
        QPointer<QObject> owner;
        std::function<void()> clear;
    };
    QList<Figure> m_figures;
};

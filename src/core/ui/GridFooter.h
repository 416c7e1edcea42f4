#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

class GridView;

// The strip under a grid with the sums of its summed columns, each under its column: it
// follows the columns as they are resized, moved, hidden and scrolled.
class GridFooter : public QWidget
{
    Q_OBJECT
public:
    explicit GridFooter(GridView *view, QWidget *parent = nullptr);

    // Text for the first shown column when that column has no sum ("合计"), or for the
    // column of that field wherever it is shown.
    void setCaption(const QString &caption, const QString &underField = {});

    // Where the column's cell lies in this strip; empty for a hidden column.
    QRect cellRect(int column) const;
    QString cellText(int column) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Sums again (after the model's rows changed).
    void refresh();
    // No sums, the caption alone, until the rows change again: a run that failed has no total,
    // not a total of 0.
    void clear();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int firstShownColumn() const;
    void connectModel();

    QPointer<GridView> m_view;
    QString m_caption;
    QString m_captionField;
    QStringList m_sums; // by column; empty where none is shown
};

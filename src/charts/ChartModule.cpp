// The chart module: Qt Charts behind Chart::Kit, opened through Chart::kit() when a statistic
// first shows a chart.
#include "core/ui/ChartKit.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QFontMetricsF>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QValueAxis>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

const QColor barColor(Qt::red);
const QColor pieColor(Qt::green);
const QColor lineColor(Qt::red);

// One chart with the bar and pie series over the same labels and the line over its days; the
// kind shows one and hides the others.
class ChartPicture
{
public:
    explicit ChartPicture(QChart *chart) : m_chart(chart)
    {
        m_chart->legend()->hide();
        m_chart->setAnimationOptions(QChart::NoAnimation);
        m_chart->setBackgroundBrush(Qt::white);
        // The value marks are our own items: a series shows its labels for every bar or for none,
        // and a month without a value gets no mark.
        m_bars = new QBarSeries;
        // The chart owns each series and axis once it is added. A series can attach only to an
        // axis that is already in the same chart, so adding comes before attachAxis throughout.
        m_pie = new QPieSeries;
        m_chart->addSeries(m_bars);
        m_chart->addSeries(m_pie);
        // The bars' places without anything drawn: the labels under them are our own items too,
        // since the axis cuts a label wider than its room to "10..." and does not make room for
        // one standing upright.
        m_categories = new QBarCategoryAxis;
        m_categories->setLineVisible(false);
        m_categories->setGridLineVisible(false);
        m_categories->setLabelsVisible(false);
        m_chart->addAxis(m_categories, Qt::AlignBottom);
        m_bars->attachAxis(m_categories);
        // The bars' heights need a value range; its axis is never drawn.
        m_values = new QValueAxis;
        m_values->setVisible(false);
        m_chart->addAxis(m_values, Qt::AlignLeft);
        m_bars->attachAxis(m_values);
        m_line = new QLineSeries;
        m_line->setColor(lineColor);
        m_line->setPointsVisible(false);
        m_chart->addSeries(m_line);
        m_days = new QDateTimeAxis;
        m_days->setFormat(QStringLiteral("yyyy-MM-dd"));
        m_chart->addAxis(m_days, Qt::AlignBottom);
        m_line->attachAxis(m_days);
        m_lineValues = new QValueAxis;
        m_lineValues->setLabelFormat(QStringLiteral("%.0f"));
        m_chart->addAxis(m_lineValues, Qt::AlignLeft);
        m_line->attachAxis(m_lineValues);
        // Kept before any room for labels is added. fitLabels starts from these margins each time,
        // so the bottom margin cannot grow from call to call.
        m_margins = m_chart->margins();
        // Marks and labels are plain child items that the chart does not lay out, so they are
        // fitted and placed again whenever the plot moves or changes size.
        QObject::connect(m_chart, &QChart::plotAreaChanged, m_chart, [this] {
            fitLabels();
            placeMarks();
        });
    }

    // Fills all three series whatever kind is shown, so that setKind only has to switch
    // visibility. Bars, categories, labels and marks share one index, the place in data.labels.
    void setData(const Chart::Data &data)
    {
        m_data = data;
        m_chart->setTitle(data.title);
        m_bars->clear();
        auto *set = new QBarSet(QString());
        set->setColor(barColor);
        set->setLabelColor(Qt::black);
        // A missing value still adds a bar of height 0; leaving it out would shift the later bars
        // to the wrong labels.
        for (qsizetype i = 0; i < data.labels.size(); ++i)
            set->append(i < data.barValues.size() ? data.barValues.at(i).value_or(0) : 0);
        m_bars->append(set);
        m_categories->clear();
        m_categories->append(data.labels);
        // Deleting an item also takes it out of the chart's scene. The list is emptied at once,
        // because fitLabels walks it.
        qDeleteAll(m_labels);
        m_labels.clear();
        for (const QString &text : data.labels)
            m_labels.append(new QGraphicsSimpleTextItem(text, m_chart));
        fitLabels();
        // Starting both at 0 keeps the zero line in the range. Values 50 and 100 give a margin of
        // 12 and the range 0 to 112; values -20 and 80 also give 12, and the range -32 to 92.
        double low = 0;
        double high = 0;
        for (int i = 0; i < set->count(); ++i) {
            low = qMin(low, set->at(i));
            high = qMax(high, set->at(i));
        }
        // With no bars, or all of them 0, the range would have no height; it becomes 0 to 1.12
        // instead.
        if (high <= low)
            high = low + 1;
        // Room above the highest bar (and below the lowest) for its value.
        const double margin = (high - low) * 0.12;
        m_values->setRange(low < 0 ? low - margin : 0, high + margin);
        qDeleteAll(m_marks);
        m_marks.clear();
        for (qsizetype i = 0; i < data.labels.size(); ++i) {
            // The optional is kept here, unlike for the bar itself: a value of 0 gets the mark
            // "0", while a missing one gets an empty text, which setKind later takes as the sign
            // to keep the mark hidden.
            const std::optional<double> value = i < data.barValues.size() ? data.barValues.at(i) : std::nullopt;
            auto *mark = new QGraphicsSimpleTextItem(value ? QString::number(*value) : QString(), m_chart);
            mark->setVisible(bool(value));
            m_marks.append(mark);
        }
        // A new value range moves the bar tops even when the plot area stays the same, and then no
        // plotAreaChanged arrives to place the marks.
        placeMarks();
        m_pie->clear();
        for (qsizetype i = 0; i < data.labels.size(); ++i) {
            auto *slice = m_pie->append(data.labels.at(i), i < data.pieValues.size() ? data.pieValues.at(i) : 0);
            slice->setColor(pieColor);
            slice->setBorderColor(Qt::white);
        }
        // The sum is right only once every slice is in, so the percentages need a second pass.
        // Values 1 and 3 are labelled 25.0% and 75.0%; a sum of 0 gives 0.0% for each.
        const double sum = m_pie->sum();
        for (QPieSlice *slice : m_pie->slices()) {
            const double percent = sum > 0 ? slice->value() * 100 / sum : 0;
            slice->setLabel(slice->label() + QLatin1Char(' ') + QString::number(percent, 'f', 1) + QLatin1Char('%'));
        }
        // This acts on the slices present now, so it has to follow the appends.
        m_pie->setLabelsVisible(true);
        m_chart->setTitleBrush(data.titleColor.isValid() ? data.titleColor : QColor(Qt::black));
        QList<QPointF> points;
        // Stops at the shorter of the two lists. A day becomes the milliseconds of its local
        // midnight, the same moment the date axis uses for its ends.
        for (qsizetype i = 0; i < data.lineDays.size() && i < data.lineValues.size(); ++i)
            points << QPointF(double(data.lineDays.at(i).startOfDay().toMSecsSinceEpoch()), data.lineValues.at(i));
        m_line->replace(points);
        // The ends are taken from the first and last entries without sorting, so the days are
        // expected in ascending order. Without days the axis keeps its earlier range.
        if (!data.lineDays.isEmpty()) {
            // One day alone still needs a span for its axis.
            const QDate first = data.lineDays.first();
            const QDate last = std::max(data.lineDays.last(), first.addDays(1));
            m_days->setRange(first.startOfDay(), last.startOfDay());
        }
        // A maximum of 0 or less would leave the axis without a span, so it then runs from 0 to 1.
        m_lineValues->setRange(0, data.lineMaximum > 0 ? data.lineMaximum : 1);
        // The items just created know nothing of the current kind; without this call new bar
        // labels would show over a pie or line chart.
        setKind(m_kind);
    }

    void setKind(Chart::Kind kind)
    {
        m_kind = kind;
        m_bars->setVisible(kind == Chart::Kind::Bar);
        m_categories->setVisible(kind == Chart::Kind::Bar);
        // The bars' value axis stays hidden for the bar kind too; it only scales them.
        m_values->setVisible(false);
        m_pie->setVisible(kind == Chart::Kind::Pie);
        m_line->setVisible(kind == Chart::Kind::Line);
        m_days->setVisible(kind == Chart::Kind::Line);
        m_lineValues->setVisible(kind == Chart::Kind::Line);
        for (QGraphicsSimpleTextItem *mark : m_marks)
            mark->setVisible(kind == Chart::Kind::Bar && !mark->text().isEmpty());
        for (QGraphicsSimpleTextItem *label : m_labels)
            label->setVisible(kind == Chart::Kind::Bar);
        // Going to bars makes room for the labels under the plot, and leaving them gives that room
        // back.
        fitLabels();
    }

    const Chart::Data &data() const { return m_data; }
    Chart::Kind kind() const { return m_kind; }

    // Reports the state of the chart objects themselves, not the data handed in; only lineDays is
    // copied from m_data. A missing bar value therefore appears as 0 in barValues and is told
    // apart by its empty entry in barMarks.
    Chart::Shown shown() const
    {
        Chart::Shown out;
        out.title = m_chart->title();
        out.kind = m_kind;
        out.barVisible = m_bars->isVisible();
        out.pieVisible = m_pie->isVisible();
        out.barLabels = m_categories->categories();
        for (QBarSet *set : m_bars->barSets()) {
            for (int i = 0; i < set->count(); ++i)
                out.barValues << set->at(i);
            out.barColor = set->color();
        }
        // A hidden mark adds an empty string, so that barMarks keeps the same indexes as
        // barLabels.
        for (const QGraphicsSimpleTextItem *mark : m_marks)
            out.barMarks << (mark->isVisible() ? mark->text() : QString());
        for (QPieSlice *slice : m_pie->slices()) {
            out.pieLabels << slice->label();
            out.pieValues << slice->value();
            out.pieColor = slice->color();
            out.pieMarks = slice->isLabelVisible();
        }
        out.lineDays = m_data.lineDays;
        for (const QPointF &point : m_line->points())
            out.lineValues << point.y();
        out.lineColor = m_line->color();
        out.linePoints = m_line->pointsVisible();
        out.dateAxis = m_line->isVisible() && m_days->isVisible();
        out.lineMaximum = m_lineValues->max();
        out.titleColor = m_chart->titleBrush().color();
        out.legendVisible = m_chart->legend()->isVisible();
        // Counts only axes that draw a line or grid. The categories axis has both switched off and
        // the bars' value axis is hidden, so a bar chart adds nothing here.
        for (QAbstractAxis *axis : m_chart->axes()) {
            if (axis->isVisible() && (axis->isLineVisible() || axis->isGridLineVisible()))
                ++out.axes;
        }
        for (const QGraphicsSimpleTextItem *label : m_labels) {
            if (label->isVisible()) {
                out.axisLabels << label->text();
                // The scene rectangle includes the rotation, so an upright label gives a tall,
                // narrow box.
                out.axisLabelBoxes << label->sceneBoundingRect();
            }
        }
        return out;
    }

private:
    // Each label under its bar, level while it fits the bar's width, else upright, in a smaller
    // type where even that does not fit; the chart keeps room for them under its plot.
    void fitLabels()
    {
        const qsizetype count = m_labels.size();
        const QRectF plot = m_chart->plotArea();
        // Without labels, without a laid-out plot or for another kind there is nothing to fit, and
        // the original margins come back.
        if (count == 0 || !plot.isValid() || m_kind != Chart::Kind::Bar) {
            if (m_chart->margins() != m_margins)
                m_chart->setMargins(m_margins);
            return;
        }
        // The width of one bar's place less a gap of 2: a plot 600 wide with 12 labels leaves 48
        // for each.
        const qreal room = plot.width() / qreal(count) - 2;
        // Each run starts from the axis's full-size font, so labels grow back when the chart gets
        // wider.
        QFont font = m_categories->labelsFont();
        bool upright = false;
        for (;;) {
            const QFontMetricsF metrics(font);
            qreal widest = 0;
            for (const QGraphicsSimpleTextItem *label : m_labels)
                widest = qMax(widest, metrics.horizontalAdvance(label->text()));
            // Decided anew for each size, so a smaller type may let the labels lie level again. An
            // upright label needs only its line height across. The search ends at 5 points or
            // less, even if the labels still do not fit; a font sized in pixels reports -1 and
            // ends it at once.
            upright = widest > room;
            if (!upright || metrics.height() <= room || font.pointSizeF() <= 5)
                break;
            font.setPointSizeF(font.pointSizeF() - 0.5);
        }
        qreal depth = 0;
        for (QGraphicsSimpleTextItem *label : m_labels) {
            label->setFont(font);
            label->setRotation(upright ? -90 : 0);
            // boundingRect is in the item's own coordinates and ignores the rotation, so the depth
            // of an upright label is its width.
            const QRectF box = label->boundingRect();
            depth = qMax(depth, upright ? box.width() : box.height());
        }
        QMargins margins = m_margins;
        // The 6 covers the gap of 4 that placeLabels leaves under the plot and 2 to spare: a depth
        // of 41.3 gives 42 + 6 = 48.
        margins.setBottom(qMax(m_margins.bottom(), int(std::ceil(depth)) + 6));
        // The comparison ends the repetition: setting margins changes the plot area, which calls
        // this method again, and equal margins are not set a second time.
        if (m_chart->margins() != margins)
            m_chart->setMargins(margins); // lays the chart out again, and this runs once more
        placeLabels();
    }

    void placeLabels()
    {
        const qreal top = m_chart->plotArea().bottom() + 4;
        for (qsizetype i = 0; i < m_labels.size(); ++i) {
            QGraphicsSimpleTextItem *label = m_labels.at(i);
            // On a category axis the bar group with index i is centred at x = i, so the index
            // itself is mapped to a position.
            const qreal centre = m_chart->mapToPosition(QPointF(double(i), 0), m_bars).x();
            const QRectF box = label->boundingRect();
            if (label->rotation() == 0)
                label->setPos(centre - box.width() / 2, top);
            else
                label->setPos(centre - box.height() / 2, top + box.width());
        }
    }

    // Each mark centred above its bar (below one under zero).
    void placeMarks()
    {
        for (qsizetype i = 0; i < m_marks.size(); ++i) {
            QGraphicsSimpleTextItem *mark = m_marks.at(i);
            // A bar without a value has a hidden mark, placed at the zero line like that of a 0.
            const double value = i < m_data.barValues.size() ? m_data.barValues.at(i).value_or(0) : 0;
            const QPointF top = m_chart->mapToPosition(QPointF(double(i), value), m_bars);
            const QRectF box = mark->boundingRect();
            // y grows downwards: for a bar top at 100 and a mark 14 high, a positive value puts
            // the mark at 84, and a negative one puts it at 102, under the bar's end.
            const double y = value < 0 ? top.y() + 2 : top.y() - box.height() - 2;
            mark->setPos(top.x() - box.width() / 2, y);
        }
    }

    QChart *m_chart;
    // Marks and labels are child items of the chart with one entry for each of data.labels;
    // setData replaces them all.
    QList<QGraphicsSimpleTextItem *> m_marks;
    QList<QGraphicsSimpleTextItem *> m_labels;
    QMargins m_margins;
    QBarSeries *m_bars;
    QBarCategoryAxis *m_categories;
    QValueAxis *m_values;
    QPieSeries *m_pie;
    QLineSeries *m_line;
    QDateTimeAxis *m_days;
    QValueAxis *m_lineValues;
    // placeMarks needs the values again at each layout, and ChartView::image draws a second chart
    // from this copy.
    Chart::Data m_data;
    Chart::Kind m_kind = Chart::Kind::Bar;
};

// Draws the data in a view and picture of its own, so no chart on screen is touched. A non-null
// shown receives the state of the very chart that was drawn.
QImage drawn(const Chart::Data &data, Chart::Kind kind, const QSize &size, Chart::Shown *shown = nullptr)
{
    QChartView view;
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.setRenderHint(QPainter::Antialiasing);
    ChartPicture picture(view.chart());
    picture.setData(data);
    picture.setKind(kind);
    // Laid out at the size wanted without showing a window: the scene alone is drawn.
    const QRectF area(QPointF(0, 0), QSizeF(size));
    // Labels that stand upright change the axis's height, which lays the chart out once more:
    // on screen the event loop does that, here it is done until nothing changes.
    view.chart()->setGeometry(area);
    // Each pass lays the chart out and compares the plot area with the one before. The first pass
    // never ends the loop, since the layout must run at least twice to show that it has settled;
    // four passes are the limit.
    for (int pass = 0; pass < 4; ++pass) {
        const QRectF plot = view.chart()->plotArea();
        view.chart()->layout()->activate();
        if (pass > 0 && view.chart()->plotArea() == plot)
            break;
    }
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is returned.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The same rectangle as source and target draws the scene unscaled.
        view.scene()->render(&painter, area, area);
    }
    if (shown)
        *shown = picture.shown();
    return image;
}

// The chart widget on screen. The base class is built before m_picture, so chart() already exists
// when the picture is set up on it.
class ChartView : public QChartView, public Chart::View
{
public:
    explicit ChartView(QWidget *parent) : QChartView(parent), m_picture(chart())
    {
        setRenderHint(QPainter::Antialiasing);
        setRubberBand(QChartView::NoRubberBand);
        setMinimumSize(320, 220);
    }

    QWidget *widget() override { return this; }
    void setData(const Chart::Data &data) override { m_picture.setData(data); }
    void setKind(Chart::Kind kind) override { m_picture.setKind(kind); }
    Chart::Shown shown() const override { return m_picture.shown(); }
    QImage image(const QSize &size) const override
    {
        QSize wanted = size;
        // A size with a width or height of 0 or less means the widget's own size, but at least the
        // minimum: a widget of 200 by 300 is drawn at 320 by 300.
        if (wanted.isEmpty())
            wanted = QChartView::size().expandedTo(minimumSize());
        return drawn(m_picture.data(), m_picture.kind(), wanted);
    }

private:
    ChartPicture m_picture;
};

class QtKit : public Chart::Kit
{
public:
    Chart::View *create(QWidget *parent) override { return new ChartView(parent); }
    QImage render(const Chart::Data &data, Chart::Kind kind, const QSize &size, Chart::Shown *shown) override
    {
        return drawn(data, kind, size, shown);
    }
};

} // namespace

// C linkage keeps the symbol's name unmangled, so it can be looked up by this name. The kit is a
// static object: callers share it and must not delete it.
extern "C" Q_DECL_EXPORT Chart::Kit *tavoliChartKit()
{
    static QtKit kit;
    return &kit;
}

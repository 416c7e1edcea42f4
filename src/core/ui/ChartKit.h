#pragma once

#include <QColor>
#include <QDate>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

class QPainter;
class QWidget;

// Statistic charts on Qt Charts, in a module beside the program (libtavoli_charts.so) opened the
// first time a chart is shown: QtCharts and the OpenGL libraries it brings stay out of every
// start. A chart is fed plain data and shows one kind at a time: red bars with their values, or
// green pie slices with label and percentage, without axes; or a red line over a date axis up to
// a given maximum, without points. No legend, 3D or zoom.
namespace Chart {

enum class Kind { Bar, Pie, Line };

struct Data {
    QString title;
    QStringList labels;
    QList<std::optional<double>> barValues; // per label; none draws no bar for it
    QList<double> pieValues;                // per label
    QList<QDate> lineDays;                  // the line's points, ascending
    QList<double> lineValues;               // per day
    double lineMaximum = 0;                 // the top of the value axis
    QColor titleColor;                      // black when not set
};

// What a chart holds, read back from its series.
struct Shown {
    QString title;
    Kind kind = Kind::Bar;
    bool barVisible = false;
    bool pieVisible = false;
    QStringList barLabels;
    QList<double> barValues;
    QStringList barMarks; // the value shown above each bar; empty where none is
    QColor barColor;
    QStringList pieLabels; // as the slices show them: label and percentage
    QList<double> pieValues;
    bool pieMarks = false;
    QColor pieColor;
    QList<QDate> lineDays;
    QList<double> lineValues;
    QColor lineColor;
    bool linePoints = false; // markers at the points
    bool dateAxis = false;   // the line runs over a date axis
    double lineMaximum = 0;
    QColor titleColor;
    bool legendVisible = false;
    int axes = 0;
    QStringList axisLabels;       // the labels drawn under the bars, left to right
    QList<QRectF> axisLabelBoxes; // where each is drawn
};

// A chart on screen; the widget belongs to the parent it was made for, and this view with it.
class View
{
public:
    virtual ~View() = default;
    virtual QWidget *widget() = 0;
    virtual void setData(const Data &data) = 0;
    virtual void setKind(Kind kind) = 0;
    virtual Shown shown() const = 0;
    // The chart as shown, on white, at size (the widget's own size when empty).
    virtual QImage image(const QSize &size = {}) const = 0;
};

class Kit
{
public:
    virtual ~Kit() = default;
    virtual View *create(QWidget *parent) = 0;
    // A chart drawn on white without a window, for export and printing; shown, when given, gets
    // what it holds as drawn.
    virtual QImage render(const Data &data, Kind kind, const QSize &size, Shown *shown = nullptr) = 0;
};

// The loaded module, or nullptr with the reason in error.
Kit *kit(QString *error = nullptr);

// The print preview of a chart image, fitted to a landscape page; while GridPrinter's PDF seam is
// set it writes that PDF instead. False with the reason when printing is not available.
bool printPreview(QWidget *parent, const QImage &chart, const QString &title, QString *error = nullptr);

inline constexpr const char *moduleName = "libtavoli_charts.so";
inline constexpr const char *factoryName = "tavoliChartKit";

} // namespace Chart

/*
 * Shows the sales of each month in a period, optionally for one goods item, prints the list or the
 * chart and exports charts to a Word document. Each run reads the three goods edits in readMonths
 * and keeps them in m_goods; the titles and the detail window use that copy, so they match the
 * figures shown even when the edits have changed since. The goods picker and showGoods only fill
 * the edits and then start a run. The export of all goods works the same way, item by item, and
 * collects the chart after each run.
 */
#include "TFStatSaleMonth.h"

#include "StatChartPane.h"
#include "TFManGoodsLib.h"
#include "TFSearchGoodsSale.h"
#include "core/Database.h"
#include "core/DocxWriter.h"
#include "core/ui/FileDialog.h"
#include "core/ui/FormKit.h"
#include "core/ui/GridPrinter.h"
#include "core/ui/GridView.h"
#include "core/ui/Prompt.h"
#include "core/ui/ShellOpen.h"
#include "core/ui/TfrmShowProgress.h"

#include <QAction>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardPaths>

TFStatSaleMonth::TFStatSaleMonth(QWidget *parent)
    : MonthStatDialog(parent, QStringLiteral("请选择销售日期。"), QStringLiteral("销售金额"), QStringLiteral("销售次数"),
                      QStringLiteral("月份销售统计图"))
{
    setObjectName(QStringLiteral("TFStatSaleMonth"));
    setWindowTitle(QStringLiteral("月份销售统计"));
    edtGoodsName = FormKit::edit(this, "edtGoodsName");
    edtGoodsNo = FormKit::edit(this, "edtGoodsNo");
    edtSize = FormKit::edit(this, "edtSize");
    const std::pair<const char *, QString> labels[] = {{"lblGoodsName", QStringLiteral("产品名称")},
                                                       {"lblGoodsNo", QStringLiteral("货号")},
                                                       {"lblSize", QStringLiteral("型号规格")}};
    QLineEdit *edits[] = {edtGoodsName, edtGoodsNo, edtSize};
    // Labels and edits are paired by index: labels[1], the goods number, stands before edits[1],
    // edtGoodsNo. Both arrays must keep the same order.
    for (int i = 0; i < 3; ++i) {
        auto *label = new QLabel(labels[i].second, this);
        label->setObjectName(QLatin1String(labels[i].first));
        label->setToolTip(QStringLiteral("点击选择产品"));
        label->setCursor(Qt::PointingHandCursor);
        // A QLabel has no clicked signal, so eventFilter watches the labels for the mouse release.
        label->installEventFilter(this);
        m_pickLabels << label;
        filterRow()->addWidget(label);
        filterRow()->addWidget(edits[i]);
    }
    filterRow()->addWidget(btnStat);
    filterRow()->addStretch();

    BB_print = FormKit::button(this, "BB_print", QStringLiteral("打印列表(&P)"));
    BB_printChart = FormKit::button(this, "BB_printChart", QStringLiteral("打印统计图(&T)"));
    addButtons({BB_print, BB_printChart});

    PM_chart = FormKit::menu(this, "PM_chart");
    N_wordOne = FormKit::action(PM_chart, "N_wordOne", QStringLiteral("导出该图表到word"));
    N_wordAll = FormKit::action(PM_chart, "N_wordAll", QStringLiteral("导出所有产品到word"));
    // The pane may have no chart. Then there is no widget to hang the export menu on, and the rest
    // of the window is set up as usual.
    if (Chart::View *chart = m_pane->chart()) {
        chart->widget()->setToolTip(QStringLiteral("右键可导出统计图"));
        chart->widget()->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(chart->widget(), &QWidget::customContextMenuRequested, this,
                [this, chart](const QPoint &at) { PM_chart->popup(chart->widget()->mapToGlobal(at)); });
    }
    connect(N_wordOne, &QAction::triggered, this, &TFStatSaleMonth::exportChart);
    connect(N_wordAll, &QAction::triggered, this, &TFStatSaleMonth::exportAllGoods);
    connect(BB_print, &QPushButton::clicked, this, [this] {
        // The heading is put together at the click, from the goods and the period in force then.
        // With no goods set, only the period stands before the fixed words.
        GridPrinter::preview(this, *m_pane->model(), m_pane->grid()->shownColumns(),
                             m_goods.name + m_goods.number + m_goods.size + periodText()
                                 + QStringLiteral("月份销售统计"));
    });
    connect(BB_printChart, &QPushButton::clicked, this, [this] {
        QString error;
        if (!Chart::printPreview(this, m_pane->chartImage(), windowTitle(), &error))
            Prompt::error(this, error);
    });
    // This comes last because the run reads the edits made above. It also has to be in this
    // constructor: during the base class's constructor a virtual call would not reach the
    // overrides of this class.
    pressPeriod(DateRanges::Period::ThisYear);
}

void TFStatSaleMonth::showGoods(const SalesStatistics::GoodsFilter &goods)
{
    // The edits are filled first, since the run started by the next line takes its goods from
    // them.
    setGoods(goods);
    pressPeriod(DateRanges::Period::ThisYear);
}

// Changes the edits only. m_goods keeps the goods of the last run until readMonths reads the edits
// again.
void TFStatSaleMonth::setGoods(const SalesStatistics::GoodsFilter &goods)
{
    edtGoodsName->setText(goods.name);
    edtGoodsNo->setText(goods.number);
    edtSize->setText(goods.size);
}

// Only fills the edits. The run follows in pickGoods once the picker has closed with HandedOver.
void TFStatSaleMonth::setPickedGoods(const GoodsPick &goods)
{
    setGoods({goods.goodsName, goods.goodsNo, goods.size});
}

Fetched<QList<SalesStatistics::MonthTotal>> TFStatSaleMonth::readMonths(const QDate &begin, const QDate &end)
{
    // The trimmed texts are kept before anything can fail, so m_goods tells what was asked for
    // even if the read fails.
    m_goods = {edtGoodsName->text().trimmed(), edtGoodsNo->text().trimmed(), edtSize->text().trimmed()};
    QSqlDatabase db = Database::connection();
    // Counting the matching goods tells a mistyped item from one that merely has no sales. With a
    // count of 0 the months are still read, after the warning.
    const auto matching = SalesStatistics::matchingGoods(db, m_goods);
    if (matching.isFailed())
        return Fetched<QList<SalesStatistics::MonthTotal>>::failed(matching.error());
    // The window's first run, before it shows, stays silent.
    if (matching.value() == 0 && isVisible())
        Prompt::warn(this, SalesStatistics::noSuchGoodsText());
    return SalesStatistics::monthlySales(db, begin, end, m_goods);
}

QString TFStatSaleMonth::chartTitle(const QList<SalesStatistics::MonthTotal> &months) const
{
    return periodText() + QLatin1Char(' ') + m_goods.name + m_goods.size
        + QStringLiteral("销售统计图 (总计：") + SalesStatistics::total(months).toText(2) + QStringLiteral("元)");
}

void TFStatSaleMonth::showMonth(const SalesStatistics::Period &month)
{
    // The size is not handed on, and there name and number are contained, not equal.
    SaleLineQuery::Filter filter;
    filter.begin = month.begin;
    filter.end = month.end;
    filter.goodsName = m_goods.name;
    filter.goodsNo = m_goods.number;
    TFSearchGoodsSale lines(this);
    lines.setWindowTitle(QStringLiteral("查看销售明细"));
    lines.showSales(filter);
    // The months are read again only if the detail window reports a change. That run takes the
    // goods from the edits as they are now.
    if (lines.exec() == TFSearchGoodsSale::Changed)
        query();
}

bool TFStatSaleMonth::eventFilter(QObject *watched, QEvent *event)
{
    // The release is used, so the picker opens once per click, and returning true ends the event
    // here. Other events go on to the base class, which may have filters of its own.
    if (event->type() == QEvent::MouseButtonRelease && m_pickLabels.contains(watched)) {
        pickGoods();
        return true;
    }
    return MonthStatDialog::eventFilter(watched, event);
}

void TFStatSaleMonth::pickGoods()
{
    TFManGoodsLib picker(this);
    // HandedOver means the goods are already in the edits by now. With any other result the
    // figures stay as they are.
    if (picker.exec() == TFManGoodsLib::HandedOver)
        query();
}

QString TFStatSaleMonth::chooseDocument()
{
    // Word opened a new document that the user saved where he liked: so does this one. A new
    // account may have no documents folder yet, and the dialog would open in the working folder
    // (the program's) instead.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir().mkpath(documents);
    // The time down to the second goes into the name, for example 月份销售统计图_20300102030405.docx, so
    // that exports made one after another get different suggestions.
    const QString suggested = QDir(documents).filePath(QStringLiteral("月份销售统计图_%1.docx")
                                                .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"))));
    return FileDialog::getSaveFileName(this, QStringLiteral("导出到Word"), suggested, QStringLiteral("Word文档(*.docx)"));
}

// Puts the charts into one document in list order, writes it and opens it. Returns the path, or an
// empty text after telling the user that the write failed.
QString TFStatSaleMonth::writeDocument(const QList<QImage> &charts, const QString &path)
{
    DocxWriter document;
    for (const QImage &chart : charts) {
        QByteArray png;
        // The picture is encoded in memory: the buffer writes straight into png, so no temporary
        // files are needed.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        chart.save(&buffer, "PNG");
        document.addPicture(png, chart.size());
    }
    QString error;
    if (!document.write(path, &error)) {
        Prompt::error(this, error);
        return {};
    }
    // Reached only after a successful write, so there is a document to open.
    ShellOpen::openOrTell(this, path, QStringLiteral("统计图已导出到Word文档。"));
    return path;
}

QString TFStatSaleMonth::exportChart()
{
    const QString path = chooseDocument();
    return path.isEmpty() ? QString() : writeDocument({m_pane->chartImage()}, path);
}

// Runs the statistic once for each goods item and once for all goods, and writes the charts into
// one document. It works through the visible edits, so afterwards the window shows all goods and
// not the earlier choice.
QString TFStatSaleMonth::exportAllGoods()
{
    const auto goods = SalesStatistics::goodsByNumber(Database::connection());
    if (goods.isFailed()) {
        Prompt::error(this, goods.error());
        return {};
    }
    if (goods.value().isEmpty()) {
        Prompt::info(this, QStringLiteral("没有产品"));
        return {};
    }
    // The file is asked for before the long work, so cancelling the dialog costs nothing.
    const QString path = chooseDocument();
    if (path.isEmpty())
        return {};
    QList<QImage> charts;
    {
        TfrmShowProgress progress(this);
        progress.setTitle(QStringLiteral("导出所有产品到word"));
        progress.show();
        // One step more than there are goods, for the closing chart over all of them: 3 goods give
        // 4 steps and 4 pictures.
        progress.start(int(goods.value().size()) + 1);
        progress.setCancelEnabled(true);
        for (const SalesStatistics::GoodsFilter &item : goods.value()) {
            setGoods(item);
            query();
            // The image is taken right after query(), which must have redrawn the pane by the time
            // it returns.
            charts << m_pane->chartImage();
            progress.stepTo(int(charts.size()));
            if (progress.isCanceled())
                break;
        }
        // Done after a cancel as well, so the window does not stay on the item at which the loop
        // stopped.
        setGoods({});
        query();
        // Asked a second time because the cancel may have ended the loop or come during the last
        // run. In both cases no document is written.
        if (progress.isCanceled())
            return {};
        charts << m_pane->chartImage();
    }
    return writeDocument(charts, path);
}

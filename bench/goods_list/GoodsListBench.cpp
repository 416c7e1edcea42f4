// Time of the goods catalogue over a large shop: opening it (list read, sorted and the window
// painted), a category click and a name search (list read again, sorted, footer and count).
// Each is set against its anchor, Sql::rows of the same statement, the two in turns in rounds
// (CPU time: the work is in memory); the target is the median of the rounds' ratios within
// twice its anchor. The repaint of the list after a click is shown apart: it does not depend
// on the query and alone is larger than the anchor of a small category.
//
//   goods_list_bench [goods [rounds]]     default 100000 goods

#include "../BenchSupport.h"

#include "core/Database.h"
#include "core/RecordTableModel.h"
#include "core/Sql.h"
#include "core/TDM_ADOConn.h"
#include "core/ui/Prompt.h"
#include "trade/GoodsFilter.h"
#include "trade/ui/TFManGoodsLib.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int categories = 200;

bool fill(int goods)
{
    const QStringList kinds = QStringLiteral("茶 酒 糖 米 面 油 盐 醋 纸 笔 杯 碗 盘 壶 灯 伞 鞋 帽 衣 袜").split(u' ');
    const QStringList makers = QStringLiteral("金 银 福 禄 寿 喜 春 夏 秋 冬 东 南 西 北 中").split(u' ');
    QRandomGenerator random(20240601);
    SqlTransaction transaction(Database::connection());
    for (int c = 1; c <= categories; ++c) {
        if (!Sql::exec(QStringLiteral("INSERT INTO S_GoodsType (GoodsTypeId, TypeNo, TypeName) VALUES (?, ?, ?)"),
                       {c, QStringLiteral("%1").arg(c, 3, 10, QLatin1Char('0')), QStringLiteral("类别%1").arg(c)}))
            return false;
    }
    QSqlQuery insert(Database::connection());
    insert.prepare(QStringLiteral("INSERT INTO S_GoodsLib (GoodsTypeId, GoodsNo, GoodsName, GoodsBar, GoodsUnit, GoodsPrice, "
                                  "RealDef1, GoodsStock, BuyNowPrice, LastPrice, SaleAmount, riskyStock, GoodsPoint, StrDef1, "
                                  "StrDef3, GOODSPY, BeginUpDate) VALUES (?, ?, ?, ?, '个', ?, ?, ?, ?, ?, ?, ?, 0, ?, '一号架', ?, "
                                  "'2024-01-01 00:00:00')"));
    for (int g = 0; g < goods; ++g) {
        const QString name = makers.at(int(random.bounded(quint32(makers.size())))) + kinds.at(int(random.bounded(quint32(kinds.size()))))
                             + QString::number(g % 997);
        const double price = 1 + random.bounded(50000) / 100.0;
        insert.addBindValue(1 + int(random.bounded(categories)));
        insert.addBindValue(QStringLiteral("G%1").arg(g, 6, 10, QLatin1Char('0')));
        insert.addBindValue(name);
        insert.addBindValue(QStringLiteral("690%1").arg(qint64(1000000000) + g));
        insert.addBindValue(price);
        insert.addBindValue(price * 0.9);
        insert.addBindValue(int(random.bounded(200)));
        insert.addBindValue(g % 17 == 0 ? QVariant() : QVariant(price * 0.6));
        insert.addBindValue(price * 0.6);
        insert.addBindValue(int(random.bounded(1000)));
        insert.addBindValue(int(random.bounded(20)));
        insert.addBindValue(QStringLiteral("%1g").arg(50 * (1 + g % 20)));
        insert.addBindValue(QStringLiteral("PY%1").arg(g % 5000));
        if (!insert.exec()) {
            std::fprintf(stderr, "%s\n", qPrintable(insert.lastError().text()));
            return false;
        }
    }
    return transaction.commit();
}

void paint(QWidget *window)
{
    QImage image(window->size(), QImage::Format_ARGB32);
    window->render(&image);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int goods = args.size() > 1 ? args.at(1).toInt() : 100000;
    const int rounds = BenchSupport::roundsArgument(argc, argv, 2);

    QTemporaryDir temporary;
    qputenv("TAVOLI_HOME", QDir(temporary.path()).absolutePath().toUtf8());
    const QString path = QDir(temporary.path()).filePath(QStringLiteral("RovirUVU.mdb"));
    if (!QFile::copy(QStringLiteral(TAVOLI_PROGRAM_DIR "/RovirUVU.emp"), path)) {
        std::fprintf(stderr, "no template at %s\n", TAVOLI_PROGRAM_DIR "/RovirUVU.emp");
        return 1;
    }
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (!DM_ADOConn().DataModuleCreate().ok) {
        std::fprintf(stderr, "cannot open the database\n");
        return 1;
    }
    QElapsedTimer fillTimer;
    fillTimer.start();
    if (!fill(goods))
        return 1;
    std::printf("%d goods in %d categories, filled in %lld ms\n", goods, categories, fillTimer.elapsed());
    Prompt::setRecording(true); // the warning about goods without a cost

    QSqlDatabase db = Database::connection();
    using BenchSupport::cpuMs;
    int missed = 0;
    // Each step against Sql::rows of its statement, in turns.
    const auto line = [&](const char *what, const std::function<void()> &step, const GoodsFilter &filter) {
        const BenchSupport::Judged judged = BenchSupport::paired(
            rounds, [&] { return cpuMs([&] { step(); return true; }); },
            [&] {
                return cpuMs([&] {
                    QString error;
                    Sql::rows(db, filter.listStatement(), filter.args(), &error);
                    return error.isEmpty();
                });
            });
        missed += !BenchSupport::judge(QLatin1String(what), judged, 2.0);
    };
    BenchSupport::printHeading("CPU ms");

    line("open (list filled and painted)", [] {
        TFManGoodsLib window;
        window.resize(1200, 800);
        window.show();
        QCoreApplication::processEvents();
        paint(&window);
    }, GoodsFilter::all());

    TFManGoodsLib window;
    window.resize(1200, 800);
    window.show();
    QCoreApplication::processEvents();
    auto *tree = window.findChild<QTreeWidget *>(QStringLiteral("TV_ClassLevel"));
    auto *grid = window.findChild<QWidget *>(QStringLiteral("DBGE_list"));
    QTreeWidgetItem *category = tree->topLevelItem(0)->child(categories / 2);
    const int typeId = category->data(0, Qt::UserRole).toInt();
    tree->setCurrentItem(category);
    line("category click (list refilled)", [&] { emit tree->itemClicked(category, 0); }, GoodsFilter::category(typeId));

    auto *name = window.findChild<QLineEdit *>(QStringLiteral("E_name"));
    name->setText(QStringLiteral("福茶"));
    GoodsSearch boxes;
    boxes.name = name->text();
    line("name search (list refilled)", [&] { window.search(); }, GoodsFilter::search(boxes));
    // The same for any list: what Qt takes to draw the visible rows, whatever the query.
    QList<double> repaints;
    for (int round = 0; round < rounds; ++round)
        repaints << cpuMs([&] { paint(grid); return true; });
    std::printf("%-40s %10.3f\n", "repaint of the list alone", BenchSupport::median(repaints));
    std::printf("rows found by the search: %d\n", window.listModel()->rowCount());
    return BenchSupport::verdict(missed);
}

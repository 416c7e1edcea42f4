/*
 * Qt Test cases that drive the retail sale settings dialogs through their child widgets, then
 * check the prompts shown, the dialog result and what was stored. A test gets its own
 * WindowFixture folder and data module, so an ini file is there only if that test or its dialog
 * wrote it. Most tests follow one path: prepare files or rows, fill the widgets, set the prompt
 * answer if a question is coming, click, and read back. The cost correction test works on sale
 * rows in the database instead of files, with a trigger forcing one write to fail.
 */
#include "common/AppPaths.h"
#include "core/Sql.h"
#include "core/ui/OptionalDateEdit.h"
#include "trade/BillStyles.h"
#include "trade/RetailConfig.h"
#include "trade/ui/TFBillStyle.h"
#include "trade/ui/TFModiCost.h"
#include "trade/ui/TFRetailSetup.h"
#include "trade/ui/TFSaveConfirm.h"

#include "SaleFixture.h"
#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <memory>

namespace {

// Lists the prompt texts in the order they were shown, so a test can check a whole conversation by
// position.
QStringList shownTexts()
{
    QStringList out;
    for (const Prompt::Shown &shown : Prompt::history())
        out << shown.text;
    return out;
}

} // namespace

// Qt Test runs init and cleanup around each test function and each data row, so files, rows and a
// temporary trigger left by one case do not reach the next.
class TestSalesSettings : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_fixture;

private slots:
    void init()
    {
        // The fixture comes first because the data module is started on it; a failed start ends
        // init and Qt Test skips the test body.
        m_fixture = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_fixture));
    }
    void cleanup() { m_fixture.reset(); }

    void retailSetupWithoutFiles()
    {
        // With no settings files the dialog falls back on built-in values: five style names,
        // nothing preselected (index -1) and a default message template.
        TFRetailSetup setup;
        QCOMPARE(child<QComboBox>(&setup, "cbbRetailStyle")->count(), 5);
        QCOMPARE(child<QComboBox>(&setup, "cbbRetailStyle")->currentIndex(), -1);
        QCOMPARE(child<QComboBox>(&setup, "cbbWholeStyle")->currentIndex(), -1);
        QCOMPARE(child<QComboBox>(&setup, "cbbAmountDec")->currentText(), QStringLiteral("2"));
        QVERIFY(!child<QCheckBox>(&setup, "chkProfit")->isChecked());
        QVERIFY(!child<QCheckBox>(&setup, "chkUseSms")->isChecked());
        QCOMPARE(child<QComboBox>(&setup, "cbbNameType")->currentText(), QStringLiteral("仅姓名"));
        QVERIFY(child<QLineEdit>(&setup, "edtCustomName")->text().isEmpty());
        QCOMPARE(child<QPlainTextEdit>(&setup, "mmTemplate")->toPlainText(),
                 QStringLiteral("[称呼]您好，本次消费[金额]，获得积分[积分]，您目前积分[目前积分]。感谢惠顾！"));
        // The restored template is not the one first shown: it also carries the [产品明细] field. The
        // two texts must therefore be checked separately.
        clickButton(&setup, "btnRestore");
        QCOMPARE(child<QPlainTextEdit>(&setup, "mmTemplate")->toPlainText(),
                 QStringLiteral("[称呼]您好，本次消费[金额]，包括[产品明细]，获得积分[积分]，您目前积分[目前积分]。感谢惠顾！"));
    }

    void retailStylesCountNamedStylesOnly()
    {
        // Three of the sections have a name, numbered 1, 2 and 5. The combo box closes the gap, so
        // its positions are 0, 1 and 2, and DefaultStyle=2 selects the third entry, 票, rather than
        // section 2. DefaultStyle=7 lies beyond the list and selects nothing.
        m_fixture->write(QStringLiteral("BillStyle.ini"),
                         QStringLiteral("[Style1]\r\nText=A\r\n[Style2]\r\nText=B\r\n[Style5]\r\nText=票\r\n").toUtf8());
        m_fixture->write(QStringLiteral("retailconfig.ini"),
                         "[RETAIL]\r\nDefaultStyle=2\r\n[WHOLE]\r\nDefaultStyle=7\r\n[OTHER]\r\nDefaultCustom=5\r\n");
        SaleRows rows(Database::connection());
        QVERIFY(rows.customer(5, QStringLiteral("王丽"), 0, 0));
        QVERIFY(rows.customer(6, QStringLiteral("赵六"), 0, 0));
        {
            TFRetailSetup setup;
            auto *retail = child<QComboBox>(&setup, "cbbRetailStyle");
            QCOMPARE(retail->count(), 3);
            QCOMPARE(retail->currentText(), QStringLiteral("票"));
            QCOMPARE(child<QComboBox>(&setup, "cbbWholeStyle")->currentIndex(), -1);
            QCOMPARE(child<QLineEdit>(&setup, "edtCustomName")->text(), QStringLiteral("王丽"));
            // The picked customer arrives as an id in text form; the edit shows the name, while
            // the id is what gets saved.
            setup.takePickedCustomer(QStringLiteral("6"));
            QCOMPARE(child<QLineEdit>(&setup, "edtCustomName")->text(), QStringLiteral("赵六"));
            retail->setCurrentIndex(1);
            child<QComboBox>(&setup, "cbbAmountDec")->setCurrentIndex(2);
            clickButton(&setup, "BB_OK");
            QCOMPARE(Prompt::lastText(), QStringLiteral("保存完成。"));
            QCOMPARE(setup.result(), 1);
        }
        // Loaded again from the files after the dialog is gone, so the values come from what OK
        // stored. The out-of-range wholesale style 7 is now -1, and the decimals box at index 2 is
        // saved as 3, not as its index.
        const RetailConfig config = RetailConfig::load();
        QCOMPARE(config.retail.defaultStyle, 1);
        QCOMPARE(config.whole.defaultStyle, -1);
        QCOMPARE(config.amountDec, 3);
        QCOMPARE(config.defaultCustom, QStringLiteral("6"));
        QVERIFY(QFile::exists(m_fixture->file(QStringLiteral("smstemplate.txt"))));
    }

    void billStyleChecks_data()
    {
        // The columns are the line edit to change, its new text, the file box choice and the
        // expected prompt. Only the last row passes the checks; the others each stop at one of
        // them.
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file"); // the file box of style 8
        QTest::addColumn<QString>("message");
        QTest::newRow("none without a name") << "Edit8" << "" << "无" << "请填写样式名称！";
        QTest::newRow("name twice") << "Edit8" << "小票1" << "无" << "样式名称重复！";
        QTest::newRow("fixed style emptied") << "Edit3" << "" << "" << "请填写样式名称！";
        QTest::newRow("saved") << "Edit8" << "发票" << "无" << "保存完成！";
    }

    void billStyleChecks()
    {
        QFETCH(QString, edit);
        QFETCH(QString, name);
        QFETCH(QString, file);
        QFETCH(QString, message);
        TFBillStyle styles;
        styles.findChild<QLineEdit *>(edit)->setText(name);
        auto *eighth = child<QComboBox>(&styles, "cbbBill8");
        eighth->setCurrentIndex(eighth->findText(file));
        clickButton(&styles, "btnOK");
        QCOMPARE(Prompt::lastText(), message);
        // The expected message also decides the rest: a refused save must leave the dialog result
        // at 0 and write no BillStyle.ini, while a successful one gives 1 and the file.
        const bool saved = message == QStringLiteral("保存完成！");
        QCOMPARE(styles.result(), saved ? 1 : 0);
        QCOMPARE(QFile::exists(m_fixture->file(QStringLiteral("BillStyle.ini"))), saved);
        // Style 8 was saved with 无 in its file box, and looking up its name then yields
        // SaleBill.rmf.
        if (saved)
            QCOMPARE(BillStyles::load().templateOf(QStringLiteral("发票")), QStringLiteral("SaleBill.rmf"));
    }

    void paymentDefault()
    {
        // The first pass starts with no stored choice, so 未付 is not checked. It saves that choice,
        // and the second pass must find it checked in a new dialog.
        for (int run = 0; run < 2; ++run) {
            TFSaveConfirm dialog;
            QCOMPARE(child<QRadioButton>(&dialog, "rbUnpaid")->isChecked(), run == 1);
            child<QRadioButton>(&dialog, "rbUnpaid")->setChecked(true);
            clickButton(&dialog, "btnOK");
            QCOMPARE(Prompt::lastText(), QStringLiteral("设置完成！"));
            QVERIFY(QFile::exists(m_fixture->file(QStringLiteral("DefaultPay.ini"))));
        }
        // The choice is kept as the presence of DefaultPay.ini: saving the unpaid option creates
        // the file, and saving the paid one removes it again.
        TFSaveConfirm dialog;
        child<QRadioButton>(&dialog, "rbPaid")->setChecked(true);
        clickButton(&dialog, "btnOK");
        QVERIFY(!QFile::exists(m_fixture->file(QStringLiteral("DefaultPay.ini"))));
    }

    void costCorrection()
    {
        SaleRows rows(Database::connection());
        QVERIFY(rows.customer(1, QStringLiteral("张三"), 0, 0));
        QVERIFY(rows.goods(7, QStringLiteral("G7"), 10, 5));
        QVERIFY(rows.goods(8, QStringLiteral("G8"), 10, 5));
        const QStringList sales{QStringLiteral("202612010001"), QStringLiteral("202612020001"), QStringLiteral("202612030001")};
        // Three sales on 1, 2 and 3 December, each with a G7 line of 20 costed at 6 a piece and a
        // G8 line of 10 with cost 0. Only the G8 line is to be corrected.
        for (int i = 0; i < sales.size(); ++i) {
            auto sale = SaleRows::Sale::of(sales.at(i), QStringLiteral("2026-12-0%1 00:00:00").arg(i + 1), 1, 30, 30);
            sale.allCosted = 0; // the G8 line has no cost yet
            QVERIFY(rows.sale(sale));
            QVERIFY(rows.line(sales.at(i), 7, 2, 10, 20, 2, 6));
            QVERIFY(rows.line(sales.at(i), 8, 1, 10, 10, 1, 0));
        }
        // Taken before any dialog runs, so the empty-range case can show that neither lines nor
        // headers were touched.
        const QStringList before = rows.snapshot();

        // Never sold in the range: nothing changes.
        {
            TFModiCost dialog;
            dialog.setGoodsId(QStringLiteral("8"));
            child<QLineEdit>(&dialog, "edtCost")->setText(QStringLiteral("4.5"));
            // The last sale is dated 3 December, so a range that begins on the 4th holds none of
            // them.
            child<OptionalDateEdit>(&dialog, "dtpBegin")->setValue(QDate(2026, 12, 4));
            Prompt::setNextAnswer(Prompt::Yes);
            clickButton(&dialog, "btnModi");
            QCOMPARE(Prompt::lastText(), QStringLiteral("没有记录！"));
            QCOMPARE(rows.snapshot(), before);
        }
        // The second sale's header refuses the write: the others are corrected.
        QVERIFY(Sql::exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON S_SaleMaster "
                                         "WHEN OLD.SaleNo = '202612020001' BEGIN SELECT RAISE(ABORT, '磁盘已满'); END")));
        // Drops the prompts of the first dialog, so the positions checked below belong to the
        // second one alone.
        Prompt::clearHistory();
        TFModiCost dialog;
        dialog.setGoodsId(QStringLiteral("8"));
        child<QLineEdit>(&dialog, "edtCost")->setText(QStringLiteral("4.5"));
        // Only the end is set, leaving the beginning open. The sale dated 3 December is still
        // reached, so the end day is included.
        child<OptionalDateEdit>(&dialog, "dtpEnd")->setValue(QDate(2026, 12, 3));
        Prompt::setNextAnswer(Prompt::Yes);
        clickButton(&dialog, "btnModi");
        const QStringList shown = shownTexts();
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown.at(0), QStringLiteral("确定要将该时间段的该商品的成本单价修改为新值吗？"));
        QVERIFY2(shown.at(1).startsWith(QStringLiteral("更新销售单出错：")), qPrintable(shown.at(1)));
        QCOMPARE(shown.at(2), QStringLiteral("操作完成，更新的销售单数：3"));
        QCOMPARE(dialog.result(), 1);
        // The trigger guards only the header, yet the refused sale keeps its line cost of 0 too: a
        // sale's line and header change together or not at all. The other two get the new cost, a
        // profit of 13.5 and the mark -1, since no line lacks a cost any more.
        for (const QString &sale : sales) {
            const bool refused = sale == sales.at(1);
            QCOMPARE(rows.number(QStringLiteral("SELECT srefDef1 FROM S_SaleSlave WHERE SaleNo = ? AND GoodsLibId = 8"), {sale}),
                     refused ? 0.0 : 4.5);
            // 20 - 2 × 6 + 10 - 1 × 4.5
            QCOMPARE(rows.number(QStringLiteral("SELECT mrefDef1 FROM S_SaleMaster WHERE SaleNo = ?"), {sale}),
                     refused ? 0.0 : 13.5);
            QCOMPARE(rows.number(QStringLiteral("SELECT mintDef1 FROM S_SaleMaster WHERE SaleNo = ?"), {sale}), refused ? 0.0 : -1.0);
        }
    }

    void costIsRequired()
    {
        // A single prompt in the history means the empty cost is caught before the confirmation
        // question is asked.
        TFModiCost dialog;
        dialog.setGoodsId(QStringLiteral("8"));
        clickButton(&dialog, "btnModi");
        QCOMPARE(Prompt::lastText(), QStringLiteral("请填写成本单价！"));
        QCOMPARE(Prompt::history().size(), 1);
    }
};

QTEST_MAIN(TestSalesSettings)
#include "test_sales_settings.moc"

/*
 * Turns a copied order page into a customer editor and checks what the editor shows. Each test
 * puts text on the clipboard and starts the capture, either through the registered opener or by
 * calling OrderCapture directly. An unknown buyer leads to a prefilled new record, a known mobile
 * number to the stored one, and text without the expected sections to a prompt.
 */
#include "core/ui/CoreCommands.h"
#include "customers/ui/CustomerCommands.h"
#include "customers/ui/OrderCapture.h"
#include "customers/ui/TFEditPerson.h"

#include "core/ui/CommandOpeners.h"
#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QtTest>

namespace {

// The account holder 王大明 and the receiver 王小明 differ on purpose, which raises the extra question.
// In the last line, full-width commas part name, mobile, telephone, address and postcode. Words
// such as 发站内信 stick to the values and don't belong to them.
const QString buyerPage = QStringLiteral("买家信息\n昵称：小明123 旺旺\n真实姓名：王大明 \n所在地区：浙江省 杭州市 \n"
                                         "邮件：xm@mail.cn发站内信\n联系电话：0571-1邮件\n"
                                         "收货地址：王小明，13900000001，0571-88881234，江苏省 南京市 玄武区 中山路8号 ，210000\n");

} // namespace

// Ctrl+F2 over an order page the user copied.
class TestOrderCapture : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<WindowFixture> m_fixture;

    static QString field(TFEditPerson *editor, const char *name) { return child<QLineEdit>(editor, name)->text(); }

private slots:
    void init()
    {
        m_fixture = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_fixture));
        QVERIFY(Sql::exec(Database::connection(), QStringLiteral("DELETE FROM S_CustomInfo")));
    }
    void cleanup()
    {
        m_fixture.reset();
    }

    void aNewBuyerOpensAPrefilledEditor()
    {
        CoreCommands::registerCommands();
        CustomerCommands::registerCommands();
        QVERIFY(CommandOpeners::has(QStringLiteral("N_ReadOrder")));
        QApplication::clipboard()->setText(buyerPage);
        // The holder differs from the receiver: No keeps his nickname and e-mail out.
        Prompt::setNextAnswer(Prompt::No);
        // Answers are used in the order they are queued: No goes to the question about the holder,
        // Yes to the summary that is checked below as the second prompt.
        Prompt::setNextAnswer(Prompt::Yes);
        QStringList seen;
        WindowDriver<TFEditPerson> editor([&](TFEditPerson *window) {
            // A failing QVERIFY returns from the lambda at once. The guard still closes the editor
            // then, so the test can't hang on an open window.
            const auto closeAnyway = qScopeGuard([window] {
                Prompt::setNextAnswer(Prompt::No); // leave the prefilled record unsaved
                window->reject();
            });
            seen << field(window, "DBE_name") << field(window, "DBE_mobilenum") << field(window, "DBE_taobao")
                 << field(window, "DBE_contactEmail");
            QVERIFY(!child<QPushButton>(window, "BB_append")->isVisible());
        });
        CommandOpeners::get(QStringLiteral("kwqctrlF2"))(nullptr);
        QCOMPARE(editor.seen(), 1);
        // The receiver's name and mobile are filled in; nickname and e-mail stay empty because of
        // the No.
        QCOMPARE(seen, (QStringList{QStringLiteral("王小明"), QStringLiteral("13900000001"), QString(), QString()}));
        QVERIFY(Prompt::history().at(1).text.endsWith(QStringLiteral("中山路8号\r\n淘宝旺旺账号：\r\nEmail：")));
        QVERIFY(QApplication::clipboard()->text().isEmpty());
    }

    void aKnownBuyerOpensHisRecord()
    {
        // Only the mobile number matches the page. The name differs, so seeing 老王 in the editor
        // proves that the stored record was opened.
        QVERIFY(Sql::insert(Database::connection(), QStringLiteral("S_CustomInfo"),
                            {{QStringLiteral("CustomName"), QStringLiteral("老王")},
                             {QStringLiteral("mobileNo"), QStringLiteral("13900000001")},
                             {QStringLiteral("NodeId"), 1}}));
        QApplication::clipboard()->setText(buyerPage);
        QString name;
        WindowDriver<TFEditPerson> editor([&](TFEditPerson *window) {
            name = field(window, "DBE_name");
            window->reject();
        });
        OrderCapture::capturePageText(nullptr);
        QCOMPARE(Prompt::history().first().text, QStringLiteral("该记录已存在。\r\n若资料不全，请手工补充。"));
        QCOMPARE(name, QStringLiteral("老王"));
    }

    void aPageWithoutSectionsIsRefused()
    {
        // The clipboard takes ownership in setMimeData, so the object is not deleted here.
        auto *data = new QMimeData;
        // The markup is set as plain text. It has an address line but no 买家信息 heading, so the
        // address alone must not be enough.
        data->setText(QStringLiteral("<table><tr><th>收货地址：</th><td>王小明，139，0571-1，江苏 南京 玄武 路 ，210000</td>"));
        QApplication::clipboard()->setMimeData(data);
        OrderCapture::capturePageText(nullptr);
        QCOMPARE(Prompt::lastText(), QStringLiteral("请将鼠标移动到\"交易详情\"页面的空白处再操作。"));
        // A refused page is removed from the clipboard as well.
        QVERIFY(QApplication::clipboard()->text().isEmpty());
    }
};

QTEST_MAIN(TestOrderCapture)
#include "test_order_capture.moc"

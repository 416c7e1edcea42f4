/*
 * Clicks the upload actions of the customer picker and checks both effects: the list file on disk
 * and the call that opens the upload window. That call goes through a hook on a shared instance,
 * which a test replaces with a lambda. The lambda reads the list file during the call, so the file
 * has to be complete before the window is opened. The picker fills its list with a delay, so the
 * tests that choose rows first wait for the expected row count.
 */
#include "customers/ui/CustomerOpeners.h"
#include "customers/ui/TFSearchPerson.h"

#include "common/AppPaths.h"
#include "common/PhoneBookPacket.h"
#include "core/ui/GridView.h"
#include "customers/ui/CustomerListModel.h"
#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QMenu>
#include <QtTest>

using namespace PhoneBookPacket;

namespace {

// Ends the program with the missing name in the message, so the callers may use the result without
// a null check.
QAction *action(QWidget *window, const char *name)
{
    auto *found = window->findChild<QAction *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no %s", name);
    return found;
}

struct UploadCall {
    QWidget *owner = nullptr;
    // No upload kind has this value; the real ones run from 0 to 3.
    int kind = -1;
    QString caption;
    QList<Row> listed; // the file as the upload window would read it
};

} // namespace

// The picker's submenu writes the chosen customers for the upload window and opens it.
class TestSearchPersonUpload : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<WindowFixture> m_fixture;
    QSqlDatabase db;

    // Adds NodeId 1 to the given columns, so a test names only the ones it is about, and returns
    // the new row's id.
    int addCustomer(const SqlValues &values)
    {
        SqlValues row = values;
        row.append({QStringLiteral("NodeId"), 1});
        return Sql::insert(db, QStringLiteral("S_CustomInfo"), row).lastInsertId.toInt();
    }
    // Looks the row up by name, so the tests do not depend on the order in which the picker lists
    // the customers. The first match wins; -1 means there is none.
    int rowOf(TFSearchPerson &picker, const QString &name)
    {
        for (int row = 0; row < picker.listModel()->rowCount(); ++row) {
            if (picker.listModel()->value(row, QStringLiteral("CustomName")).toString() == name)
                return row;
        }
        return -1;
    }
    // Worked out at each call and not kept, because each test has a fixture of its own.
    static QString listFile() { return AppPaths::file(QStringLiteral("upnookpbxml.xml")); }

private slots:
    void init()
    {
        m_fixture = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_fixture));
        db = Database::connection();
        // The tests count rows exactly (4, 1 and none), so customers that came with the fixture
        // have to go.
        QVERIFY(Sql::exec(db, QStringLiteral("DELETE FROM S_CustomInfo")));
        // This state is static and would carry over from one picker to the next test's.
        TFSearchPerson::resetUnitState();
    }
    void cleanup()
    {
        // The lambdas hold references to a test's local variables, so the hook must not outlive
        // the test.
        CustomerOpeners::instance().uploadPhoneBook = nullptr;
        m_fixture.reset();
    }

    void eachKindWritesTheChosenRowsAndOpensTheUpload_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::newRow("nokia") << u"N_UploadNokia"_qs << 0 << u"将客户资料上传到手机---Nokia塞班手机"_qs;
        QTest::newRow("windows mobile") << u"N_UploadWin"_qs << 1 << u"将客户资料上传到手机---Windows Mobile手机"_qs;
        QTest::newRow("android usb") << u"N_upAndroid"_qs << 2 << u"将客户资料上传到手机---安卓手机(USB连接)"_qs;
        QTest::newRow("android wifi") << u"N_upWifi"_qs << 3 << u"将客户资料上传到手机---安卓手机(Wifi连接)"_qs;
    }
    void eachKindWritesTheChosenRowsAndOpensTheUpload()
    {
        QFETCH(QString, item);
        QFETCH(int, kind);
        QFETCH(QString, caption);
        // Two numbers in one field, parted by a blank: only the first, 11111, is expected in the
        // field checked at the end.
        addCustomer({{u"CustomName"_qs, u"甲"_qs}, {u"ContactTel"_qs, u"11111 22222"_qs}});
        addCustomer({{u"CustomName"_qs, u"乙"_qs}, {u"mobileNo"_qs, u"13900000002"_qs}});
        addCustomer({{u"CustomName"_qs, u"丙"_qs}}); // no number: skipped
        addCustomer({{u"CustomName"_qs, u"丁"_qs}, {u"mobileNo"_qs, u"13900000004"_qs}}); // not chosen
        QList<UploadCall> calls;
        CustomerOpeners::instance().uploadPhoneBook = [&](QWidget *owner, int kind, const QString &caption) {
            // A file that cannot be loaded counts as an empty list, so it shows up as a wrong size
            // below.
            calls << UploadCall{owner, kind, caption, PhoneBookPacket::load(listFile()).value_or(QList<Row>{})};
        };

        TFSearchPerson picker;
        QTRY_COMPARE(picker.listModel()->rowCount(), 4);
        QVERIFY(picker.findChild<QMenu *>(QStringLiteral("N_Upload"))->isEnabled());
        auto *upload = picker.findChild<QAction *>(item);
        QVERIFY(upload && upload->isEnabled());
        // This call makes the first choice, and the loop adds to it because its flags do not
        // include Clear. Three rows are chosen: 丙 is dropped for want of a number, 甲 and 乙 are
        // written, and 丁 stays out as it was never chosen.
        picker.grid()->selectRecordRow(rowOf(picker, QStringLiteral("丙")));
        for (const char *name : {"甲", "乙"})
            picker.grid()->selectionModel()->select(picker.listModel()->index(rowOf(picker, QString::fromUtf8(name)), 0),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
        upload->trigger();

        QCOMPARE(Prompt::lastText(), QStringLiteral("有1条姓名为空或者电话、手机为空的记录，已被忽略。"));
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].owner, &picker);
        QCOMPARE(calls[0].kind, kind);
        QCOMPARE(calls[0].caption, caption);
        QCOMPARE(calls[0].listed.size(), 2);
        QCOMPARE(calls[0].listed[0][CustomName], QStringLiteral("甲"));
        QCOMPARE(calls[0].listed[1][CustomName], QStringLiteral("乙"));
        // The Android kinds take the first number as the work phone.
        QCOMPARE(calls[0].listed[0][kind >= 2 ? WorkTel : NomalTel], QStringLiteral("11111"));
    }

    // Without a choice the current row goes; without an upload window the list is still written.
    void currentRowWithoutUploadWindow()
    {
        addCustomer({{u"CustomName"_qs, u"A&B \"店\""_qs}, {u"mobileNo"_qs, u"13900000001"_qs}});
        TFSearchPerson picker;
        QTRY_COMPARE(picker.listModel()->rowCount(), 1);
        picker.grid()->setCurrentIndex(picker.listModel()->index(0, 0));
        // Clearing the selection leaves the current index in place, which is just the case wanted:
        // a current row and nothing chosen.
        picker.grid()->clearSelection();
        action(&picker, "N_UploadNokia")->trigger();
        QVERIFY(Prompt::history().isEmpty());
        QFile file(listFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file is compared as raw bytes: & and the quotation marks have to be escaped inside
        // the attribute, and 店 has to be the two GBK bytes B5 EA, not UTF-8.
        QVERIFY(file.readAll().contains("customname=\"A&amp;B &quot;\xB5\xEA&quot;\""));
    }

    void emptyListRefuses()
    {
        bool opened = false;
        CustomerOpeners::instance().uploadPhoneBook = [&](QWidget *, int, const QString &) { opened = true; };
        TFSearchPerson picker;
        // init() emptied the table, so there are no rows to wait for. The refusal has to come
        // before the file is written and before the hook is called.
        action(&picker, "N_upWifi")->trigger();
        QCOMPARE(Prompt::lastText(), QStringLiteral("没有客户记录。"));
        QVERIFY(!opened);
        QVERIFY(!QFile::exists(listFile()));
    }
};

QTEST_MAIN(TestSearchPersonUpload)
#include "test_search_person_upload.moc"

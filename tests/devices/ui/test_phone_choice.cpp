/*
 * Drives the two phone picker dialogs through their static choose() calls and checks what comes
 * back after OK, cancel and close. Each test creates its WindowDriver before calling choose(),
 * because the clicks have to be in place by the time the dialog opens. user.seen() then confirms
 * that one dialog really was driven, so a lambda that never ran can't pass unnoticed. The refusals
 * are read from the Prompt history, which init() empties before each test.
 */
#include "core/ui/Prompt.h"
#include "devices/ui/TFSelectMobile.h"
#include "devices/ui/TFSelectOneMobile.h"

#include "WindowDriver.h"

#include <QComboBox>
#include <QTableWidget>
#include <QtTest>

class TestPhoneChoice : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        Prompt::setRecording(true);
        Prompt::clearHistory();
    }
    void cleanup() { deleteTopLevelWindows(); }

    void sendingPickerRefusesNoTick();
    void sendingPickerCancelled();
    void onePhonePicker_data();
    void onePhonePicker();
};

void TestPhoneChoice::sendingPickerRefusesNoTick()
{
    QList<PhoneChoice> phones{{QStringLiteral("PhoneA"), QStringLiteral("127.0.0.2")},
                              {QStringLiteral("PhoneB"), QStringLiteral("127.0.0.3")}};
    int refusals = 0;
    // A failing QCOMPARE or QVERIFY in here returns from the lambda alone, not from the test, so
    // the refusal count is carried out and compared after choose() has returned.
    WindowDriver<TFSelectMobile> user([&](TFSelectMobile *picker) {
        QTableWidget *grid = picker->DBGridEh1;
        QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("PhoneA"));
        QVERIFY(!(grid->item(0, 0)->flags() & Qt::ItemIsEditable));
        for (int row = 0; row < 2; ++row) {
            QCOMPARE(grid->item(row, 1)->checkState(), Qt::Checked); // all ticked on entry
            grid->item(row, 1)->setCheckState(Qt::Unchecked);
        }
        clickButton(picker, "btnOK");
        // Read before the second OK, so the count covers just the click made with both rows
        // unticked.
        refusals = Prompt::history().size();
        QVERIFY(picker->isVisible());
        // Ticking row 1 alone lets OK through, and the selected flags in phones then come back as
        // false, true.
        grid->item(1, 1)->setCheckState(Qt::Checked);
        clickButton(picker, "btnOK");
    });
    QVERIFY(TFSelectMobile::choose(nullptr, phones));
    QCOMPARE(user.seen(), 1);
    QCOMPARE(refusals, 1);
    QCOMPARE(Prompt::lastText(), QStringLiteral("请选择手机。"));
    QVERIFY(!phones.at(0).selected);
    QVERIFY(phones.at(1).selected);
    QCOMPARE(phones.at(1).address, QStringLiteral("127.0.0.3"));
}

void TestPhoneChoice::sendingPickerCancelled()
{
    QList<PhoneChoice> phones{{QStringLiteral("PhoneA"), QStringLiteral("127.0.0.2")},
                              {QStringLiteral("PhoneB"), QStringLiteral("127.0.0.3")}};
    WindowDriver<TFSelectMobile> user(pressing("btnCancel"));
    QVERIFY(!TFSelectMobile::choose(nullptr, phones));
    QCOMPARE(user.seen(), 1);
}

void TestPhoneChoice::onePhonePicker_data()
{
    QTest::addColumn<int>("pick"); // -1: close without a choice
    QTest::addColumn<QString>("chosen");
    QTest::newRow("second phone") << 1 << QStringLiteral("PhoneB");
    // Closing without a choice comes back as an empty string, not as the first entry.
    QTest::newRow("closed") << -1 << QString();
}

void TestPhoneChoice::onePhonePicker()
{
    QFETCH(int, pick);
    QFETCH(QString, chosen);
    WindowDriver<TFSelectOneMobile> user([&](TFSelectOneMobile *picker) {
        QCOMPARE(picker->windowTitle(), QStringLiteral("请选择手机"));
        clickButton(picker, "btnOK"); // nothing chosen yet
        QCOMPARE(Prompt::lastText(), QStringLiteral("请选择手机。"));
        QVERIFY(picker->isVisible());
        if (pick < 0) {
            clickButton(picker, "btnClose");
            return;
        }
        // Index 1 in the list PhoneA, PhoneB gives PhoneB, the text choose() returns.
        picker->cbbWifiList->setCurrentIndex(pick);
        clickButton(picker, "btnOK");
    });
    QCOMPARE(TFSelectOneMobile::choose(nullptr, {QStringLiteral("PhoneA"), QStringLiteral("PhoneB")}), chosen);
    QCOMPARE(user.seen(), 1);
}

QTEST_MAIN(TestPhoneChoice)
#include "test_phone_choice.moc"

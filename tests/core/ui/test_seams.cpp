/*
 * Exercises the points where tests stand in for the user or listen to the program: message
 * prompts, file dialogs, the window registry and the notice refresh on showing a window. Answers
 * and file names are queued first and consumed by later calls, which also leave a record to check.
 * A new WindowFixture surrounds each test.
 */
#include "core/NoticeHook.h"
#include "core/ui/FileDialog.h"
#include "core/ui/Prompt.h"
#include "core/ui/ShowHook.h"
#include "core/ui/WindowRegistry.h"

#include "WindowFixture.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QtTest>

// Q_OBJECT gives the class its own name in the meta-object; without it className() would read
// QDialog.
class TLoginLike : public QDialog
{
    Q_OBJECT
public:
    using QDialog::QDialog;
};

class TestSeams : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_fixture;

private slots:
    void init()
    {
        m_fixture = std::make_unique<WindowFixture>();
    }
    void cleanup()
    {
        m_fixture.reset();
    }

    void promptKeepsTextsAndTakesQueuedAnswers()
    {
        Prompt::info(nullptr, QStringLiteral("保存完成！"));
        Prompt::warn(nullptr, QStringLiteral("无法保存。"), QStringLiteral("警告"));
        // Answers are taken in the order they were queued: the first question gets No, the second
        // Yes.
        Prompt::setNextAnswer(Prompt::No);
        Prompt::setNextAnswer(Prompt::Yes);
        QCOMPARE(Prompt::ask(nullptr, QStringLiteral("确定删除吗？")), Prompt::No);
        QCOMPARE(Prompt::ask(nullptr, QStringLiteral("再问一次")), Prompt::Yes);

        const auto shown = Prompt::history();
        // Two messages and two questions are recorded in one list, in calling order. The exact
        // count needs a history that was empty at the start.
        QCOMPARE(shown.size(), 4);
        QCOMPARE(shown[0].kind, Prompt::Information);
        QCOMPARE(shown[0].caption, QStringLiteral("提示"));
        QCOMPARE(shown[1].caption, QStringLiteral("警告"));
        QCOMPARE(shown[2].text, QStringLiteral("确定删除吗？"));
        QCOMPARE(Prompt::lastText(), QStringLiteral("再问一次"));
        QCOMPARE(Prompt::pendingAnswers(), 0);
    }

    void unansweredQuestionIsCancel()
    {
        // Must be set before the question is asked. It also makes the test fail if the warning
        // does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("without a queued answer")));
        QCOMPARE(Prompt::ask(nullptr, QStringLiteral("没有答案"), Prompt::defaultCaption(), Prompt::YesNoCancel),
                 Prompt::Cancel);
    }

    void fileDialogTakesQueuedNames()
    {
        FileDialog::setRecording(true);
        FileDialog::setNextFileName(QStringLiteral("/tmp/a.xlsx"));
        // An empty name plays the cancelled dialog. Save and open draw on the same queue, and the
        // directory call after them finds nothing left and returns empty.
        FileDialog::setNextFileName(QString());
        QCOMPARE(FileDialog::getSaveFileName(nullptr, QStringLiteral("导出")), QStringLiteral("/tmp/a.xlsx"));
        QCOMPARE(FileDialog::lastCaption(), QStringLiteral("导出"));
        QVERIFY(FileDialog::getOpenFileName(nullptr, QStringLiteral("打开")).isEmpty());
        QVERIFY(FileDialog::getExistingDirectory(nullptr, QStringLiteral("目录")).isEmpty());
    }

    void registryFindsLiveWindowsOnly()
    {
        auto *login = new TLoginLike;
        login->setWindowTitle(QStringLiteral("系统登录"));
        WindowRegistry::add(login);
        QCOMPARE(WindowRegistry::get<TLoginLike>(), login);
        QCOMPARE(WindowRegistry::findTopLevel(QStringLiteral("TLoginLike"), QStringLiteral("系统登录")), login);
        QVERIFY(!WindowRegistry::exists(QStringLiteral("TLoginLike"), QStringLiteral("别的标题")));
        // There is no call to unregister: destroying the window has to be enough for the lookups
        // to stop finding it.
        delete login;
        QCOMPARE(WindowRegistry::get<TLoginLike>(), nullptr);
        QVERIFY(!WindowRegistry::exists(QStringLiteral("TLoginLike")));
    }

    void showingATopLevelWindowRefreshesTheNotice()
    {
        ShowHook::install();
        int refreshed = 0;
        setNoticeRefresher([&] { ++refreshed; });
        QDialog window;
        auto *child = new QPushButton(&window);
        window.show();
        QCOMPARE(refreshed, 1);
        child->hide();
        child->show();           // a control inside a window is no window
        QCOMPARE(refreshed, 1);
        window.hide();
        window.show();
        QCOMPARE(refreshed, 2);
        // The lambda refers to a local counter, so it has to be removed before this function ends.
        setNoticeRefresher({});
        window.hide();
        window.show();           // no refresher set: nothing happens, nothing breaks
        QCOMPARE(refreshed, 2);
    }
};

QTEST_MAIN(TestSeams)
#include "test_seams.moc"

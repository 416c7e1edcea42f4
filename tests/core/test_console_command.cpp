/*
 * Runs small system programs through runConsoleCommand and checks the text it returns. The call
 * blocks until the child ends or the time-out in milliseconds is over, while the event loop keeps
 * running. What the child printed comes back when it exits by itself; a failed start, a crash or a
 * time-out gives an empty string.
 */
#include "core/ConsoleCommand.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QTimer>
#include <QtTest>

class TestConsoleCommand : public QObject
{
    Q_OBJECT
private slots:
    void returnsStandardOutput()
    {
        QCOMPARE(runConsoleCommand(u"/bin/echo"_qs, {u"List of devices attached"_qs}, 5000),
                 u"List of devices attached\n"_qs);
    }

    void argumentsReachTheProgramUnchanged()
    {
        // No shell: quotes, semicolons and redirections are plain text.
        const QString odd = u"a b; echo x > y \"z\" $HOME 中文"_qs;
        // The format %s makes printf echo its argument without adding a line break, so the result
        // must equal the input exactly.
        QCOMPARE(runConsoleCommand(u"/usr/bin/printf"_qs, {u"%s"_qs, odd}, 5000), odd);
    }

    void runsInTheProgramFolder()
    {
        TempProgramFolder folder;
        // The child reports its folder with symbolic links resolved, so the expected path is
        // resolved too.
        QCOMPARE(runConsoleCommand(u"/bin/pwd"_qs, {}, 5000).trimmed(),
                 QFileInfo(folder.path()).canonicalFilePath());
    }

    void standardErrorIsNotOutput()
    {
        // Exit code 3 does not count as a failure: the output is still returned, without the error
        // text.
        QCOMPARE(runConsoleCommand(u"/bin/sh"_qs, {u"-c"_qs, u"echo out; echo err >&2; exit 3"_qs}, 5000),
                 u"out\n"_qs);
    }

    void failuresGiveNothingAndNeverAnEarlierOutput_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("missing program") << u"/nonexistent/adb"_qs << QStringList{u"devices"_qs};
        QTest::newRow("missing on PATH") << u"tavoli-no-such-tool"_qs << QStringList();
        // With exec the sleep replaces the shell, so there is one process to end at the time-out
        // and none left holding the output open.
        QTest::newRow("time-out after partial output")
            << u"/bin/sh"_qs << QStringList{u"-c"_qs, u"echo partial; exec sleep 30"_qs};
        // $$ is the shell's own process id, so it kills itself after printing.
        QTest::newRow("crash") << u"/bin/sh"_qs << QStringList{u"-c"_qs, u"echo partial; kill -SEGV $$"_qs};
    }
    void failuresGiveNothingAndNeverAnEarlierOutput()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        // A good run first, so that output kept from it would show up in the failing call.
        QCOMPARE(runConsoleCommand(u"/bin/echo"_qs, {u"earlier"_qs}, 5000), u"earlier\n"_qs);
        // 300 ms is far below the 30 s sleep; the partial output is dropped.
        QCOMPARE(runConsoleCommand(program, arguments, 300), QString());
    }

    void eventsRunWhileWaiting()
    {
        // The child ends only once a timer of ours has run during the call and left a file.
        TempProgramFolder folder;
        // If the call blocked the event loop, this timer would not fire and the child would wait
        // for its file until the 20 s time-out.
        QTimer::singleShot(50, this, [&] { folder.write(u"go"_qs, "1"); });
        const QString output = runConsoleCommand(
            u"/bin/sh"_qs, {u"-c"_qs, u"while [ ! -e go ]; do sleep 0.02; done; echo done"_qs}, 20000);
        QCOMPARE(output, u"done\n"_qs);
    }

    void inputIsClosed()
    {
        // A program that reads its input gets end of file instead of waiting for the time-out.
        QCOMPARE(runConsoleCommand(u"/bin/sh"_qs, {u"-c"_qs, u"read x; echo \"[$x]\""_qs}, 20000), u"[]\n"_qs);
    }
};

QTEST_GUILESS_MAIN(TestConsoleCommand)
#include "test_console_command.moc"

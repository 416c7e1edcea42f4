/*
 * Drives the editor for the program's pick lists, plain text files with one entry per line, by
 * typing into its text box and clicking its buttons. A test writes a file into a temporary program
 * folder, loads it, saves, and then compares the file's bytes, the last prompt and the dialog's
 * result. The result is how the editor tells its caller whether anything was saved: Accepted after
 * a successful save, otherwise Rejected, whichever way the window is closed. Prompts are read from
 * the recorded history.
 */
#include "common/Gbk.h"
#include "core/ui/Prompt.h"
#include "core/ui/TFHowSendList.h"

#include "WindowFixture.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

class TestPickListEditor : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_fixture;

private slots:
    // Qt Test calls init() before and cleanup() after each test slot, so every test gets a new
    // fixture and one test's window state does not reach the next.
    void init()
    {
        m_fixture = std::make_unique<WindowFixture>();
    }
    void cleanup()
    {
        m_fixture.reset();
    }

    // The object names matter beyond this test: the helpers at the end find the text box and the
    // buttons by them, and findChild() heeds upper and lower case.
    void objectNamesAndTexts()
    {
        TFHowSendList editor;
        QCOMPARE(editor.windowTitle(), u"维护列表"_qs);
        QVERIFY(editor.findChild<QPlainTextEdit *>(u"Memo1"_qs));
        QCOMPARE(button(editor, "BB_save")->text(), u"保存(&S)"_qs);
        QCOMPARE(button(editor, "bb_exit")->text(), u"关闭(&X)"_qs);
    }

    void loadsEditsAndSaves()
    {
        TempProgramFolder folder;
        // The list goes in as GBK, while the bytes expected after the save are those of this
        // source's own literals. Loading must therefore decode GBK, and saving does not write it
        // back.
        folder.write(u"saleSend.ini"_qs, Gbk::encode(u"送货上门\r\n自提\r\n"_qs));
        TFHowSendList editor;
        editor.loadList(folder.file(u"saleSend.ini"_qs));
        editor.show();
        QCOMPARE(memo(editor)->toPlainText(), u"送货上门\n自提\n"_qs);

        // The empty line in the middle is kept: each \n of the box becomes \r\n in the file, the
        // empty line's too.
        memo(editor)->setPlainText(u"送货上门\n\n快递\n"_qs);
        click(editor, "BB_save");
        QCOMPARE(Prompt::history().size(), 1);
        QCOMPARE(Prompt::history().first().kind, Prompt::Information);
        QCOMPARE(Prompt::history().first().caption, u"提示"_qs);
        QCOMPARE(Prompt::lastText(), u"保存完成！"_qs);
        QCOMPARE(folder.read(u"saleSend.ini"_qs), QByteArray("送货上门\r\n\r\n快递\r\n"));

        // A second save without a change in between writes nothing.
        folder.write(u"saleSend.ini"_qs, "elsewhere\r\n");
        click(editor, "BB_save");
        QCOMPARE(Prompt::lastText(), u"没有改动"_qs);
        QCOMPARE(folder.read(u"saleSend.ini"_qs), QByteArray("elsewhere\r\n"));

        click(editor, "bb_exit");
        QVERIFY(!editor.isVisible());
        // Closed with the exit button, yet Accepted, because the first save went through; the
        // second one, with nothing to write, does not undo that.
        QCOMPARE(editor.result(), int(QDialog::Accepted));
    }

    void unchangedListIsNotSaved()
    {
        TempProgramFolder folder;
        folder.write(u"GoodsUnit.ini"_qs, "kg\r\n");
        TFHowSendList editor;
        editor.loadList(folder.file(u"GoodsUnit.ini"_qs));
        editor.show();
        click(editor, "BB_save");
        QCOMPARE(Prompt::lastText(), u"没有改动"_qs);
        click(editor, "bb_exit");
        QCOMPARE(editor.result(), int(QDialog::Rejected));
    }

    void lineOfMoreThan20CharactersStopsTheSave()
    {
        TempProgramFolder folder;
        folder.write(u"HisSubject.ini"_qs, "old\r\n");
        TFHowSendList editor;
        editor.loadList(folder.file(u"HisSubject.ini"_qs));
        editor.show();
        // Exactly 20 characters, the longest line that is let through. It comes first, so a limit
        // set one too low would name this line in the prompt.
        const QString twenty = QString(20, QChar(0x4E2D));
        const QString tooLong = u"客户要求退换货并重新安排上门安装调试服务"_qs + u"啊"_qs; // 21
        // Two lines are too long, of 21 and 22 characters. The prompt must quote the first of
        // them, and nothing is written, not even the line that fits.
        memo(editor)->setPlainText(twenty + u"\n"_qs + tooLong + u"\n"_qs + tooLong + u"吧\n"_qs);
        click(editor, "BB_save");
        QCOMPARE(Prompt::lastText(), tooLong + u"超过了20个字符，请检查。"_qs);
        QCOMPARE(folder.read(u"HisSubject.ini"_qs), QByteArray("old\r\n"));

        click(editor, "bb_exit");
        QCOMPARE(editor.result(), int(QDialog::Rejected));
        QCOMPARE(folder.read(u"HisSubject.ini"_qs), QByteArray("old\r\n"));
    }

    void missingFileGivesEmptyBoxAndSaveCreatesIt()
    {
        TempProgramFolder folder;
        TFHowSendList editor;
        editor.loadList(folder.file(u"TelSubject.ini"_qs));
        editor.show();
        QVERIFY(memo(editor)->toPlainText().isEmpty());
        // No line break at the end here; the save adds one, so the file ends in \r\n.
        memo(editor)->setPlainText(u"咨询"_qs);
        click(editor, "BB_save");
        QCOMPARE(Prompt::lastText(), u"保存完成！"_qs);
        QCOMPARE(folder.read(u"TelSubject.ini"_qs), QByteArray("咨询\r\n"));
    }

    void fileNameIsMatchedWithoutCase()
    {
        TempProgramFolder folder;
        folder.write(u"customPosition.ini"_qs, "经理\r\n");
        TFHowSendList editor;
        // The name asked for differs from the file's in its first letter. On a file system that
        // heeds case, a save under the name asked for would leave two files, which the directory
        // listing below would show.
        editor.loadList(folder.file(u"CustomPosition.ini"_qs));
        editor.show();
        QCOMPARE(memo(editor)->toPlainText(), u"经理\n"_qs);
        memo(editor)->setPlainText(u"经理\n主管\n"_qs);
        click(editor, "BB_save");
        QCOMPARE(folder.read(u"customPosition.ini"_qs), QByteArray("经理\r\n主管\r\n"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{u"customPosition.ini"_qs});
    }

    void failedSaveIsReported()
    {
        TempProgramFolder folder;
        TFHowSendList editor;
        // A folder stands where the file should go: nothing can replace it.
        QVERIFY(QDir(folder.path()).mkpath(u"salePay.ini/x"_qs));
        editor.loadList(folder.file(u"salePay.ini"_qs));
        editor.show();
        memo(editor)->setPlainText(u"现金"_qs);
        click(editor, "BB_save");
        QCOMPARE(Prompt::history().last().kind, Prompt::Error);
        QCOMPARE(Prompt::history().last().caption, u"提示"_qs);
        // The prompt is compared character for character, including its line breaks in the order
        // \n\r.
        QCOMPARE(Prompt::lastText(), u"无法保存数据。\n\r\n\r保存出错。"_qs);
        click(editor, "bb_exit");
        QCOMPARE(editor.result(), int(QDialog::Rejected));
    }

    void escapeAfterSaveStillReportsTheSave()
    {
        TempProgramFolder folder;
        TFHowSendList editor;
        editor.loadList(folder.file(u"GoodsWhere.ini"_qs));
        editor.show();
        memo(editor)->setPlainText(u"一号货架"_qs);
        click(editor, "BB_save");
        // QDialog answers Escape with reject(), which alone would give Rejected; the editor has to
        // report the earlier save all the same.
        QTest::keyClick(&editor, Qt::Key_Escape);
        QVERIFY(!editor.isVisible());
        QCOMPARE(editor.result(), int(QDialog::Accepted));
    }

private:
    // findChild() gives null for a name that does not exist; the assertion stops a debug build
    // here, at the wrong name, and not later in the click.
    static QPushButton *button(TFHowSendList &editor, const char *name)
    {
        auto *found = editor.findChild<QPushButton *>(QLatin1String(name));
        Q_ASSERT(found);
        return found;
    }
    static QPlainTextEdit *memo(TFHowSendList &editor) { return editor.findChild<QPlainTextEdit *>(u"Memo1"_qs); }
    static void click(TFHowSendList &editor, const char *name) { QTest::mouseClick(button(editor, name), Qt::LeftButton); }
};

QTEST_MAIN(TestPickListEditor)
#include "test_pick_list_editor.moc"

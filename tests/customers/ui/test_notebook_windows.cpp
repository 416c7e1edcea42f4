/*
 * Drives the notebook windows through their real widgets: the folder tree and note list of
 * TFManNotes, and the editors for notes and folders. Tests plant folders and notes in the database
 * before they build the window, then check the prompts, the listed subjects and the stored rows.
 * An editor that opens from a click is handled by a WindowDriver, which must exist before that
 * click. The clock is fixed, so the date given to a new note is known.
 */
#include "core/RecordTableModel.h"
#include "core/ui/GridView.h"
#include "customers/Notebook.h"
#include "customers/ui/TFEditNotesDes.h"
#include "customers/ui/TFEditNotesType.h"
#include "customers/ui/TFManNotes.h"

#include "SchemaFixture.h"
#include "WindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

class TestNotebookWindows : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> m_fixture;
    QSqlDatabase db;
    // init sets the clock to 15:00 on this day. The afternoon hour matters: it shows whether the
    // time is dropped from a new note's date.
    const QDate today{2025, 6, 18};

    // The folder starts with id -1, and saveFolder puts the new id into the same object. A failed
    // save gives -1.
    int addFolder(const QString &name)
    {
        Notebook::Folder folder{-1, name};
        return Notebook::saveFolder(db, folder) ? folder.id : -1;
    }
    // Writes the row directly, so a test can place a note at any time of day, which the date
    // searches need.
    int addNote(int folderId, const QString &stamp, const QString &subject)
    {
        return Sql::insert(db, QStringLiteral("S_NotesDes"),
                           {{QStringLiteral("NotesTypeId"), folderId}, {QStringLiteral("NotesDate"), stamp},
                            {QStringLiteral("NotesSubject"), subject}})
            .lastInsertId.toInt();
    }
    // Picks the folder by the id in its item data, because two folders may share a name. An id
    // that isn't in the tree leaves the root selected.
    static void chooseFolder(TFManNotes &window, int id)
    {
        auto *tree = child<QTreeWidget>(&window, "tvNotes");
        QTreeWidgetItem *root = tree->topLevelItem(0);
        QTreeWidgetItem *item = root;
        for (int i = 0; i < root->childCount(); ++i) {
            if (root->child(i)->data(0, Qt::UserRole).toInt() == id)
                item = root->child(i);
        }
        tree->setCurrentItem(item);
        // setCurrentItem doesn't emit itemClicked, so the signal is sent by hand to imitate the
        // mouse click.
        emit tree->itemClicked(item, 0);
    }
    // Subjects come in the order of the model's rows, so comparing the result checks the sorting
    // as well as the content.
    static QStringList listed(TFManNotes &window)
    {
        RecordTableModel *model = child<GridView>(&window, "DBGE_Notes")->recordModel();
        QStringList out;
        for (int row = 0; row < model->rowCount(); ++row)
            out << model->value(row, QStringLiteral("NotesSubject")).toString();
        return out;
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<WindowFixture>();
        QVERIFY(startDataModule(*m_fixture));
        Clock::setFixed(QDateTime(today, QTime(15, 0)));
        db = Database::connection();
    }
    void cleanup()
    {
        // A QSqlDatabase copy counts as a use of its connection, so it is let go before the
        // fixture is torn down.
        db = {};
        m_fixture.reset();
    }

    // Folders are told apart by id, not by name. The note lies in the first 工作, so choosing the
    // second must list nothing, and deleting it must leave the first and its note alone.
    void deletingTheSecondOfTwoAlikeFoldersLeavesTheFirst()
    {
        const int first = addFolder(QStringLiteral("工作"));
        const int second = addFolder(QStringLiteral("工作"));
        addNote(first, QStringLiteral("2025-06-01 00:00:00"), QStringLiteral("周报"));
        TFManNotes window;
        chooseFolder(window, second);
        QCOMPARE(window.currentFolderId(), second);
        QCOMPARE(listed(window), QStringList());
        Prompt::setNextAnswer(Prompt::Yes);
        child<QAction>(&window, "N_DeleteType")->trigger();
        // The question comes first in the history and the completion message last.
        QCOMPARE(Prompt::history().at(0).text, QStringLiteral("确定要删除类别：工作　吗？"));
        QCOMPARE(Prompt::lastText(), QStringLiteral("删除完成。"));
        const auto left = Notebook::folders(db).value();
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.at(0).id, first);
        QCOMPARE(child<QTreeWidget>(&window, "tvNotes")->topLevelItem(0)->childCount(), 1);

        // The first one still holds its note, so it stays.
        chooseFolder(window, first);
        QCOMPARE(listed(window), QStringList{QStringLiteral("周报")});
        Prompt::setNextAnswer(Prompt::Yes);
        child<QAction>(&window, "N_DeleteType")->trigger();
        QCOMPARE(Prompt::lastText(), QStringLiteral("该文件夹下已经有内容，不能删除！"));
        QVERIFY(Notebook::folder(db, first).isFound());
    }

    // The same button gives different advice depending on whether a folder exists at all or merely
    // none is chosen.
    void newNoteAsksForAFolder_data()
    {
        QTest::addColumn<bool>("folders");
        QTest::addColumn<QString>("message");
        QTest::newRow("no folder yet") << false << QStringLiteral("请先建立记事文件夹！");
        QTest::newRow("root chosen") << true << QStringLiteral("请选择记事文件夹！");
    }
    void newNoteAsksForAFolder()
    {
        QFETCH(bool, folders);
        QFETCH(QString, message);
        if (folders)
            addFolder(QStringLiteral("日记"));
        // Nothing is chosen after the window opens, so even with a folder present the button has
        // no folder to put the note in.
        TFManNotes window;
        clickButton(&window, "btnAdd");
        QCOMPARE(Prompt::lastText(), message);
    }

    void newNoteGetsTheFolderAndToday()
    {
        // A second folder stands ahead of the diary, so a note stored in the first folder instead
        // of the chosen one would be noticed.
        addFolder(QStringLiteral("其他"));
        const int diary = addFolder(QStringLiteral("日记"));
        TFManNotes window;
        chooseFolder(window, diary);
        {
            // The click below opens the editor, so the driver has to be in place first. The braces
            // end its life before the results are checked.
            WindowDriver<TFEditNotesDes> editor([](TFEditNotesDes *w) {
                QCOMPARE(w->windowTitle(), QStringLiteral("编辑记事内容"));
                child<QLineEdit>(w, "edSubject")->setText(QStringLiteral("晴"));
                clickButton(w, "btnSave");
                clickButton(w, "btnClose");
            });
            clickButton(&window, "btnAdd");
            QCOMPARE(editor.seen(), 1);
        }
        QCOMPARE(listed(window), QStringList{QStringLiteral("晴")});
        const auto saved = Sql::record(db, QStringLiteral("SELECT NotesTypeId, NotesDate FROM S_NotesDes")).value();
        QCOMPARE(saved.value(0).toInt(), diary);
        // Midnight, although the clock stands at 15:00: only the day is taken over.
        QCOMPARE(saved.value(1).toString(), QStringLiteral("2025-06-18 00:00:00"));
    }

    void searchFromADayTakesThatWholeDay()
    {
        const int a = addFolder(QStringLiteral("甲"));
        const int b = addFolder(QStringLiteral("乙"));
        // The three notes surround the limit of 2025-06-12: 23:00 on the day before is out, while
        // midnight and 18:30 on the day itself are in.
        addNote(a, QStringLiteral("2025-06-11 23:00:00"), QStringLiteral("前一天"));
        addNote(b, QStringLiteral("2025-06-12 00:00:00"), QStringLiteral("当天"));
        addNote(a, QStringLiteral("2025-06-12 18:30:00"), QStringLiteral("当天晚上"));
        TFManNotes window;
        chooseFolder(window, a);
        child<QCheckBox>(&window, "chkFrom")->setChecked(true);
        child<QDateEdit>(&window, "deFrom")->setDate(QDate(2025, 6, 12));
        clickButton(&window, "btnQuery");
        // 当天 belongs to the other folder, so the search isn't confined to the chosen one. The
        // later note comes first.
        QCOMPARE(listed(window), (QStringList{QStringLiteral("当天晚上"), QStringLiteral("当天")}));
        QCOMPARE(child<QLabel>(&window, "lblCount")->text(), QStringLiteral("记录数：2"));
    }

    void exportToANameWithoutExtension_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("extension");
        QTest::newRow("text") << QStringLiteral("文本文件(*.txt)") << QStringLiteral(".txt");
        QTest::newRow("workbook") << QStringLiteral("Excel文件(*.xlsx)") << QStringLiteral(".xlsx");
    }
    // The name is given without an extension, so the one added must come from the chosen filter.
    // Both dialog answers are queued before the click.
    void exportToANameWithoutExtension()
    {
        QFETCH(QString, filter);
        QFETCH(QString, extension);
        addNote(addFolder(QStringLiteral("甲")), QStringLiteral("2025-06-12 00:00:00"), QStringLiteral("当天"));
        TFManNotes window;
        const QString name = m_fixture->file(QStringLiteral("记事"));
        FileDialog::setNextFileName(name);
        FileDialog::setNextFilter(filter);
        clickButton(&window, "btnExport");
        QCOMPARE(Prompt::lastText(), QStringLiteral("导出完成"));
        QVERIFY(QFile::exists(name + extension));
        // Only the text export can be searched directly for the subject; for the workbook, the
        // existence of the file is checked.
        if (extension == QStringLiteral(".txt"))
            QVERIFY(QString::fromUtf8(m_fixture->read(QStringLiteral("记事.txt"))).contains(QStringLiteral("当天")));
    }

    void noteFontIsRememberedWhenChanged()
    {
        {
            // The first editor is closed and destroyed before the setting is read, so the size can
            // only come from what was saved.
            TFEditNotesDes editor;
            editor.show();
            child<QComboBox>(&editor, "cbSize")->setCurrentText(QStringLiteral("18"));
            clickButton(&editor, "btnClose");
        }
        QCOMPARE(Notebook::loadNoteFont().size, QStringLiteral("18"));
        TFEditNotesDes again;
        // The new editor is never shown, so the remembered size must already be applied by its
        // constructor.
        QCOMPARE(child<QPlainTextEdit>(&again, "memoDes")->font().pointSize(), 18);
    }

    // With two folders of the same name, the rename must reach the chosen one only, and the window
    // must keep that folder and its notes selected afterwards.
    void renamedFolderStaysChosen()
    {
        const int first = addFolder(QStringLiteral("工作"));
        const int second = addFolder(QStringLiteral("工作"));
        addNote(second, QStringLiteral("2025-06-01 00:00:00"), QStringLiteral("第二个的"));
        TFManNotes window;
        chooseFolder(window, second);
        {
            WindowDriver<TFEditNotesType> editor([](TFEditNotesType *w) {
                // When opened to edit an existing folder, the window offers no button for adding
                // another.
                QVERIFY(!child<QPushButton>(w, "btnAdd")->isVisible());
                child<QLineEdit>(w, "edNotesTypeName")->setText(QStringLiteral("私事"));
                clickButton(w, "btnSave");
                clickButton(w, "btnClose");
            });
            child<QAction>(&window, "N_EditType")->trigger();
            QCOMPARE(editor.seen(), 1);
        }
        QCOMPARE(Notebook::folder(db, first).value().name, QStringLiteral("工作"));
        QCOMPARE(Notebook::folder(db, second).value().name, QStringLiteral("私事"));
        QCOMPARE(window.currentFolderId(), second);
        QCOMPARE(listed(window), QStringList{QStringLiteral("第二个的")});
    }
};

QTEST_MAIN(TestNotebookWindows)
#include "test_notebook_windows.moc"

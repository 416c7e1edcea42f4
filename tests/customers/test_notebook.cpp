/*
 * Tests the notebook's folders, notes, search and font setting on a fresh database with the clock
 * fixed. Folders and notes are saved through Notebook, while addNote inserts rows directly so that
 * a test can choose the exact time stamp. Notebook::search and notesOf only return a statement
 * with its arguments; subjects runs it and collects the note subjects in the order the statement
 * gives. Ids link the steps, since folders may share a name. The font test uses NotesLog.ini in
 * the program folder and not the database.
 */
#include "common/Clock.h"
#include "common/IniFile.h"
#include "customers/Notebook.h"

#include "SchemaFixture.h"

#include <QtTest>

// "a|b|c" as a list.
static QStringList names(const char *joined)
{
    // An empty text would give a list with one empty entry, not an empty list.
    return QString::fromUtf8(joined).split(u'|');
}

class TestNotebook : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempProgramFolder> m_folder;
    QSqlDatabase m_db;

    // Id -1 marks a folder not yet stored; saveFolder writes the new id into the struct it is
    // given. A failed save returns -1 here, which the id check in the folder test would catch.
    int addFolder(const QString &name)
    {
        Notebook::Folder folder{-1, name};
        return Notebook::saveFolder(m_db, folder) ? folder.id : -1;
    }
    // Writes the stamp as given, including a time of day such as 21:30, which the search tests
    // need.
    int addNote(int folderId, const QString &stamp, const QString &subject, const QString &text = {})
    {
        return Sql::insert(m_db, QStringLiteral("S_NotesDes"),
                           {{QStringLiteral("NotesTypeId"), folderId}, {QStringLiteral("NotesDate"), stamp},
                            {QStringLiteral("NotesSubject"), subject}, {QStringLiteral("NotesDes"), text}})
            .lastInsertId.toInt();
    }
    QStringList subjects(const Notebook::NotesQuery &query)
    {
        QStringList out;
        for (const QSqlRecord &row : Sql::rows(m_db, query.sql, query.args))
            out << row.value(QStringLiteral("NotesSubject")).toString();
        return out;
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<TempProgramFolder>();
        m_db = openUpgradedDatabase(*m_folder);
        QVERIFY(m_db.isOpen());
        // Newly made notes take their date from this clock: 18 June 2025, with 14:05 as a time of
        // day that must not be stored.
        Clock::setFixed(QDateTime(QDate(2025, 6, 18), QTime(14, 5)));
    }
    void cleanup()
    {
        // The handle goes before the connections, the connections before the folder.
        m_db = {};
        Database::closeAll();
        m_folder.reset();
        Clock::reset();
    }

    void foldersOfOneNameAreTwo()
    {
        const int first = addFolder(QStringLiteral("工作"));
        const int second = addFolder(QStringLiteral("工作"));
        QVERIFY(first > 0 && second > first);
        addNote(first, QStringLiteral("2025-06-01 00:00:00"), QStringLiteral("周报"));

        // Renaming the second leaves the first as it was.
        Notebook::Folder renamed{second, QStringLiteral("私事")};
        QVERIFY(Notebook::saveFolder(m_db, renamed));
        QCOMPARE(Notebook::folder(m_db, first).value().name, QStringLiteral("工作"));
        // Gives both folders the same name again, so the delete below can only hit the right one
        // by its id.
        renamed.name = QStringLiteral("工作");
        QVERIFY(Notebook::saveFolder(m_db, renamed));

        // Deleting the empty second one leaves the first and its notes.
        QCOMPARE(Notebook::deleteFolder(m_db, second).outcome, Notebook::Deletion::Deleted);
        const auto left = Notebook::folders(m_db);
        QCOMPARE(left.value().size(), 1);
        QCOMPARE(left.value().at(0).id, first);
        QCOMPARE(subjects(Notebook::notesOf(first)), QStringList{QStringLiteral("周报")});

        // A folder that holds notes stays.
        QCOMPARE(Notebook::deleteFolder(m_db, first).outcome, Notebook::Deletion::HoldsNotes);
        // The refusal must leave the folder in place, not just report HoldsNotes.
        QVERIFY(Notebook::folder(m_db, first).isFound());
    }

    void newNoteGetsFolderAndToday()
    {
        const int folder = addFolder(QStringLiteral("日记"));
        Notebook::Note note = Notebook::newNote(folder);
        note.subject = QStringLiteral("晴");
        note.text = QStringLiteral("第一行\r\n第二行");
        QVERIFY(Notebook::saveNote(m_db, note));
        // saveNote has put the new row's id into note; without it this read would find nothing.
        const auto read = Notebook::note(m_db, note.id);
        QVERIFY(read.isFound());
        QCOMPARE(read.value().folderId, folder);
        QCOMPARE(read.value().date, QDate(2025, 6, 18));
        QCOMPARE(read.value().text, note.text);
        QCOMPARE(Sql::value(m_db, QStringLiteral("SELECT NotesDate FROM S_NotesDes")).value().toString(),
                 QStringLiteral("2025-06-18 00:00:00")); // the date without the time of day

        Notebook::Note moved = read.value();
        // Changing folderId on a stored note and saving it moves the note, so the old folder must
        // list nothing.
        moved.folderId = addFolder(QStringLiteral("其他"));
        QVERIFY(Notebook::saveNote(m_db, moved));
        QCOMPARE(subjects(Notebook::notesOf(folder)), QStringList());
        QVERIFY(Notebook::deleteNote(m_db, moved.id));
        // Folder -1 stands for all folders, so the empty list shows that the moved note is gone
        // everywhere.
        QCOMPARE(subjects(Notebook::notesOf(-1)), QStringList());
    }

    void search_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        const QDate d10(2025, 6, 10), d12(2025, 6, 12);
        // The expected lists run from the newest stamp to the oldest. Within 12 June the 21:30
        // note comes before the one at midnight.
        QTest::newRow("no filter: every folder") << QDate() << QDate() << QString()
                                                 << names("d13|d12 evening|d12|d11 Plan|d10 100%");
        // The note stamped 2025-06-12 00:00:00 lies exactly on the lower bound and must be found.
        QTest::newRow("from includes that whole day") << d12 << QDate() << QString()
                                                      << names("d13|d12 evening|d12");
        // The upper bound has to reach past midnight: a plain comparison with 2025-06-12 00:00:00
        // would lose the note of 21:30.
        QTest::newRow("to includes that whole day") << QDate() << d12 << QString()
                                                    << names("d12 evening|d12|d11 Plan|d10 100%");
        QTest::newRow("one day") << d12 << d12 << QString() << names("d12 evening|d12");
        // The blanks around the word are dropped and case is ignored, so " plan " finds "d11
        // Plan".
        QTest::newRow("text in the subject, any case") << QDate() << QDate() << QStringLiteral(" plan ")
                                                       << names("d11 Plan");
        QTest::newRow("text in the note") << QDate() << QDate() << QStringLiteral("客户") << names("d12");
        QTest::newRow("percent is a plain character") << QDate() << QDate() << QStringLiteral("0%")
                                                      << names("d10 100%");
        // The quote is in the text of d13, not in its subject, so this row also searches the note
        // itself.
        QTest::newRow("quote is a plain character") << QDate() << QDate() << QStringLiteral("it's")
                                                    << names("d13");
        // "d1" occurs in all five subjects; only the upper date removes d13, so both conditions
        // must hold together.
        QTest::newRow("text and dates") << d10 << d12 << QStringLiteral("d1") << names("d12 evening|d12|d11 Plan|d10 100%");
    }
    void search()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        // The notes alternate between two folders, so a search limited to one folder would miss
        // some of them.
        const int a = addFolder(QStringLiteral("甲"));
        const int b = addFolder(QStringLiteral("乙"));
        addNote(a, QStringLiteral("2025-06-10 00:00:00"), QStringLiteral("d10 100%"));
        addNote(b, QStringLiteral("2025-06-11 00:00:00"), QStringLiteral("d11 Plan"));
        addNote(a, QStringLiteral("2025-06-12 00:00:00"), QStringLiteral("d12"), QStringLiteral("拜访客户"));
        addNote(b, QStringLiteral("2025-06-12 21:30:00"), QStringLiteral("d12 evening"));
        addNote(a, QStringLiteral("2025-06-13 00:00:00"), QStringLiteral("d13"), QStringLiteral("it's done"));
        QCOMPARE(subjects(Notebook::search(from, to, text)), found);
    }

    void noteFontIsKeptBesideTheProgram()
    {
        // Nothing has been saved yet, so these are the defaults: 宋体 in size 12.
        QCOMPARE(Notebook::loadNoteFont().name, QStringLiteral("宋体"));
        QCOMPARE(Notebook::loadNoteFont().size, QStringLiteral("12"));
        QVERIFY(Notebook::saveNoteFont({QStringLiteral("黑体"), QStringLiteral("18")}));
        // Reads the file without loadNoteFont, so a saver and loader that agreed on a wrong place
        // or key would still be noticed.
        const IniFile ini = IniFile::load(m_folder->file(QStringLiteral("NotesLog.ini")));
        QCOMPARE(ini.value(QStringLiteral("Default"), QStringLiteral("FontName")), QStringLiteral("黑体"));
        QCOMPARE(Notebook::loadNoteFont().size, QStringLiteral("18"));
    }
};

QTEST_GUILESS_MAIN(TestNotebook)
#include "test_notebook.moc"

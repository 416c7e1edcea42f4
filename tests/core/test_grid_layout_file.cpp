/*
 * Checks how a grid's column order, widths and visibility are kept in an INI section and applied
 * again. write() and read() are tried on real files, partly by looking at the raw keys through
 * QSettings, while merge() is tried on plain lists. Together they form the path of a saved layout:
 * written per section, read back as a list, then merged into the columns the grid has now.
 */
#include "core/GridLayoutFile.h"

#include "TestSupport.h"

#include <QSettings>
#include <QtTest>

// Needed at global scope so that addColumn() and QFETCH can carry a GridLayout in the test table.
Q_DECLARE_METATYPE(GridLayout)

namespace {

// A visible column 80 wide unless told otherwise, so each case names just what differs. A width of
// -1 stands for none saved.
GridColumnState col(const QString &field, int width = 80, bool hidden = false)
{
    return {field, width, hidden};
}

} // namespace

class TestGridLayoutFile : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("GLCustomInfo.ini"));
        const GridLayout layout{col(QStringLiteral("CustomName"), 120), col(QStringLiteral("mobileNo"), -1, true),
                                col(QStringLiteral("NowPoint"), 64)};
        QVERIFY(GridLayoutFile::write(path, QStringLiteral("Sec_kwq"), layout));
        QCOMPARE(GridLayoutFile::read(path, QStringLiteral("Sec_kwq")), layout);
        // An unknown section and a missing file both read as an empty layout, which merge() takes
        // as nothing saved.
        QVERIFY(GridLayoutFile::read(path, QStringLiteral("Other")).isEmpty());
        QVERIFY(GridLayoutFile::read(dir.filePath(QStringLiteral("missing.ini")), QStringLiteral("Sec_kwq")).isEmpty());
    }

    // A section other grids also write: their keys stay, ours are rewritten in place (any
    // case), and garbled entries are skipped.
    void writeKeepsOtherGridsColumns()
    {
        TempProgramFolder folder;
        // An entry is position, width and visibility. CustomName, written second with width 110,
        // therefore becomes "1 110 1" under the spelling already in the file.
        folder.write(QStringLiteral("GL.ini"),
                     "[Sec_kwq]\nExtraField=0 50 1\ncustomname=1 70 1\nBroken=x y z\n[Other]\nA=0 10 1\n");
        const QString path = folder.file(QStringLiteral("GL.ini"));
        QVERIFY(GridLayoutFile::write(path, QStringLiteral("Sec_kwq"),
                                      {col(QStringLiteral("mobileNo"), 90), col(QStringLiteral("CustomName"), 110)}));
        QSettings ini(path, QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("Sec_kwq/ExtraField")).toString(), QStringLiteral("0 50 1"));
        QCOMPARE(ini.value(QStringLiteral("Sec_kwq/customname")).toString(), QStringLiteral("1 110 1"));
        // On Unix QSettings tells INI keys apart by case, so this shows that no second key was
        // added.
        QVERIFY(!ini.contains(QStringLiteral("Sec_kwq/CustomName")));
        QCOMPARE(ini.value(QStringLiteral("Other/A")).toString(), QStringLiteral("0 10 1"));

        // ExtraField, mobileNo and customname remain, and Broken is dropped. The first two share
        // position 0, so the entry certain to be last is the one compared.
        const GridLayout read = GridLayoutFile::read(path, QStringLiteral("Sec_kwq"));
        QCOMPARE(read.size(), 3);
        QCOMPARE(read.at(2), col(QStringLiteral("customname"), 110));
    }

    void merge_data()
    {
        QTest::addColumn<GridLayout>("current");
        QTest::addColumn<GridLayout>("saved");
        QTest::addColumn<GridLayout>("expected");
        const GridLayout abc{col(QStringLiteral("A")), col(QStringLiteral("B")), col(QStringLiteral("C"))};
        QTest::newRow("nothing saved") << abc << GridLayout{} << abc;
        QTest::newRow("order, width and visibility")
            << abc << GridLayout{col(QStringLiteral("C"), 30), col(QStringLiteral("A"), 40, true), col(QStringLiteral("B"), 50)}
            << GridLayout{col(QStringLiteral("C"), 30), col(QStringLiteral("A"), 40, true), col(QStringLiteral("B"), 50)};
        // B and A fill the places A and B had. X has no column, and C, which was not saved, stays
        // third.
        QTest::newRow("unknown saved field ignored, missing keeps its place")
            << abc << GridLayout{col(QStringLiteral("B"), 20), col(QStringLiteral("X"), 99), col(QStringLiteral("A"), 10)}
            << GridLayout{col(QStringLiteral("B"), 20), col(QStringLiteral("A"), 10), col(QStringLiteral("C"))};
        // The saved fields take places 0 and 2 around B. Names match in any case, but the grid's
        // own spelling is kept.
        QTest::newRow("saved fields swap around an unsaved one")
            << abc << GridLayout{col(QStringLiteral("c")), col(QStringLiteral("a"))}
            << GridLayout{col(QStringLiteral("C")), col(QStringLiteral("B")), col(QStringLiteral("A"))};
        QTest::newRow("hidden saved without width keeps the grid's")
            << abc << GridLayout{col(QStringLiteral("B"), -1, true)}
            << GridLayout{col(QStringLiteral("A")), col(QStringLiteral("B"), 80, true), col(QStringLiteral("C"))};
    }
    void merge()
    {
        QFETCH(GridLayout, current);
        QFETCH(GridLayout, saved);
        QFETCH(GridLayout, expected);
        QCOMPARE(GridLayoutFile::merge(current, saved), expected);
    }

    void unwritableFileIsAnError()
    {
        TempProgramFolder folder;
        // A regular file stands where the folder is needed, so the write fails whatever rights the
        // test runs with.
        folder.write(QStringLiteral("blocker"), "a file where the folder should be");
        QString error;
        QVERIFY(!GridLayoutFile::write(folder.file(QStringLiteral("blocker/GL.ini")), QStringLiteral("S"),
                                       {col(QStringLiteral("A"))}, &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestGridLayoutFile)
#include "test_grid_layout_file.moc"

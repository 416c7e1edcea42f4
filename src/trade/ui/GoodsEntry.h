#pragma once

#include "common/KeyBurstDetector.h"
#include "trade/GoodsFilter.h"

#include <QObject>
#include <QPointer>
#include <QSqlRecord>
#include <QTimer>

#include <functional>
#include <optional>

class QDialog;
class QKeyEvent;
class QTableView;
class QWidget;

// How the lines of the sale and purchase editors get their goods: a number typed into 货号, a
// name or pinyin initials into 产品名称, the goods picker, or a scanner typing a code. The
// editor owns the lines; this piece finds the goods and moves the cursor, and asks the editor
// through Host to fill a line.
class GoodsEntry : public QObject
{
    Q_OBJECT
public:
    struct Columns {
        int goodsNo = 1;
        int goodsName = 2;
        int amount = 5;
        int afterLast = 0; // Enter past the cell before this one goes to the next line
    };
    struct Host {
        std::function<bool(int row, const QSqlRecord &goods)> fillLine;
        std::function<bool(int row)> hasGoods;
        std::function<int()> lineCount;
        std::function<int()> appendLine; // the new line's row
        std::function<void(int row)> removeLine;
        std::function<bool()> isOpen;    // an unsaved new order: typing and scans find goods
        std::function<bool(int column)> isEditable;
        // A control whose keys are never taken for a scan (dates, free text).
        std::function<bool(QWidget *widget)> keysUnchecked;
        // A scan of goods already on a line: that line's row after one more piece, or -1 to
        // put the goods on a line of its own. Unset: always a line of its own.
        std::function<int(int goodsLibId)> scanAgain;
    };
    // Where the two editors differ.
    struct Rules {
        bool exactNamesListed = false; // two goods of the typed name: the picker on those, not a search
    };

    GoodsEntry(QDialog *window, QTableView *grid, KeyBurstDetector::Variant variant, Columns columns, Host host, Rules rules);

    // A 货号 column wide enough for its editor to show a 13-digit barcode beside the ellipsis.
    static int goodsNoColumnWidth(const QTableView *grid);
    // The order grid's columns as it opens: each as wide as its contents, 货号 goodsNoColumnWidth,
    // 产品名称 eight characters, the spacer none; what the grid has beyond them is shared out as
    // the window grows (GridColumnFit). Returns the grid's width at those sizes.
    static int fitColumns(QTableView *grid, int goodsNoColumn, int goodsNameColumn, int spacerColumn = -1);

    KeyBurstDetector &scanner() { return m_scanner; }
    // A goods being handed over from the picker or a scan: cell changes are not lookups.
    bool isHandingOver() const { return m_handOver; }
    void setPickedGoodsId(int goodsLibId) { m_pickedGoodsId = goodsLibId; }

    // A text committed into 货号 or 产品名称; false when it is no lookup (a hand-over, an empty text).
    bool textTyped(int row, int column, const QString &text);
    // The ellipsis of a goods column: the picker on all goods, at the line's goods in 货号.
    void pickForCell();
    // Keys of the window, scanner first: true when the key is taken.
    bool filterKey(QObject *watched, QKeyEvent *key);

    int currentRow() const;
    void goToCell(int row, int column);
    // A cell committed as a clerk would, with the cursor on that line.
    void editCell(int row, int column, const QString &text);
    // A new last line, the cursor in its 货号.
    void appendLine();
    // The current line out of the draft, the cursor on the line that took its place.
    void deleteLine();

private:
    bool fillFromId(int row, int goodsLibId);
    std::optional<int> runPicker(const GoodsFilter &filter, const QString &locateGoodsNo = {});
    void goodsNoTyped(int row, const QString &text);
    void goodsNameTyped(int row, const QString &text);
    void lookupByColumn(int row, GoodsFilter::Column column, const QString &text);
    void barcodeArrived(const QString &code);
    bool isKnownBarcode(const QString &code) const;
    // Characters a burst held back, typed after all: into the focused control, as keys.
    void giveBack(const QString &characters, QWidget *typedInto);
    void enterPressed(const QModelIndex &current);
    int lineForScan(int row);

    QDialog *m_window;
    QTableView *m_grid;
    KeyBurstDetector m_scanner;
    Columns m_columns;
    Host m_host;
    Rules m_rules;
    int m_pickedGoodsId = 0;
    bool m_handOver = false;
    bool m_jumpToAmount = false;
    bool m_givingBack = false;
    QPointer<QWidget> m_heldIn;  // where the held characters were typed
    // The key event last counted and where: its travel on to the parents is not counted again.
    const QKeyEvent *m_lastFed = nullptr;
    quint64 m_lastFedTime = 0;
    QPointer<QWidget> m_lastFedAt;
    QTimer m_burstEnd;           // a burst without Enter was fast typing: give its keys back
};

#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QWidget;

// The workbook and the sheet an import window works on. The sheet shown in the box is read
// however it was chosen (mouse, keys, wheel), not only when a drop-down closes; a file that
// fails to open and a sheet that fails to read leave nothing chosen, so an import never falls
// back to an earlier file or sheet.
class WorkbookChoice : public QObject
{
    Q_OBJECT
public:
    struct Cells {
        QString sheet;
        QList<QStringList> rows;
        QList<int> rowNumbers; // each row's number in the sheet
    };
    // Shows the cells; false when the window refuses them (it has said why).
    using Take = std::function<bool(const Cells &cells)>;
    // Says why a sheet could not be read (the reader's reason).
    using Failed = std::function<void(const QString &reason)>;
    // Empties what the window showed of the sheet.
    using Clear = std::function<void()>;

    // sheets: the window's sheet box, filled here only.
    WorkbookChoice(QWidget *window, QComboBox *sheets, Take take, Failed failed, Clear clear);

    // The template and goods imports' warning for a workbook they cannot read, with the reason.
    static Failed warnCannotOpen(QWidget *window);

    // The open dialog, then open(); nothing changes when the user cancels.
    void chooseFile();
    // Lists the file's sheets and reads the first.
    void open(const QString &file);
    // Reads the sheet shown in the box.
    void readCurrent();

    QString file() const { return m_file; }
    // The sheet the window holds; empty while it holds none.
    QString sheet() const { return m_sheet; }
    bool hasSheet() const { return m_taken; }

private:
    void forget();

    QWidget *m_window;
    QComboBox *m_sheets;
    Take m_take;
    Failed m_failed;
    Clear m_clear;
    QString m_file;
    QString m_sheet;
    bool m_taken = false;
};

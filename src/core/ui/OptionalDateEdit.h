#pragma once

#include <QDate>
#include <QDateEdit>

// A date box that may be left empty: an empty box sets no bound in a filter. Delete or
// Backspace over the whole text empties it; stepping or opening the calendar from empty starts
// at today.
class OptionalDateEdit : public QDateEdit
{
    Q_OBJECT
public:
    explicit OptionalDateEdit(QWidget *parent = nullptr);
    // An empty box of that object name.
    static OptionalDateEdit *empty(QWidget *parent, const char *objectName);

    bool isEmpty() const;
    // The date shown, or an invalid date when the box is empty.
    QDate value() const;
    // The day as yyyy-MM-dd, empty for an empty box.
    QString dayText() const;
    // A print's title: the two boxes' days as DateRanges::periodText names them, so an empty box
    // leaves no bare "至", then what is printed, so that a job without dates is named all the same.
    static QString periodTitle(const OptionalDateEdit *begin, const OptionalDateEdit *end, const QString &what);
    // An invalid date empties the box.
    void setValue(const QDate &date);
    // "yyyy-MM-dd" or "yyyy-M-d"; empty or unreadable text empties the box.
    void setText(const QString &text);
    void clear() override;

    void stepBy(int steps) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QDate emptyMark() const { return minimumDate(); }
};

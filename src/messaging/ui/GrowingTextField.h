#pragma once

#include <QPlainTextEdit>

// The composers' address and subject fields: multi-line, growing with their text up to four
// lines (n × (28 − 3n) pixels: 25, 44, 57, 64), then scrolling.
class GrowingTextField : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit GrowingTextField(QWidget *parent = nullptr);

    static int heightForLines(int lines);
    void fitHeight();

    QString text() const { return toPlainText(); }
    void setText(const QString &text);

signals:
    // Typed or set: not the height fitting.
    void edited();
};

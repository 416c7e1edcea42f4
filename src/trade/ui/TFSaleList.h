#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// "业务员姓名列表": the salespeople of saleName.ini, one a line, each at most 10 GBK bytes.
// Returns 1 after a save, else 2, however it is closed.
class TFSaleList : public QDialog
{
    Q_OBJECT
public:
    explicit TFSaleList(QWidget *parent = nullptr);

    static QString fileName() { return QStringLiteral("saleName.ini"); }
    static constexpr int maxBytes = 10;
    // The first line longer than maxBytes in GBK, or -1.
    static int firstTooLongLine(const QStringList &lines);

public slots:
    void reject() override;

private:
    void BB_saveClick();

    QPlainTextEdit *Memo1;
    QPushButton *BB_save;
    QPushButton *bb_exit;
    QString m_path;
    bool m_changed = false;
    bool m_saved = false;
};

#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// Edits one pick-list file as a whole. The owner builds the path, calls loadList, sets the
// caption and runs it modally; Accepted means the list was saved during this showing.
class TFHowSendList : public QDialog
{
    Q_OBJECT
public:
    explicit TFHowSendList(QWidget *parent = nullptr);

    void loadList(const QString &path);
    QString listPath() const { return m_path; }

public slots:
    void reject() override;

private:
    void BB_saveClick();
    void Memo1Change();

    QPlainTextEdit *m_memo;
    QPushButton *m_save;
    QPushButton *m_exit;
    QString m_path;
    bool m_changed = false;
    bool m_saved = false;
};

#pragma once

#include <QWidget>

class QLabel;
class QMenu;
class QPlainTextEdit;
class QTextBrowser;
class QToolButton;
class RecordTableModel;

// The lower half of the mail lists: recipients, subject, the attachments behind a button, and
// the body as composed. Pictures on disk show; web pictures do not load, and links open in the
// desktop's browser.
class MailPreview : public QWidget
{
    Q_OBJECT
public:
    explicit MailPreview(QWidget *parent = nullptr);

    void clear();
    // The mail of that row of a list model; an invalid row clears.
    void showRow(const RecordTableModel *model, int row);

    QString bodySource() const;

private:
    void SB_AttachClick();

    QLabel *cxlbSentTo;
    QLabel *cxlbSubject;
    QToolButton *SB_Attach;
    QMenu *pmAttach;
    QTextBrowser *WebBrowser1;
    QPlainTextEdit *cxMemo1;
    int m_serialNo = 0;
};

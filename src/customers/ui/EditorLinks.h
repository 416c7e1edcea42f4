#pragma once

#include <QObject>
#include <QPointer>

class QDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// The customer editor's links: the messenger, shop-messenger, MSN and web labels, the
// user-defined fields that hold web addresses, and the photo of the memo page. Messenger links
// are settings under TVTech/TVCRM ("Links/QQChat", "Links/ShopChatPage"), empty by default.
class EditorLinks : public QObject
{
    Q_OBJECT
public:
    explicit EditorLinks(QDialog *editor);

    // Shows the picture of the path in the photo box, as the memo page does.
    void showPhoto(const QString &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *linkLabel(const char *fieldName, const char *labelName);
    void open(const QUrl &url);
    void openWeb(const QUrl &url, const QString &field);
    void browsePhoto();

    QDialog *m_editor;
    QLineEdit *m_photoPath = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    QLabel *imgPhoto = nullptr;
    QLabel *lblNoPic = nullptr;
    QLabel *lblShowTrue = nullptr;
    QLabel *ST_QQ = nullptr;
    QLabel *ST_MSN = nullptr;
    QLabel *ST_web = nullptr;
    QLabel *lbltaobao = nullptr;
    QList<QObject *> m_qqImages; // the messenger image in its three forms
};

#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The About box: product, version, maker, and links to the home page and feedback address.
class TFabout : public QDialog
{
    Q_OBJECT
public:
    explicit TFabout(QWidget *parent = nullptr);

    static QString homePage() { return QStringLiteral("https://tavoli.example.org/"); }
    static QString feedbackAddress() { return QStringLiteral("feedback@tavoli.example.org"); }
    // What a click on each link hands to the desktop.
    static QString homePageTarget() { return homePage(); }
    static QString feedbackTarget() { return QStringLiteral("mailto:") + feedbackAddress(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *lbVer;
    QLabel *LBHomepage;
    QLabel *LBAuthor;
    QPushButton *Bok;
};

/*
 * Builds the About dialog and makes two plain labels behave as links. The constructor stacks the
 * labels and the button in one column and installs the dialog as event filter on the two link
 * labels; eventFilter then recolours them on hover and hands a left click to the desktop. The
 * class's static functions supply both the shown and the opened text, so the mail label shows the
 * bare address while its click opens the same address with mailto: in front.
 */
#include "TFabout.h"

#include "FormKit.h"
#include "core/AppIdentity.h"

#include <QDesktopServices>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

void paintLink(QLabel *label, QPalette::ColorRole role)
{
    QPalette palette = label->palette();
    // A label draws its text in the WindowText role, so only that role is replaced. The roles read
    // as sources, Highlight and Text, keep their colours and can be used again at the next enter
    // or leave.
    palette.setColor(QPalette::WindowText, label->palette().color(role));
    label->setPalette(palette);
}

} // namespace

TFabout::TFabout(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFabout"));
    setWindowTitle(QStringLiteral("关于"));
    auto *layout = new QVBoxLayout(this);

    auto *title = new QLabel(getProductTitle(), this);
    title->setObjectName(QStringLiteral("lbTitle"));
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    title->setFont(big);
    layout->addWidget(title);

    lbVer = new QLabel(getVersion(), this);
    lbVer->setObjectName(QStringLiteral("lbVer"));
    layout->addWidget(lbVer);
    layout->addWidget(new QLabel(QStringLiteral("Tavoli软件工作室"), this));
    layout->addWidget(new QLabel(QStringLiteral("电话：010-00000000"), this));

    LBHomepage = new QLabel(homePage(), this);
    LBHomepage->setObjectName(QStringLiteral("LBHomepage"));
    LBAuthor = new QLabel(feedbackAddress(), this);
    LBAuthor->setObjectName(QStringLiteral("LBAuthor"));
    for (QLabel *link : {LBHomepage, LBAuthor}) {
        link->setCursor(Qt::PointingHandCursor);
        // Both link pointers are set before the first filter goes in, because eventFilter compares
        // the watched object with both.
        link->installEventFilter(this);
        layout->addWidget(link);
    }

    Bok = FormKit::button(this, "Bok", QStringLiteral("确定"));
    connect(Bok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(Bok, 0, Qt::AlignRight);
}

bool TFabout::eventFilter(QObject *watched, QEvent *event)
{
    auto *link = qobject_cast<QLabel *>(watched);
    if (link == LBHomepage || link == LBAuthor) {
        switch (event->type()) {
        case QEvent::Enter: paintLink(link, QPalette::Highlight); break;
        case QEvent::Leave: paintLink(link, QPalette::Text); break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                QDesktopServices::openUrl(QUrl(link == LBHomepage ? homePageTarget() : feedbackTarget()));
            break;
        default: break;
        }
    }
    // Link events are passed on too, not consumed, so the labels still handle them in the usual
    // way.
    return QDialog::eventFilter(watched, event);
}

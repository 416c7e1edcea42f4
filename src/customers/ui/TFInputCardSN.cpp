/*
 * Takes a member number and hands it back through cardNo(), with two small pictures explaining
 * when F6 is needed. The pictures are painted in code while the dialog is built and do not follow
 * the real focus. The number is stored only when OK is pressed, just before the dialog closes.
 */
#include "customers/ui/TFInputCardSN.h"

#include "core/ui/FormKit.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The main window as a miniature: its title bar lit when it has the focus, grey when another
// window has it; beside it what reaches the member's record, the F6 key or a swiped card.
QPixmap focusPicture(bool focused)
{
    constexpr int width = 180, height = 96;
    QPixmap picture(width, height);
    // A new pixmap has undefined content, so it must be filled before painting; transparent lets
    // the dialog's background show around the drawing.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF frame(4, 8, 112, 80);
    painter.setPen(QPen(QColor(0x70, 0x70, 0x70), 1));
    painter.setBrush(QColor(0xf4, 0xf4, 0xf4));
    painter.drawRoundedRect(frame, 3, 3);
    const QRectF title(frame.left(), frame.top(), frame.width(), 14);
    // No outline for the title bar and the rows below; the card and key branches set their own pen
    // again.
    painter.setPen(Qt::NoPen);
    painter.setBrush(focused ? QColor(0x2a, 0x62, 0xc9) : QColor(0xb8, 0xb8, 0xb8));
    painter.drawRoundedRect(title, 3, 3);
    painter.setBrush(QColor(0xd8, 0xd8, 0xd8));
    // The rows start at y 30, 44, 58 and 72. The last ends at 80, inside the frame's lower edge at
    // 88.
    for (int row = 0; row < 4; ++row)
        painter.drawRect(QRectF(frame.left() + 8, frame.top() + 22 + row * 14, frame.width() - 16, 8));

    if (focused) {
        // A card on its way through a reader.
        const QRectF card(126, 30, 48, 30);
        painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
        painter.setBrush(QColor(0xf0, 0xc0, 0x40));
        painter.drawRoundedRect(card, 4, 4);
        painter.setBrush(QColor(0x30, 0x30, 0x30));
        // The dark stripe across the card, from y 36 to 41.
        painter.drawRect(QRectF(card.left(), card.top() + 6, card.width(), 5));
        painter.setPen(QPen(QColor(0x2a, 0x62, 0xc9), 2));
        // Bridges the gap between card and window at the card's middle, y 45, from x 124 to 118.
        // It overlaps neither, as the card starts at 126 and the frame ends at 116.
        painter.drawLine(QPointF(card.left() - 2, card.center().y()), QPointF(frame.right() + 2, card.center().y()));
    } else {
        // The F6 key.
        const QRectF key(128, 28, 40, 36);
        painter.setPen(QPen(QColor(0x50, 0x50, 0x50), 1));
        painter.setBrush(QColor(0xfa, 0xfa, 0xfa));
        painter.drawRoundedRect(key, 5, 5);
        QFont font = painter.font();
        font.setBold(true);
        // A pixel size keeps the lettering in proportion to the key, which is also measured in
        // pixels.
        font.setPixelSize(15);
        painter.setFont(font);
        painter.drawText(key, Qt::AlignCenter, QStringLiteral("F6"));
    }
    return picture;
}

QLabel *pictureLabel(QWidget *parent, const char *name, bool focused)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setPixmap(focusPicture(focused));
    return label;
}

} // namespace

TFInputCardSN::TFInputCardSN(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFInputCardSN"));
    setWindowTitle(QStringLiteral("输入会员卡号"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("请输入会员编号"), this));
    edtCardSN = FormKit::edit(this, "edtCardSN");
    layout->addWidget(edtCardSN);
    btnOK = FormKit::button(this, "btnOK", QStringLiteral("确定"));
    // Enter in the number field presses this button.
    btnOK->setDefault(true);
    layout->addLayout(FormKit::buttonRow({btnOK}));
    auto *hint = new QLabel(QStringLiteral("小提示：\n"
                                           "1. 按F6键即可打开本窗口，会员编号可以手工输入，也可以刷卡输入。\n"
                                           "2. 主界面获得焦点时，不用按F6，直接刷卡即可打开该会员的资料。"),
                            this);
    hint->setObjectName(QStringLiteral("lblHint"));
    layout->addWidget(hint);
    // The two hint lines in pictures: without the focus F6 first, with it the swipe alone.
    auto *pictures = new QGridLayout;
    pictures->addWidget(pictureLabel(this, "imgWithoutFocus", false), 0, 0);
    pictures->addWidget(pictureLabel(this, "imgWithFocus", true), 0, 1);
    layout->addLayout(pictures);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        // Stored before done() ends exec(), so cardNo() is ready when the caller resumes. The text
        // is taken as it stands, so an empty field gives an empty number. Closing the window any
        // other way skips this, and cardNo() stays empty.
        m_cardNo = edtCardSN->text();
        done(1);
    });
}

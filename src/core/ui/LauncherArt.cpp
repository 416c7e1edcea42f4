/*
 * Draws the launcher's buttons, item icons, tray icons and two small reward pictures with QPainter
 * at run time. An item icon starts from its caption: pictures() maps the caption to a subject
 * drawing and an optional badge, and drawItemPicture() paints the first at full size and the
 * second shrunk into the corner. Item and tray icons go through LazyIcon, so nothing is painted
 * until the icon is needed. The drawing functions share one painter and leave their pen and brush
 * set on it, so each must set what it relies on.
 */
#include "LauncherArt.h"

#include "LazyIcon.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace LauncherArt {

namespace {

// Launcher pictures are drawn on a 48 by 48 grid: a picture of the subject, and for most entries
// a small badge in the lower right corner saying what is done with it (edit, search, count...).
using Drawing = void (*)(QPainter &);

// The shape helpers below end here, which gives their shapes the same outline: the fill colour
// with its brightness divided by 1.7, so white gets a mid grey edge. The pen is centred on the
// path, so the outline reaches 1.1 units beyond it; a shape closer than that to the edge of the 48
// unit grid is cut off. Pen and brush stay changed afterwards.
void fill(QPainter &p, const QPainterPath &path, const QColor &colour)
{
    QPen pen(colour.darker(170), 2.2);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(colour);
    p.drawPath(path);
}

void fillRect(QPainter &p, const QRectF &rect, const QColor &colour, qreal radius = 2)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    fill(p, path, colour);
}

void fillEllipse(QPainter &p, const QRectF &rect, const QColor &colour)
{
    QPainterPath path;
    path.addEllipse(rect);
    fill(p, path, colour);
}

// addPolygon() does not join the last point to the first. Closing the path is what gives the final
// edge its outline.
void fillPolygon(QPainter &p, const QPolygonF &polygon, const QColor &colour)
{
    QPainterPath path;
    path.addPolygon(polygon);
    path.closeSubpath();
    fill(p, path, colour);
}

// For open lines: the brush is switched off, and the round caps add half the width beyond both end
// points.
void stroke(QPainter &p, const QPolygonF &line, const QColor &colour, qreal width)
{
    QPen pen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(line);
}

// x and y are the top left corner of a figure 32 by 36 units before scaling. The head spans x + 9
// to x + 23 and is thus centred over the body. The body's curve peaks well below its control
// points: they lie at y + 16, but the shoulders reach only y + 21, which leaves a gap under the
// head.
void personAt(QPainter &p, qreal x, qreal y, qreal scale, const QColor &colour)
{
    fillEllipse(p, QRectF(x + 9 * scale, y, 14 * scale, 14 * scale), colour.lighter(125));
    QPainterPath body;
    body.moveTo(x, y + 36 * scale);
    body.cubicTo(x, y + 16 * scale, x + 32 * scale, y + 16 * scale, x + 32 * scale, y + 36 * scale);
    body.closeSubpath();
    fill(p, body, colour);
}

void person(QPainter &p) { personAt(p, 6, 5, 1.05, QColor(0x2e, 0x86, 0xde)); }

// The rear figure is painted first so that the front one overlaps it. At scale 0.9 they cover x 18
// to 46.8 and x 2 to 30.8, so both stay on the grid.
void people(QPainter &p)
{
    personAt(p, 18, 4, 0.9, QColor(0x10, 0xac, 0x84));
    personAt(p, 2, 12, 0.9, QColor(0x2e, 0x86, 0xde));
}

void bubbles(QPainter &p)
{
    QPainterPath back;
    back.addRoundedRect(QRectF(3, 4, 28, 19), 7, 7);
    back.moveTo(9, 22);
    back.lineTo(6, 30);
    back.lineTo(16, 22);
    fill(p, back.simplified(), QColor(0x10, 0xac, 0x84));
    QPainterPath front;
    front.addRoundedRect(QRectF(17, 17, 28, 19), 7, 7);
    front.moveTo(38, 35);
    front.lineTo(42, 43);
    front.lineTo(31, 35);
    fill(p, front.simplified(), QColor(0xff, 0x9f, 0x43));
}

void building(QPainter &p)
{
    fillRect(p, QRectF(7, 5, 22, 39), QColor(0x5f, 0x7c, 0x9a), 1);
    fillRect(p, QRectF(29, 18, 13, 26), QColor(0x8a, 0xa4, 0xbd), 1);
    // The walls left an outline pen behind; without NoPen each small window would get a dark
    // frame.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xf3, 0xb0));
    for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 2; ++col)
            p.drawRect(QRectF(11 + col * 9, 9 + row * 7, 5, 4));
    }
    // The wing starts lower than the tower, at y 18 instead of 5, so it has room for three rows of
    // windows, the last at y 36.
    for (int row = 0; row < 3; ++row)
        p.drawRect(QRectF(33, 22 + row * 7, 5, 4));
}

void telephone(QPainter &p)
{
    const QColor red(0xd6, 0x30, 0x31);
    fillPolygon(p, {QPointF(11, 24), QPointF(37, 24), QPointF(44, 43), QPointF(4, 43)}, red);
    fillEllipse(p, QRectF(17, 28, 14, 12), Qt::white);
    QPainterPath handset;
    handset.addRoundedRect(QRectF(3, 8, 42, 9), 4, 4);
    handset.addRoundedRect(QRectF(3, 8, 11, 14), 4, 4);
    handset.addRoundedRect(QRectF(34, 8, 11, 14), 4, 4);
    fill(p, handset.simplified(), red.darker(115));
}

void mobile(QPainter &p)
{
    fillRect(p, QRectF(12, 2, 24, 44), QColor(0x34, 0x49, 0x5e), 5);
    fillRect(p, QRectF(15, 7, 18, 29), QColor(0x9b, 0xd7, 0xff), 1);
    fillEllipse(p, QRectF(21.5, 38.5, 5, 5), QColor(0xdd, 0xdd, 0xdd));
}

void books(QPainter &p)
{
    fillRect(p, QRectF(5, 10, 9, 34), QColor(0xee, 0x52, 0x53), 1);
    fillRect(p, QRectF(15, 5, 10, 39), QColor(0x2e, 0x86, 0xde), 1);
    QPainterPath leaning;
    // The book is built at the origin so that rotate() turns it about its own top left corner,
    // which translate() has put at (30, 11). Its foot swings left, to about x 22, and covers part
    // of the blue book.
    leaning.addRoundedRect(QRectF(0, 0, 9, 34), 1, 1);
    p.save();
    p.translate(30, 11);
    p.rotate(14);
    fill(p, leaning, QColor(0x10, 0xac, 0x84));
    p.restore();
    p.setPen(QPen(Qt::white, 2));
    // The bands belong to the two upright books and sit on their middles: 5 + 9 / 2 is 9.5 and 15
    // + 10 / 2 is 20. They come after restore(), or they would be tilted as well.
    for (const qreal x : {9.5, 20.0}) {
        p.drawLine(QPointF(x - 2, 16), QPointF(x + 2, 16));
        p.drawLine(QPointF(x - 2, 36), QPointF(x + 2, 36));
    }
}

void envelope(QPainter &p)
{
    fillRect(p, QRectF(3, 10, 42, 29), QColor(0xff, 0xf1, 0xc1), 2);
    stroke(p, {QPointF(4, 11), QPointF(24, 27), QPointF(44, 11)}, QColor(0x9a, 0x6a, 0x10), 2.2);
}

void receipt(QPainter &p)
{
    QPolygonF paper{QPointF(9, 3), QPointF(39, 3)};
    // Makes the torn lower edge from right to left: x runs 39, 34, 29 down to 9, while y
    // alternates between 45 and 41. The last point lies straight below the first one at x 9, so
    // closing the polygon gives a straight left side.
    for (int i = 0; i <= 6; ++i)
        paper << QPointF(39 - i * 5, i % 2 ? 41 : 45);
    fillPolygon(p, paper, Qt::white);
    p.setPen(QPen(QColor(0x7f, 0x8c, 0x8d), 2.5, Qt::SolidLine, Qt::RoundCap));
    // The fourth line, at y 31, stops at x 24 instead of 34 to leave room for the red box that
    // starts at x 26.
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(14, 10 + i * 7), QPointF(i == 3 ? 24 : 34, 10 + i * 7));
    fillRect(p, QRectF(26, 30, 9, 5), QColor(0xee, 0x52, 0x53), 1);
}

void headset(QPainter &p)
{
    p.setPen(QPen(QColor(0x34, 0x49, 0x5e), 4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // drawArc() counts in sixteenths of a degree, anticlockwise from three o'clock, so 180 * 16 is
    // the upper half of the ellipse.
    p.drawArc(QRectF(8, 5, 32, 34), 0, 180 * 16);
    fillRect(p, QRectF(4, 20, 10, 16), QColor(0x5f, 0x27, 0xcd), 4);
    fillRect(p, QRectF(34, 20, 10, 16), QColor(0x5f, 0x27, 0xcd), 4);
    QPainterPath boom;
    boom.moveTo(39, 36);
    boom.quadTo(38, 44, 27, 43);
    p.setPen(QPen(QColor(0x34, 0x49, 0x5e), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(boom);
    fillEllipse(p, QRectF(21, 39, 8, 8), QColor(0x34, 0x49, 0x5e));
}

void printer(QPainter &p)
{
    // The order makes the paper pass through the machine: the upper sheet is painted before the
    // body, which hides its lower end, and the lower sheet after it, on top.
    fillRect(p, QRectF(12, 3, 24, 14), Qt::white, 1);
    fillRect(p, QRectF(3, 15, 42, 20), QColor(0x7f, 0x8c, 0x8d), 4);
    fillRect(p, QRectF(12, 28, 24, 17), Qt::white, 1);
    p.setPen(QPen(QColor(0x95, 0xa5, 0xa6), 2));
    p.drawLine(QPointF(16, 34), QPointF(32, 34));
    p.drawLine(QPointF(16, 39), QPointF(28, 39));
    fillEllipse(p, QRectF(37, 19, 4, 4), QColor(0x2e, 0xcc, 0x71));
}

void pin(QPainter &p)
{
    QPainterPath drop;
    // Two curves mirrored about x 24, from the tip at the bottom to the top and back. A control
    // point moved on one side needs the same move on the other, 8 against 40.
    drop.moveTo(24, 46);
    drop.cubicTo(8, 28, 8, 4, 24, 3);
    drop.cubicTo(40, 4, 40, 28, 24, 46);
    fill(p, drop, QColor(0xee, 0x52, 0x53));
    fillEllipse(p, QRectF(17, 11, 14, 14), Qt::white);
}

void calendar(QPainter &p)
{
    fillRect(p, QRectF(4, 8, 40, 36), Qt::white, 3);
    fillRect(p, QRectF(4, 8, 40, 10), QColor(0xee, 0x52, 0x53), 2);
    fillRect(p, QRectF(12, 3, 5, 10), QColor(0x34, 0x49, 0x5e), 2);
    fillRect(p, QRectF(31, 3, 5, 10), QColor(0x34, 0x49, 0x5e), 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x7f, 0x8c, 0x8d));
    // Twelve day marks at x 9, 17.5, 26 and 34.5 and at y 22, 29 and 36. They begin below the red
    // header, which ends at y 18, and end inside the page.
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col)
            p.drawRect(QRectF(9 + col * 8.5, 22 + row * 7, 5, 4));
    }
}

void notebook(QPainter &p)
{
    fillRect(p, QRectF(10, 3, 32, 42), QColor(0x27, 0xae, 0x60), 3);
    fillRect(p, QRectF(19, 10, 18, 9), Qt::white, 1);
    // The rings are 8 wide from x 6, so they straddle the cover's left edge at x 10. Steps of 6.6
    // spread six of them from y 6 to y 39.
    for (int i = 0; i < 6; ++i)
        fillEllipse(p, QRectF(6, 6 + i * 6.6, 8, 4), QColor(0xbd, 0xc3, 0xc7));
}

void parcel(QPainter &p)
{
    // The three faces meet at (24, 22), and neighbours share their corner points, so moving a
    // corner means changing it in two or three polygons. The shades go from light on top to dark
    // on the right.
    fillPolygon(p, {QPointF(24, 4), QPointF(44, 13), QPointF(24, 22), QPointF(4, 13)}, QColor(0xf0, 0xc2, 0x7b));
    fillPolygon(p, {QPointF(4, 13), QPointF(24, 22), QPointF(24, 45), QPointF(4, 36)}, QColor(0xd3, 0x9a, 0x4e));
    fillPolygon(p, {QPointF(24, 22), QPointF(44, 13), QPointF(44, 36), QPointF(24, 45)}, QColor(0xb0, 0x7a, 0x34));
    // The tape starts at the middle of the rear left edge, (14, 8.5), crosses to the middle of the
    // front right edge, (34, 17.5), and hangs down the right face.
    stroke(p, {QPointF(14, 8.5), QPointF(34, 17.5), QPointF(34, 26)}, QColor(0xff, 0xf1, 0xc1), 3);
}

void cart(QPainter &p)
{
    fillPolygon(p, {QPointF(11, 13), QPointF(45, 13), QPointF(40, 30), QPointF(15, 30)}, QColor(0xff, 0x9f, 0x43));
    stroke(p, {QPointF(2, 6), QPointF(9, 6), QPointF(15, 34), QPointF(40, 34)}, QColor(0x34, 0x49, 0x5e), 3);
    fillEllipse(p, QRectF(13, 37, 8, 8), QColor(0x34, 0x49, 0x5e));
    fillEllipse(p, QRectF(33, 37, 8, 8), QColor(0x34, 0x49, 0x5e));
}

void barChart(QPainter &p)
{
    stroke(p, {QPointF(4, 4), QPointF(4, 44), QPointF(45, 44)}, QColor(0x34, 0x49, 0x5e), 3);
    // The bars all stand on y 42, just above the axis: 27 + 15, 16 + 26 and 6 + 36. A change of
    // height needs the opposite change of the top.
    fillRect(p, QRectF(9, 27, 9, 15), QColor(0x2e, 0x86, 0xde), 1);
    fillRect(p, QRectF(21, 16, 9, 26), QColor(0x10, 0xac, 0x84), 1);
    fillRect(p, QRectF(33, 6, 9, 36), QColor(0xff, 0x9f, 0x43), 1);
}

void lineChart(QPainter &p)
{
    stroke(p, {QPointF(4, 4), QPointF(4, 44), QPointF(45, 44)}, QColor(0x34, 0x49, 0x5e), 3);
    stroke(p, {QPointF(8, 37), QPointF(18, 25), QPointF(27, 31), QPointF(40, 11)}, QColor(0x27, 0xae, 0x60), 4);
    // The arrowhead is painted over the end of the curve at (40, 11) and hides its round cap.
    fillPolygon(p, {QPointF(44, 5), QPointF(43, 17), QPointF(33, 10)}, QColor(0x27, 0xae, 0x60));
}

void truck(QPainter &p)
{
    fillRect(p, QRectF(2, 9, 28, 25), QColor(0x2e, 0x86, 0xde), 2);
    fillPolygon(p, {QPointF(30, 16), QPointF(40, 16), QPointF(46, 25), QPointF(46, 34), QPointF(30, 34)},
                QColor(0xee, 0x52, 0x53));
    fillPolygon(p, {QPointF(33, 19), QPointF(39, 19), QPointF(43, 25), QPointF(33, 25)}, QColor(0x9b, 0xd7, 0xff));
    // The wheels come last because they overlap the bottom of the body, which ends at y 34.
    fillEllipse(p, QRectF(7, 32, 11, 11), QColor(0x34, 0x49, 0x5e));
    fillEllipse(p, QRectF(33, 32, 11, 11), QColor(0x34, 0x49, 0x5e));
}

void wallet(QPainter &p)
{
    fillRect(p, QRectF(3, 11, 42, 31), QColor(0x8e, 0x5a, 0x2b), 5);
    fillRect(p, QRectF(27, 20, 18, 13), QColor(0x6b, 0x42, 0x0e), 3);
    fillEllipse(p, QRectF(31, 24, 5, 5), QColor(0xff, 0xd7, 0x00));
    stroke(p, {QPointF(8, 11), QPointF(30, 4), QPointF(34, 11)}, QColor(0x6b, 0x42, 0x0e), 2.5);
}

void pie(QPainter &p)
{
    const QRectF circle(4, 4, 40, 40);
    const QColor colours[] = {QColor(0xee, 0x52, 0x53), QColor(0x2e, 0x86, 0xde), QColor(0xff, 0x9f, 0x43)};
    // The spans are degrees and must add up to 360, or the pie has a gap or an overlap. Angles run
    // anticlockwise from three o'clock, so 90 begins at the top; the slices start at 90, 240 and
    // 370, the last being the same as 10, and end at 450, the top again.
    const int spans[] = {150, 130, 80};
    int start = 90;
    for (int i = 0; i < 3; ++i) {
        QPainterPath slice;
        slice.moveTo(circle.center());
        slice.arcTo(circle, start, spans[i]);
        slice.closeSubpath();
        fill(p, slice, colours[i]);
        start += spans[i];
    }
}

void coins(QPainter &p)
{
    const QColor gold(0xf5, 0xb7, 0x00);
    // Stacked from the bottom up at y 34, 27 and 20. Each piece is 8 high, so it covers one unit
    // of the piece below and the stack shows no gaps.
    for (int i = 0; i < 3; ++i) {
        fillRect(p, QRectF(4, 34 - i * 7, 26, 8), gold.darker(110), 4);
    }
    fillEllipse(p, QRectF(20, 4, 25, 25), gold);
    p.setPen(QPen(gold.darker(150), 2));
    p.setBrush(Qt::NoBrush);
    // Shares its centre, (32.5, 16.5), with the large coin, which makes it an even inner ring.
    p.drawEllipse(QRectF(25, 9, 15, 15));
}

// Badges: drawn on the same grid, shown small.
void pencil(QPainter &p)
{
    fillPolygon(p, {QPointF(12, 30), QPointF(32, 8), QPointF(40, 16), QPointF(19, 37)}, QColor(0xff, 0xc3, 0x12));
    // The tip shares the edge from (12, 30) to (19, 37) with the shaft, so the two parts join
    // without a gap.
    fillPolygon(p, {QPointF(12, 30), QPointF(19, 37), QPointF(8, 41)}, QColor(0xf3, 0xd2, 0xa2));
}

void magnifier(QPainter &p)
{
    // Drawn without fill() because the rim needs a heavier line: 6 units are still about 2 pixels
    // when shrunk to badge size. The handle starts at (28, 28), just inside the rim's outer edge,
    // so it looks attached.
    p.setPen(QPen(QColor(0x34, 0x49, 0x5e), 6));
    p.setBrush(QColor(0xd6, 0xee, 0xff));
    p.drawEllipse(QRectF(6, 6, 24, 24));
    stroke(p, {QPointF(28, 28), QPointF(42, 42)}, QColor(0x34, 0x49, 0x5e), 8);
}

void gear(QPainter &p)
{
    const QColor steel(0x7f, 0x8c, 0x8d);
    p.save();
    p.translate(24, 24);
    // One tooth is drawn above the centre and the painter is turned 45 degrees eight times, a full
    // circle. The teeth reach from 9 to 21 units out; the disc of radius 16 painted next covers
    // their inner ends and leaves 5 units showing.
    for (int i = 0; i < 8; ++i) {
        fillRect(p, QRectF(-5, -21, 10, 12), steel, 1);
        p.rotate(45);
    }
    // The disc and the hole use plain grid coordinates, so the moved origin has to be undone
    // first.
    p.restore();
    fillEllipse(p, QRectF(8, 8, 32, 32), steel);
    fillEllipse(p, QRectF(18, 18, 12, 12), Qt::white);
}

void sendArrow(QPainter &p)
{
    fillPolygon(p, {QPointF(5, 18), QPointF(25, 18), QPointF(25, 7), QPointF(44, 24), QPointF(25, 41), QPointF(25, 30),
                    QPointF(5, 30)},
                QColor(0x27, 0xae, 0x60));
}

// The mirror image of sendArrow() about x 24: each x here is 48 minus the one there, so 5 becomes
// 43 and 44 becomes 4.
void arriveArrow(QPainter &p)
{
    fillPolygon(p, {QPointF(43, 18), QPointF(23, 18), QPointF(23, 7), QPointF(4, 24), QPointF(23, 41), QPointF(23, 30),
                    QPointF(43, 30)},
                QColor(0x2e, 0x86, 0xde));
}

void download(QPainter &p)
{
    fillPolygon(p, {QPointF(18, 3), QPointF(30, 3), QPointF(30, 20), QPointF(41, 20), QPointF(24, 36), QPointF(7, 20),
                    QPointF(18, 20)},
                QColor(0x5f, 0x27, 0xcd));
    fillRect(p, QRectF(6, 39, 36, 6), QColor(0x34, 0x49, 0x5e), 1);
}

void tick(QPainter &p) { stroke(p, {QPointF(7, 25), QPointF(19, 37), QPointF(42, 10)}, QColor(0x27, 0xae, 0x60), 8); }

void clock(QPainter &p)
{
    fillEllipse(p, QRectF(4, 4, 40, 40), QColor(0xff, 0xf3, 0xb0));
    stroke(p, {QPointF(24, 11), QPointF(24, 24), QPointF(34, 30)}, QColor(0x34, 0x49, 0x5e), 4);
}

void listLines(QPainter &p)
{
    for (int i = 0; i < 3; ++i) {
        // The dot is 8 high, so its middle is 4 below its top and meets the line beside it: 7 + 4
        // is 11, then 24 and 37.
        fillEllipse(p, QRectF(4, 7 + i * 13, 8, 8), QColor(0x2e, 0x86, 0xde));
        stroke(p, {QPointF(18, 11 + i * 13), QPointF(43, 11 + i * 13)}, QColor(0x34, 0x49, 0x5e), 5);
    }
}

void plus(QPainter &p)
{
    QPainterPath cross;
    cross.addRect(QRectF(19, 5, 10, 38));
    cross.addRect(QRectF(5, 19, 38, 10));
    fill(p, cross.simplified(), QColor(0x27, 0xae, 0x60));
}

// Both members have the same signature, so a drawing can serve as subject in one entry and as
// badge in another, as mobile and parcel do. subject is called without a check and must be set;
// badge may be null.
struct Picture {
    Drawing subject;
    Drawing badge;
};

// The key is the caption the user sees and has to match character for character, brackets
// included. An entry whose caption is changed only elsewhere is no longer found and falls back to
// its first character. The table is built once, on the first call, and then shared.
const QHash<QString, Picture> &pictures()
{
    static const QHash<QString, Picture> byCaption{
        {QStringLiteral("客户资料维护"), {person, pencil}},
        {QStringLiteral("客户资料查询"), {person, magnifier}},
        {QStringLiteral("交流记录管理"), {bubbles, pencil}},
        {QStringLiteral("交流记录查询"), {bubbles, magnifier}},
        {QStringLiteral("客户类型统计"), {person, barChart}},
        {QStringLiteral("按企业分类"), {building, nullptr}},
        {QStringLiteral("客户类型设置"), {person, gear}},
        {QStringLiteral("来电查询"), {telephone, magnifier}},
        {QStringLiteral("会员制客户收入统计"), {person, coins}},

        {QStringLiteral("单条发送短信"), {mobile, sendArrow}},
        {QStringLiteral("按组群发短信"), {mobile, people}},
        {QStringLiteral("自动生成号码"), {mobile, plus}},
        {QStringLiteral("已收短信"), {mobile, arriveArrow}},
        {QStringLiteral("已发短信"), {mobile, tick}},
        {QStringLiteral("下载短信息"), {mobile, download}},
        {QStringLiteral("短信库"), {books, nullptr}},

        {QStringLiteral("单条发送邮件"), {envelope, sendArrow}},
        {QStringLiteral("批量发送邮件"), {envelope, people}},
        {QStringLiteral("待发邮件"), {envelope, clock}},
        {QStringLiteral("已发邮件"), {envelope, tick}},

        {QStringLiteral("销售记录管理(旧)"), {receipt, pencil}},
        {QStringLiteral("销售记录查询(旧)"), {receipt, magnifier}},
        {QStringLiteral("销售记录统计(旧)"), {receipt, barChart}},
        {QStringLiteral("网络客服辅助工具"), {headset, nullptr}},
        {QStringLiteral("打印信封"), {printer, envelope}},
        {QStringLiteral("打印快递单"), {printer, parcel}},
        {QStringLiteral("电话手机来路查询"), {pin, mobile}},
        {QStringLiteral("万年历"), {calendar, nullptr}},
        {QStringLiteral("日志记事薄"), {notebook, nullptr}},

        {QStringLiteral("商品信息"), {parcel, nullptr}},
        {QStringLiteral("产品入库"), {parcel, download}},
        {QStringLiteral("销售登记"), {cart, pencil}},
        {QStringLiteral("销售管理"), {cart, listLines}},
        {QStringLiteral("销售统计"), {barChart, nullptr}},
        {QStringLiteral("利润分析"), {lineChart, coins}},
        {QStringLiteral("销售明细查询"), {cart, magnifier}},
        {QStringLiteral("供应商信息"), {truck, nullptr}},

        {QStringLiteral("支出项目维护"), {wallet, pencil}},
        {QStringLiteral("支出管理"), {wallet, listLines}},
        {QStringLiteral("支出项目统计"), {pie, nullptr}},
        {QStringLiteral("月份支出统计"), {calendar, barChart}},
        {QStringLiteral("其它收入管理"), {coins, plus}},
    };
    return byCaption;
}

// An entry without a drawing of its own shows its first character.
void firstCharacter(QPainter &p, const QString &caption)
{
    fillRect(p, QRectF(3, 3, 42, 42), QColor(0x5d, 0x9c, 0xec), 9);
    QFont font = p.font();
    font.setPixelSize(22);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    // An empty caption draws no text and leaves the plain blue tile.
    p.drawText(QRectF(0, 0, 48, 48), Qt::AlignCenter, caption.left(1));
}

// Declared ahead because the icon functions below use them. The second unnamed namespace further
// down is the same one, so the definitions there match these.
QPixmap drawItemPicture(const QString &caption);
QPixmap drawTrayPicture(bool locked);

} // namespace

QPixmap buttonPicture(const QString &resourceName, const QString &caption)
{
    // The picture's state comes from the end of the resource name alone: a name ending in Click,
    // in exactly this case, gives the amber pressed look with dark text, any other the blue one
    // with white text.
    const bool pressed = resourceName.endsWith(QLatin1String("Click"));
    QPixmap pixmap(110, 62);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // This local gradient hides the fill() helper inside the function; fillPath() is used instead,
    // and the light border is drawn over it.
    QLinearGradient fill(0, 0, 0, pixmap.height());
    if (pressed) {
        fill.setColorAt(0, QColor(0xff, 0xd8, 0x6b));
        fill.setColorAt(1, QColor(0xf0, 0x93, 0x1b));
    } else {
        fill.setColorAt(0, QColor(0x5d, 0x9c, 0xec));
        fill.setColorAt(1, QColor(0x23, 0x5a, 0xa6));
    }
    QPainterPath shape;
    // Kept 2 pixels from each side so that the 1.5 pixel border is not cut off at the edge of the
    // picture.
    shape.addRoundedRect(QRectF(2, 2, pixmap.width() - 4, pixmap.height() - 4), 10, 10);
    p.fillPath(shape, fill);
    p.setPen(QPen(QColor(255, 255, 255, 160), 1.5));
    p.drawPath(shape);
    QFont font = p.font();
    font.setPixelSize(17);
    font.setBold(true);
    p.setFont(font);
    p.setPen(pressed ? QColor(0x5a, 0x20, 0x00) : Qt::white);
    p.drawText(pixmap.rect(), Qt::AlignCenter, caption);
    return pixmap;
}

QIcon itemIcon(const QString &caption)
{
    // The caption is captured by value because the drawing runs later, when the caller's string
    // may be gone. The size has to equal that of the pixmap in drawItemPicture(): it is reported
    // to layouts before anything is drawn.
    return LazyIcon::make([caption] { return QIcon(drawItemPicture(caption)); }, QSize(48, 48));
}

QIcon trayIcon(bool locked)
{
    return LazyIcon::make([locked] { return QIcon(drawTrayPicture(locked)); }, QSize(32, 32));
}

namespace {

QPixmap drawItemPicture(const QString &caption)
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const auto it = pictures().constFind(caption);
    // Captions without an entry still get a usable icon.
    if (it == pictures().constEnd()) {
        firstCharacter(p, caption);
        return pixmap;
    }
    it->subject(p);
    if (it->badge) {
        p.setPen(QPen(QColor(0x95, 0xa5, 0xa6), 1.2));
        p.setBrush(Qt::white);
        // A white disc from 24.5 to 47.5 in both directions separates the badge from the subject
        // below it.
        p.drawEllipse(QRectF(24.5, 24.5, 23, 23));
        p.save();
        // The move has to come before the scaling, or the offset of 27 would shrink too, to about
        // 9.6. A badge drawn on the 48 unit grid lands between 27 and 44: its centre, 24, goes to
        // 27 + 24 * 17 / 48, which is 35.5, near the middle of the disc.
        p.translate(27, 27);
        // 17.0 keeps the division in floating point; 17 / 48 in integers would be 0 and the badge
        // would vanish.
        p.scale(17.0 / 48, 17.0 / 48);
        it->badge(p);
        p.restore();
    }
    return pixmap;
}

QPixmap drawTrayPicture(bool locked)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Only the colour of the disc tells the states apart: grey when locked, blue when not.
    p.setBrush(locked ? QColor(0x99, 0x99, 0x99) : QColor(0x23, 0x5a, 0xa6));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(1, 1, 30, 30));
    QFont font = p.font();
    font.setPixelSize(18);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("T"));
    return pixmap;
}

} // namespace

// Works directly in the pixels of a 20 by 20 picture, not on the 48 unit grid, so the helpers
// above with their 2.2 wide outline are not used. The later shapes cover the earlier ones where
// they overlap, which keeps the gold clasp in front.
QPixmap purse()
{
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0xc8, 0x8a, 0x2a));
    p.setPen(QColor(0x6b, 0x42, 0x0e));
    p.drawRoundedRect(QRectF(2, 6, 16, 12), 3, 3);
    p.drawEllipse(QRectF(6, 2, 8, 6));
    p.setBrush(QColor(0xff, 0xd7, 0x00));
    p.drawEllipse(QRectF(8, 10, 5, 5));
    return pixmap;
}

QPixmap diamond()
{
    QPixmap pixmap(20, 20);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QPolygonF gem{QPointF(4, 7), QPointF(7, 3), QPointF(13, 3), QPointF(16, 7), QPointF(10, 17)};
    p.setBrush(QColor(0x7f, 0xdb, 0xff));
    p.setPen(QColor(0x1b, 0x6f, 0xa8));
    p.drawPolygon(gem);
    // Joins the two widest corners of the stone and so divides the flat crown from the point
    // below.
    p.drawLine(QPointF(4, 7), QPointF(16, 7));
    return pixmap;
}

} // namespace LauncherArt

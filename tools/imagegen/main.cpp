// Draws the shell's flat images on a 32-unit grid, at 16 and 32 pixels for pairs and at 32
// pixels for single files. Thick strokes keep them legible when scaled to 16.

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

#include <cmath>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Paints toolbar images, mouse cursors, an application icon, a title strip and a logo with
// QPainter calls and writes them to disk. The helpers at the top draw reusable shapes, and
// images(), measureImages() and cursors() pair names with drawing functions built from them.
// main() picks a mode from the arguments, runs each function through render() at the wanted pixel
// size and passes the result to save(). A failed write clears a flag but does not stop the run, so
// the exit code covers the whole batch. Another mode reads a finished folder back and lays its
// images out on one sheet.
const QColor kInk(0x2b, 0x3a, 0x4a);
const QColor kBlue(0x2f, 0x7f, 0xd6);
const QColor kLightBlue(0xa9, 0xd0, 0xf5);
const QColor kGreen(0x3a, 0xa5, 0x4a);
const QColor kRed(0xd6, 0x3a, 0x2f);
const QColor kYellow(0xf2, 0xc1, 0x3c);
const QColor kPaper(0xfa, 0xfa, 0xfa);
const QColor kGrey(0x9a, 0xa5, 0xb1);

using Glyph = std::function<void(QPainter&)>;

// Lists corners in drawing order. The last point is not joined to the first here: drawPolygon()
// closes and fills the shape, while drawPolyline() leaves it open and unfilled.
QPolygonF poly(std::initializer_list<QPointF> points)
{
    return QPolygonF(QVector<QPointF>(points));
}

// The width is in grid units, because the painter's scale applies to it: 2.0 becomes one pixel in
// a 16-pixel image. Round caps reach half the width past each end of a line, so shapes near the
// border need that much room. They also turn a drawPoint() into a round dot.
QPen pen(const QColor& color, double width = 2.0)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// An isometric cube in the box (4..28); face: 0 none, 1 front, 2 top, 3 right, 4 back, 5 bottom, 6 left.
void cube(QPainter& p, bool filled, bool edges, int face = 0, const QColor& faceColor = kBlue)
{
    // The front square is a, b, f, e and the back one is d, c, g, h. Each bottom corner lies 15
    // units under its top corner: a(4, 13) is above e(4, 28), and c(28, 4) is above g(28, 19).
    const QPointF a(4, 13), b(19, 13), c(28, 4), d(13, 4);   // top square (back-left corner d)
    const QPointF e(4, 28), f(19, 28), g(28, 19), h(13, 19); // bottom square
    const QPolygonF front = poly({a, b, f, e}), top = poly({d, c, b, a}), right = poly({b, c, g, f});
    const QPolygonF back = poly({d, c, g, h}), bottom = poly({e, f, g, h}), left = poly({a, d, h, e});
    // Fill, highlighted face and edges are painted in that order, so the face colour covers the
    // shading and the ink lines stay on top. The lighter top and darker right side give the solid
    // look.
    if (filled) {
        p.setPen(Qt::NoPen);
        p.setBrush(kLightBlue);
        p.drawPolygon(front);
        p.setBrush(kLightBlue.lighter(115));
        p.drawPolygon(top);
        p.setBrush(kLightBlue.darker(115));
        p.drawPolygon(right);
    }
    if (face) {
        // The order of this table is the meaning of the face number, so it must match the view_*
        // entries in images(). Slot 0 is a placeholder that the test above keeps from being
        // dereferenced; callers must stay within 0 to 6.
        const QPolygonF* faces[] = {nullptr, &front, &top, &right, &back, &bottom, &left};
        p.setPen(Qt::NoPen);
        p.setBrush(faceColor);
        p.drawPolygon(*faces[face]);
    }
    if (edges) {
        p.setBrush(Qt::NoBrush);
        p.setPen(pen(kInk));
        // These three calls cover the nine visible edges: four around the front, three more for
        // the top and two for the right side.
        p.drawPolygon(front);
        p.drawPolyline(poly({a, d, c, b}));
        p.drawPolyline(poly({c, g, f}));
        // The three edges that meet at h lie behind the cube. They are drawn for an unfilled cube,
        // or when the highlighted face is itself at the back, bottom or left. In that second case
        // they are solid, as they bound the coloured face; otherwise they are dashed.
        if (face >= 4 || !filled) {
            QPen hidden = pen(kGrey, 1.5);
            hidden.setStyle(face >= 4 ? Qt::SolidLine : Qt::DashLine);
            p.setPen(hidden);
            p.drawPolyline(poly({d, h, e}));
            p.drawLine(h, g);
        }
    }
}

void page(QPainter& p, const QRectF& r, const QColor& fill = kPaper)
{
    // The folded corner scales with the width of the page: 18 units wide gives a fold of 5.4. The
    // outline cuts that corner off and the polyline at the end adds the crease.
    const double fold = r.width() * 0.3;
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    p.setPen(pen(kInk));
    p.setBrush(fill);
    p.drawPath(path);
    p.drawPolyline(poly({QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold),
                             QPointF(r.right(), r.top() + fold)}));
}

void badge(QPainter& p, const QColor& color, bool plus, bool minus = false)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // The disc spans 16.5 to 31.5 both ways, the lower right corner of the grid. Draw the badge
    // last, since it is opaque and covers what is there.
    p.drawEllipse(QPointF(24, 24), 7.5, 7.5);
    p.setPen(pen(Qt::white, 3));
    // Plus and minus share the horizontal bar and plus adds the vertical one, so setting both
    // flags shows a plus and setting neither leaves a plain disc.
    if (plus || minus)
        p.drawLine(QPointF(20, 24), QPointF(28, 24));
    if (plus)
        p.drawLine(QPointF(24, 20), QPointF(24, 28));
}

void magnifier(QPainter& p, const QPointF& centre, double radius)
{
    p.setPen(pen(kInk, 3));
    // The lens is translucent white, so whatever was painted before it stays visible through the
    // glass.
    p.setBrush(QColor(255, 255, 255, 160));
    p.drawEllipse(centre, radius, radius);
    p.setPen(pen(kInk, 4.5));
    // 0.7 is about the cosine of 45 degrees, so the handle starts on the rim and runs down to the
    // right. It ends 1.8 radii out on each axis: centre 13 and radius 9 reach 29.2, which limits
    // how large a lens fits in the grid.
    p.drawLine(centre + QPointF(radius * 0.7, radius * 0.7), centre + QPointF(radius * 1.8, radius * 1.8));
}

void arrowHead(QPainter& p, const QPointF& tip, const QPointF& from, const QColor& color, double size = 6)
{
    // Only the direction of from matters here, as the line is cut to size at once. Turning it 30
    // degrees each way gives an equilateral triangle with sides of that size and its point exactly
    // on tip.
    QLineF line(tip, from);
    line.setLength(size);
    QLineF left = line, right = line;
    left.setAngle(line.angle() + 30);
    right.setAngle(line.angle() - 30);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(poly({tip, left.p2(), right.p2()}));
}

void arrow(QPainter& p, const QPointF& from, const QPointF& to, const QColor& color, double width = 2.5)
{
    p.setPen(pen(color, width));
    QLineF shaft(from, to);
    // The shaft stops 3 units short so that its round cap stays behind the point of the head: at
    // width 2.5 the cap ends 1.75 units before the tip. The two points must therefore be more than
    // 3 units apart.
    shaft.setLength(shaft.length() - 3);
    p.drawLine(shaft);
    arrowHead(p, to, from, color, 7);
}

void circularArrow(QPainter& p, const QRectF& r, int startDeg, int spanDeg, const QColor& color)
{
    p.setPen(pen(color, 3));
    p.setBrush(Qt::NoBrush);
    // drawArc() counts in sixteenths of a degree, counter-clockwise from three o'clock, while this
    // function's parameters are whole degrees.
    p.drawArc(r, startDeg * 16, spanDeg * 16);
    const double end = qDegreesToRadians(double(startDeg + spanDeg));
    const QPointF c = r.center();
    // The end of the arc on the ellipse. The sine is subtracted because y grows downwards while
    // angles run counter-clockwise. For "repeat", 100 + 290 = 390 degrees is the same as 30, which
    // puts the point at about (24.7, 11).
    const QPointF tip(c.x() + r.width() / 2 * std::cos(end), c.y() - r.height() / 2 * std::sin(end));
    const double tangent = end + (spanDeg > 0 ? -M_PI / 2 : M_PI / 2);
    const QPointF back(tip.x() - 6 * std::cos(tangent), tip.y() + 6 * std::sin(tangent));
    arrowHead(p, tip + (tip - back) * 0.5, back, color, 8);
}

// A slanted parallelogram standing for a plane in space. The alpha of fill decides whether shapes
// painted earlier show through it.
void plane(QPainter& p, const QColor& fill)
{
    p.setPen(pen(kInk));
    p.setBrush(fill);
    p.drawPolygon(poly({QPointF(3, 20), QPointF(15, 8), QPointF(29, 8), QPointF(17, 20)}));
}

void alignLines(QPainter& p, int vertical, int horizontal)
{
    // A dimension text block placed in a frame: vertical 0 top, 1 centre, 2 bottom; horizontal
    // 0 left, 1 centre, 2 right (-1: full width).
    p.setPen(pen(kGrey, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(3, 3, 26, 26));
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    // The bar is 6 units high, so its three positions cover 7 to 13, 13 to 19 and 19 to 25, all
    // inside the frame. Across, the 10-unit bar starts at 7, 11 or 15, and the full-width one runs
    // from 7 to 25.
    const double y = vertical == 0 ? 7 : vertical == 1 ? 13 : 19;
    const double x = horizontal == 0 ? 7 : horizontal == 1 ? 11 : 15;
    const double w = horizontal < 0 ? 18 : 10;
    p.drawRect(QRectF(horizontal < 0 ? 7 : x, y, w, 6));
    p.setPen(pen(kInk, 2));
    if (horizontal < 0)
        p.drawLine(QPointF(7, y + 3), QPointF(25, y + 3));
}

// One entry to be written. The name becomes the file name and may contain a subfolder. With pair
// set, main() writes two files ending in _16 and _32, otherwise one 32-pixel file with no suffix.
// The drawing function works in grid units whatever the size.
struct Image {
    QString name;
    bool pair;
    Glyph draw;
};

// Adding an image means adding one entry here. Each function gets a fresh painter from render(),
// so it starts with no brush and must set its own pens and fills; nothing carries over from the
// entry before.
std::vector<Image> images()
{
    std::vector<Image> list;
    auto add = [&](const char* name, bool pair, Glyph g) { list.push_back({QString::fromLatin1(name), pair, g}); };

    add("new", true, [](QPainter& p) { page(p, QRectF(7, 3, 18, 26)); });
    add("open", true, [](QPainter& p) {
        p.setPen(pen(kInk));
        p.setBrush(kYellow.darker(110));
        p.drawPolygon(poly({QPointF(3, 8), QPointF(11, 8), QPointF(13, 11), QPointF(25, 11), QPointF(25, 26),
                                QPointF(3, 26)}));
        // The front of the folder is painted after the back so that it overlaps it.
        p.setBrush(kYellow);
        p.drawPolygon(poly({QPointF(3, 26), QPointF(8, 15), QPointF(30, 15), QPointF(25, 26)}));
    });
    auto floppy = [](QPainter& p) {
        p.setPen(pen(kInk));
        p.setBrush(kBlue);
        p.drawPolygon(poly({QPointF(4, 4), QPointF(24, 4), QPointF(28, 8), QPointF(28, 28), QPointF(4, 28)}));
        p.setBrush(kPaper);
        p.drawRect(QRectF(9, 4, 12, 8));
        p.drawRect(QRectF(8, 17, 16, 11));
    };
    add("save", true, floppy);
    // The shared drawing is captured by copy because the list is returned and its functions run
    // after this one has ended; a reference to the local would dangle by then.
    add("saveAs", true, [floppy](QPainter& p) {
        floppy(p);
        p.setPen(pen(kRed, 4));
        p.drawLine(QPointF(16, 26), QPointF(29, 13));
        p.setPen(pen(kInk, 2));
        p.drawLine(QPointF(14, 29), QPointF(16, 26));
    });
    add("add_component", true, [](QPainter& p) {
        // Shrinking towards the origin pulls the cube's far corner from 28 to 23.8 and leaves room
        // for the badge at the lower right.
        p.scale(0.85, 0.85);
        cube(p, true, true);
        // Resetting drops the scale that render() set as well as the 0.85, so the grid scale is
        // worked out again from the device size. Without that the badge would be placed in raw
        // pixels, and its centre (24, 24) would lie outside a 16-pixel image.
        p.resetTransform();
        p.scale(p.device()->width() / 32.0, p.device()->height() / 32.0);
        badge(p, kGreen, true);
    });
    add("close", true, [](QPainter& p) {
        p.setPen(pen(kRed, 5));
        p.drawLine(QPointF(7, 7), QPointF(25, 25));
        p.drawLine(QPointF(25, 7), QPointF(7, 25));
    });
    add("cut", false, [](QPainter& p) {
        p.setPen(pen(kInk, 2.5));
        p.drawLine(QPointF(9, 3), QPointF(21, 21));
        p.drawLine(QPointF(23, 3), QPointF(11, 21));
        p.setPen(pen(kRed, 3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(9, 25), 4.5, 4.5);
        p.drawEllipse(QPointF(23, 25), 4.5, 4.5);
    });
    auto printer = [](QPainter& p) {
        p.setPen(pen(kInk));
        p.setBrush(kPaper);
        p.drawRect(QRectF(9, 3, 14, 10));
        p.setBrush(kGrey);
        p.drawRoundedRect(QRectF(3, 12, 26, 11), 2, 2);
        p.setBrush(kPaper);
        p.drawRect(QRectF(9, 19, 14, 10));
    };
    add("print", true, printer);
    add("printPreview", true, [](QPainter& p) {
        page(p, QRectF(4, 3, 17, 24));
        magnifier(p, QPointF(17, 17), 6);
    });
    add("select", true, [](QPainter& p) {
        p.setPen(pen(kInk, 2));
        p.setBrush(Qt::white);
        p.drawPolygon(poly({QPointF(8, 3), QPointF(8, 25), QPointF(13, 20), QPointF(17, 29), QPointF(21, 27),
                                QPointF(17, 19), QPointF(24, 19)}));
    });
    add("view_all", true, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kLightBlue);
        p.drawRect(QRectF(10, 10, 12, 12));
        arrow(p, QPointF(11, 11), QPointF(3, 3), kBlue);
        arrow(p, QPointF(21, 11), QPointF(29, 3), kBlue);
        arrow(p, QPointF(11, 21), QPointF(3, 29), kBlue);
        arrow(p, QPointF(21, 21), QPointF(29, 29), kBlue);
    });
    add("view_zoomselect", true, [](QPainter& p) {
        // The dashed rectangle relies on the painter's default of no brush to stay hollow, and the
        // lens is laid over its lower right part.
        QPen dashed = pen(kBlue, 2);
        dashed.setStyle(Qt::DashLine);
        p.setPen(dashed);
        p.drawRect(QRectF(3, 3, 18, 18));
        magnifier(p, QPointF(14, 14), 7);
    });
    add("savescreenshot", true, [](QPainter& p) {
        p.setPen(pen(kInk));
        p.setBrush(kGrey);
        p.drawRoundedRect(QRectF(3, 9, 26, 18), 3, 3);
        p.drawRect(QRectF(10, 5, 10, 4));
        p.setBrush(kLightBlue);
        p.drawEllipse(QPointF(16, 18), 6, 6);
        p.setBrush(kBlue);
        p.drawEllipse(QPointF(16, 18), 2.5, 2.5);
    });
    // The six view images differ only in the face number passed to cube(). As the cube is
    // unfilled, the hidden edges show in all of them: solid for back, bottom and left, dashed for
    // front, top and right.
    add("view_back", true, [](QPainter& p) { cube(p, false, true, 4); });
    add("view_bottom", true, [](QPainter& p) { cube(p, false, true, 5); });
    add("view_front", true, [](QPainter& p) { cube(p, false, true, 1); });
    add("view_left", true, [](QPainter& p) { cube(p, false, true, 6); });
    add("view_top", true, [](QPainter& p) { cube(p, false, true, 2); });
    add("view_right", true, [](QPainter& p) { cube(p, false, true, 3); });
    // The next two entries and "dimmedWireframe" use the fill and edge flags of cube() with no
    // face chosen: edges alone, fill alone, then both. With both, the hidden edges are left out.
    add("wirefrm", true, [](QPainter& p) { cube(p, false, true); });
    add("shaded", true, [](QPainter& p) { cube(p, true, false); });
    add("view_zoom", true, [](QPainter& p) {
        magnifier(p, QPointF(13, 13), 9);
        p.setPen(pen(kBlue, 2.5));
        p.drawLine(QPointF(9, 13), QPointF(17, 13));
        p.drawLine(QPointF(13, 9), QPointF(13, 17));
    });
    add("dimmedWireframe", true, [](QPainter& p) { cube(p, true, true); });
    add("hiddenremoved", true, [](QPainter& p) {
        cube(p, false, false);
        // These corners repeat the ones in cube() and have to be changed together with them. The
        // opaque white faces, each with its own outline, give a cube without back edges.
        const QPointF a(4, 13), b(19, 13), c(28, 4), d(13, 4), e(4, 28), f(19, 28), g(28, 19);
        p.setPen(pen(kInk));
        p.setBrush(Qt::white);
        p.drawPolygon(poly({a, b, f, e}));
        p.drawPolygon(poly({d, c, b, a}));
        p.drawPolygon(poly({b, c, g, f}));
    });
    add("child", true, [](QPainter& p) {
        p.setPen(pen(kInk));
        p.setBrush(kPaper);
        p.drawRect(QRectF(3, 5, 20, 16));
        p.drawRect(QRectF(9, 11, 20, 16));
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawRect(QRectF(4, 6, 19, 4));
        p.drawRect(QRectF(10, 12, 19, 4));
    });
    add("animation_mode", true, [](QPainter& p) {
        p.setPen(pen(kInk));
        p.setBrush(kGrey);
        p.drawRect(QRectF(3, 6, 26, 20));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // Five film holes in each row, at x = 5, 10, 15, 20 and 25. The last ends at 27.5, inside
        // the frame that ends at 29.
        for (int x = 5; x < 28; x += 5) {
            p.drawRect(QRectF(x, 7.5, 2.5, 2.5));
            p.drawRect(QRectF(x, 22, 2.5, 2.5));
        }
        p.setBrush(kGreen);
        p.drawPolygon(poly({QPointF(12, 11), QPointF(22, 16), QPointF(12, 21)}));
    });
    add("mix", true, [](QPainter& p) {
        p.setPen(pen(kInk));
        p.setBrush(kLightBlue);
        p.drawEllipse(QRectF(4, 4, 24, 24));
        p.setBrush(kBlue);
        // drawPie() also takes sixteenths of a degree. Blue covers 90 to 210 degrees and yellow
        // 210 to 290; the remaining 160 degrees keep the light blue of the circle underneath.
        p.drawPie(QRectF(4, 4, 24, 24), 90 * 16, 120 * 16);
        p.setBrush(kYellow);
        p.drawPie(QRectF(4, 4, 24, 24), 210 * 16, 80 * 16);
    });
    add("perspctv", false, [](QPainter& p) {
        p.setPen(pen(kInk));
        p.setBrush(kLightBlue);
        p.drawPolygon(poly({QPointF(3, 27), QPointF(29, 27), QPointF(21, 8), QPointF(11, 8)}));
        p.setPen(pen(kBlue, 1.5));
        p.drawLine(QPointF(16, 8), QPointF(16, 27));
        // y = 17.5 is halfway up the trapezoid, where its slanted sides are at x = 7 and x = 25,
        // so the line meets both of them.
        p.drawLine(QPointF(7, 17.5), QPointF(25, 17.5));
    });
    add("comment3D", true, [](QPainter& p) {
        p.setPen(pen(kInk));
        p.setBrush(kYellow);
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(3, 4, 26, 18), 4, 4);
        // The tail starts at y = 21, one unit inside the bubble, so that the two shapes overlap
        // and simplified() can merge them. Without the merge the outline would cut across the root
        // of the tail.
        bubble.moveTo(9, 21);
        bubble.lineTo(8, 29);
        bubble.lineTo(16, 21);
        p.drawPath(bubble.simplified());
        p.setPen(pen(kInk, 2));
        p.drawLine(QPointF(8, 10), QPointF(24, 10));
        p.drawLine(QPointF(8, 15), QPointF(19, 15));
    });
    add("stop", true, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawRoundedRect(QRectF(7, 7, 18, 18), 2, 2);
    });
    add("play", true, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawPolygon(poly({QPointF(8, 5), QPointF(27, 16), QPointF(8, 27)}));
    });
    add("repeat", true, [](QPainter& p) { circularArrow(p, QRectF(6, 6, 20, 20), 100, 290, kBlue); });
    add("isometry_x", false, [](QPainter& p) {
        cube(p, true, true);
        p.setPen(pen(kRed, 2));
        p.drawLine(QPointF(20, 26), QPointF(30, 30));
    });
    // The sizes in names such as "pan16x16" and "orbit_16" are part of the name only. With pair
    // false these are written once, at 32 pixels.
    add("pan16x16", false, [](QPainter& p) {
        arrow(p, QPointF(16, 16), QPointF(16, 2), kBlue);
        arrow(p, QPointF(16, 16), QPointF(16, 30), kBlue);
        arrow(p, QPointF(16, 16), QPointF(2, 16), kBlue);
        arrow(p, QPointF(16, 16), QPointF(30, 16), kBlue);
    });
    add("rotate16x16", false, [](QPainter& p) {
        circularArrow(p, QRectF(5, 5, 22, 22), 200, 300, kBlue);
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawEllipse(QPointF(16, 16), 3, 3);
    });
    add("orbit_16", false, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kLightBlue);
        p.drawEllipse(QPointF(16, 16), 7, 7);
        p.setPen(pen(kBlue, 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(2, 10, 28, 12));
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawEllipse(QPointF(27, 19), 3, 3);
    });
    add("backgroundcolor", false, [](QPainter& p) {
        // Gradient points are in grid units like the shapes, so 3 to 29 spans exactly the height
        // of the rectangle below.
        QLinearGradient gradient(0, 3, 0, 29);
        gradient.setColorAt(0, kBlue);
        gradient.setColorAt(1, Qt::white);
        p.setPen(pen(kInk));
        p.setBrush(gradient);
        p.drawRect(QRectF(3, 3, 26, 26));
    });
    add("imagebackground", false, [](QPainter& p) {
        p.setPen(pen(kInk));
        p.setBrush(kLightBlue);
        p.drawRect(QRectF(3, 5, 26, 22));
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawPolygon(poly({QPointF(4, 26), QPointF(13, 13), QPointF(19, 21), QPointF(23, 16), QPointF(28, 26)}));
        p.setBrush(kYellow);
        p.drawEllipse(QPointF(22, 10), 3, 3);
    });
    add("ribbonMaximize", false, [](QPainter& p) {
        p.setPen(pen(kInk, 3.5));
        p.drawPolyline(poly({QPointF(7, 12), QPointF(16, 21), QPointF(25, 12)}));
    });
    add("ribbonMinimize", false, [](QPainter& p) {
        p.setPen(pen(kInk, 3.5));
        p.drawPolyline(poly({QPointF(7, 20), QPointF(16, 11), QPointF(25, 20)}));
    });
    add("copy", false, [](QPainter& p) {
        page(p, QRectF(4, 3, 15, 20));
        page(p, QRectF(13, 9, 15, 20), kLightBlue);
    });
    add("paste", false, [](QPainter& p) {
        p.setPen(pen(kInk));
        p.setBrush(kYellow.darker(115));
        p.drawRoundedRect(QRectF(4, 5, 20, 24), 2, 2);
        p.setBrush(kGrey);
        p.drawRect(QRectF(9, 3, 10, 5));
        page(p, QRectF(14, 12, 15, 18));
    });
    add("about", false, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawEllipse(QPointF(16, 16), 13, 13);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(16, 9.5), 2.5, 2.5);
        p.drawRoundedRect(QRectF(13.5, 14, 5, 11), 1.5, 1.5);
    });
    add("inforender", false, [](QPainter& p) {
        p.setPen(pen(kInk));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(poly({QPointF(3, 3), QPointF(3, 29), QPointF(29, 29)}));
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawRect(QRectF(7, 18, 5, 10));
        p.setBrush(kBlue);
        p.drawRect(QRectF(14, 9, 5, 19));
        p.setBrush(kYellow);
        p.drawRect(QRectF(21, 13, 5, 15));
    });
    add("lineardimension", false, [](QPainter& p) {
        p.setPen(pen(kInk, 2));
        p.drawLine(QPointF(4, 6), QPointF(4, 26));
        p.drawLine(QPointF(28, 6), QPointF(28, 26));
        p.setPen(pen(kBlue, 2));
        p.drawLine(QPointF(8, 16), QPointF(24, 16));
        // The tips at 5 and 27 touch the inner edges of the 2-unit wide lines at 4 and 28. Each
        // head is about 6 units deep, so it covers the end of the shaft, which runs from 8 to 24.
        arrowHead(p, QPointF(5, 16), QPointF(12, 16), kBlue, 7);
        arrowHead(p, QPointF(27, 16), QPointF(20, 16), kBlue, 7);
    });
    add("sectionplane", false, [](QPainter& p) {
        cube(p, true, true);
        // This is kRed with an alpha of 150, which keeps the cube visible through the plane. The
        // components are written out here and in the entries below, so a change to kRed does not
        // reach them.
        plane(p, QColor(0xd6, 0x3a, 0x2f, 150));
    });
    add("sectionplane_add", false, [](QPainter& p) {
        plane(p, QColor(0xd6, 0x3a, 0x2f, 170));
        badge(p, kGreen, true);
    });
    add("sectionplane_remove", false, [](QPainter& p) {
        plane(p, QColor(0xd6, 0x3a, 0x2f, 170));
        badge(p, kRed, false, true);
    });
    add("sectionplane_closed", false, [](QPainter& p) {
        plane(p, kRed);
        p.setPen(pen(Qt::white, 1.5));
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(9 + 6 * i, 18), QPointF(15 + 6 * i, 10));
    });
    add("sectionplane_reverse", false, [](QPainter& p) {
        plane(p, QColor(0xd6, 0x3a, 0x2f, 150));
        arrow(p, QPointF(16, 14), QPointF(16, 2), kBlue);
        arrow(p, QPointF(16, 16), QPointF(16, 30), kInk);
    });
    add("m3d", false, [](QPainter& p) {
        cube(p, true, true);
        p.setPen(pen(kBlue, 2.5));
        p.drawLine(QPointF(4, 28), QPointF(28, 28));
    });
    add("lighttool", false, [](QPainter& p) {
        p.setPen(pen(kInk, 1.5));
        p.setBrush(kYellow);
        p.drawEllipse(QPointF(16, 12), 8, 8);
        p.setBrush(kGrey);
        p.drawRect(QRectF(12.5, 20, 7, 7));
        p.setPen(pen(kYellow, 2));
        // Eight rays at steps of 45 degrees, running from 10.5 to 13.5 units from the centre of
        // the bulb, whose radius is 8.
        for (int i = 0; i < 8; ++i) {
            const double a = qDegreesToRadians(45.0 * i);
            p.drawLine(QPointF(16 + 10.5 * std::cos(a), 12 + 10.5 * std::sin(a)),
                       QPointF(16 + 13.5 * std::cos(a), 12 + 13.5 * std::sin(a)));
        }
    });
    // The view's axis triad: x red, y green, z blue from a common origin.
    const auto triad = [](QPainter& p, int highlight) {
        const QPointF origin(12, 20);
        const QPointF tips[] = {QPointF(29, 24), QPointF(24, 9), QPointF(12, 2)};
        const QColor colours[] = {kRed, kGreen, kBlue};
        // A highlight of -1 gives all three axes their own colours at width 2. A value from 0 to 2
        // colours that axis alone, at width 3, and greys the others. The tips and colours arrays
        // must keep the same order.
        for (int i = 0; i < 3; ++i)
            arrow(p, origin, tips[i], highlight < 0 || highlight == i ? colours[i] : kGrey,
                  highlight == i ? 3.0 : 2.0);
    };
    add("orientation", false, [triad](QPainter& p) { triad(p, -1); });
    add("cbaseaxis_x", false, [triad](QPainter& p) { triad(p, 0); });
    add("cbaseaxis_y", false, [triad](QPainter& p) { triad(p, 1); });
    add("cbaseaxis_z", false, [triad](QPainter& p) { triad(p, 2); });
    add("cplace", false, [triad](QPainter& p) {
        // The translucent plane comes first so that the axes are painted over it at full strength.
        plane(p, QColor(0x2f, 0x7f, 0xd6, 90));
        triad(p, -1);
    });
    add("background", false, [](QPainter& p) {
        QLinearGradient gradient(0, 3, 0, 29);
        gradient.setColorAt(0, kLightBlue);
        gradient.setColorAt(1, kPaper);
        p.setPen(pen(kInk, 1.5));
        p.setBrush(gradient);
        p.drawRect(QRectF(3, 5, 26, 22));
    });
    add("isometry_x16x16", false, [](QPainter& p) {
        cube(p, true, true);
        arrow(p, QPointF(16, 16), QPointF(29, 29), kRed);
    });
    // The three Align entries vary the vertical position with a full-width bar; the three Pos
    // entries stay in the middle and vary the horizontal position. save() creates the "dimensions"
    // subfolder when needed.
    add("dimensions/dim_topAlign", false, [](QPainter& p) { alignLines(p, 0, -1); });
    add("dimensions/dim_centerAlign", false, [](QPainter& p) { alignLines(p, 1, -1); });
    add("dimensions/dim_bottomAlign", false, [](QPainter& p) { alignLines(p, 2, -1); });
    add("dimensions/dim_leftPos", false, [](QPainter& p) { alignLines(p, 1, 0); });
    add("dimensions/dim_centerPos", false, [](QPainter& p) { alignLines(p, 1, 1); });
    add("dimensions/dim_rightPos", false, [](QPainter& p) { alignLines(p, 1, 2); });
    return list;
}

// Turns a drawing made in grid units into a square image of any pixel size: at 16 the scale is
// 0.5, at 48 it is 1.5.
QImage render(const Glyph& glyph, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // The pixels of a new QImage are not initialised, so the background has to be cleared before
    // anything is blended onto it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 32.0, size / 32.0);
    glyph(painter);
    return image;
}

void crystal(QPainter& p)
{
    const QPointF top(16, 2), left(4, 12), right(28, 12), bottom(16, 30), midL(11, 12), midR(21, 12);
    p.setPen(pen(kInk, 1.5));
    p.setBrush(kLightBlue);
    // The whole outline goes down first and the two inner facets are painted over it, which leaves
    // the base colour showing at the left and right sides.
    p.drawPolygon(poly({QPointF(10, 3), QPointF(22, 3), right, bottom, left}));
    p.setBrush(kBlue);
    p.drawPolygon(poly({midL, midR, bottom}));
    p.setBrush(kLightBlue.lighter(120));
    p.drawPolygon(poly({QPointF(10, 3), QPointF(22, 3), midR, midL}));
    Q_UNUSED(top)
}

bool save(const QImage& image, const QString& path)
{
    // Creates the target folder and any parents, so callers can write into subfolders without
    // preparing them. QImage::save() then picks the format from the file suffix.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// The measuring plug-in's images: 32 x 32 with alpha, except the distance entry, which the
// plug-in ships as a large opaque picture (1600 x 1600, no alpha) that its box scales down.
std::vector<Image> measureImages()
{
    std::vector<Image> list;
    // pair is set to false just to fill the field: writeMeasureImages() does not read it and adds
    // _32 to every name.
    auto add = [&](const char* name, Glyph g) { list.push_back({QString::fromLatin1(name), false, g}); };
    // A ruler with ticks, the measuring tool itself.
    const auto ruler = [](QPainter& p) {
        // The ruler is drawn around the origin and then moved and turned into place. The save and
        // restore keep that transform from leaking out, which "allmeasure" needs because it draws
        // an arc in plain grid units afterwards.
        p.save();
        p.translate(16, 16);
        p.rotate(-45);
        p.setPen(pen(kInk, 1.5));
        p.setBrush(kYellow);
        p.drawRect(QRectF(-14, -5, 28, 10));
        // Ticks stand at -11, -7, -3, 1, 5 and 9, and every second one is longer. In C++ the
        // remainder keeps the sign of the left operand, so -7 % 8 is -7 while 1 % 8 and 9 % 8 are
        // 1; both values must be tested to catch the long ticks at -7, 1 and 9.
        for (int i = -11; i <= 11; i += 4)
            p.drawLine(QPointF(i, -5), QPointF(i, i % 8 == 1 || i % 8 == -7 ? 1 : -1));
        p.restore();
    };
    const auto arrowLine = [](QPainter& p, QPointF a, QPointF b, const QColor& color) {
        p.setPen(pen(color, 2));
        p.drawLine(a, b);
        const QLineF line(a, b);
        // Going over the line and its reverse puts a head at both ends: p1() is the tip each time
        // and the wings lean back along the line. The pen is still set, so its stroke makes these
        // heads slightly larger than their 5-unit sides.
        for (const QLineF& end : {line, QLineF(b, a)}) {
            QLineF wing = end;
            wing.setLength(5);
            const QPointF tip = end.p1();
            QLineF left = QLineF(tip, wing.p2());
            left.setAngle(wing.angle() + 30);
            QLineF right = QLineF(tip, wing.p2());
            right.setAngle(wing.angle() - 30);
            p.setBrush(color);
            p.drawPolygon(poly({tip, left.p2(), right.p2()}));
        }
    };
    add("measure", ruler);
    add("componentcharacter", [](QPainter& p) {
        cube(p, true, true);
        p.setPen(pen(kRed, 2));
        p.setBrush(kPaper);
        p.drawEllipse(QPointF(23, 23), 7, 7);
        p.setPen(pen(kRed, 2));
        // "i" for information.
        p.drawPoint(QPointF(23, 19));
        p.drawLine(QPointF(23, 22), QPointF(23, 27));
    });
    add("toclip", [](QPainter& p) {
        p.setPen(pen(kInk));
        p.setBrush(kYellow.darker(115));
        p.drawRoundedRect(QRectF(5, 5, 22, 25), 2, 2);
        p.setBrush(kPaper);
        p.drawRect(QRectF(9, 9, 14, 18));
        p.setBrush(kGrey);
        p.drawRoundedRect(QRectF(11, 2, 10, 6), 2, 2);
        p.setPen(pen(kBlue, 1.5));
        // Three text lines, at y = 13, 17 and 21; the next step, 25, is past the limit.
        for (int y = 13; y <= 23; y += 4)
            p.drawLine(QPointF(12, y), QPointF(20, y));
    });
    add("allmeasure", [ruler](QPainter& p) {
        ruler(p);
        p.setPen(pen(kRed, 2));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(2, 2, 28, 28), 100 * 16, 70 * 16);
    });
    add("angle", [](QPainter& p) {
        p.setPen(pen(kInk, 2.5));
        p.drawPolyline(poly({QPointF(28, 5), QPointF(4, 27), QPointF(29, 27)}));
        p.setPen(pen(kRed, 2));
        p.setBrush(Qt::NoBrush);
        // The rectangle is centred on the corner of the angle at (4, 27), with a radius of 14. The
        // arc starts on the horizontal leg and spans 42 degrees because the other leg rises 22
        // units over 24, about 42.5 degrees. Moving a leg means recomputing both.
        p.drawArc(QRectF(-10, 13, 28, 28), 0, 42 * 16);
    });
    add("distance", [arrowLine](QPainter& p) {
        p.setPen(pen(kInk, 2.5));
        p.drawLine(QPointF(5, 6), QPointF(5, 26));
        p.drawLine(QPointF(27, 6), QPointF(27, 26));
        arrowLine(p, QPointF(6.5, 16), QPointF(25.5, 16), kRed);
    });
    add("radius", [arrowLine](QPainter& p) {
        p.setPen(pen(kInk, 2.5));
        p.setBrush(kLightBlue);
        p.drawEllipse(QPointF(16, 16), 12, 12);
        p.setBrush(kInk);
        p.drawEllipse(QPointF(16, 16), 1.5, 1.5);
        // From the centre, 8.5 units right and 8.5 up is a distance of about 12, so the outer tip
        // lands on the circle.
        arrowLine(p, QPointF(16, 16), QPointF(24.5, 7.5), kRed);
    });
    add("area", [](QPainter& p) {
        p.setPen(pen(kInk, 2));
        p.setBrush(kLightBlue);
        p.drawPolygon(poly({QPointF(4, 10), QPointF(22, 4), QPointF(28, 22), QPointF(10, 28)}));
        p.setPen(pen(kBlue, 1.2));
        // Four strokes, at i = 8, 13, 18 and 23. Each is 3 units shorter than the one before, from
        // 18 units high down to 9.
        for (int i = 8; i <= 24; i += 5)
            p.drawLine(QPointF(i, 8 + (i - 8) * 0.3), QPointF(i - 2, 26 - (i - 8) * 0.3));
    });
    return list;
}

bool writeMeasureImages(const QString& out)
{
    bool ok = true;
    for (const Image& image : measureImages()) {
        const QString path = out + QStringLiteral("/%1_32.png").arg(image.name);
        // The large picture is chosen by name, so this text must match the entry in
        // measureImages(); after a rename there alone, the image would come out at 32 pixels with
        // alpha.
        if (image.name == QLatin1String("distance")) {
            QImage big(1600, 1600, QImage::Format_RGB32);
            big.fill(Qt::white);
            QPainter painter(&big);
            painter.setRenderHint(QPainter::Antialiasing);
            // The same grid drawing enlarged 50 times, so a pen of width 2 becomes 100 pixels
            // wide.
            painter.scale(1600 / 32.0, 1600 / 32.0);
            image.draw(painter);
            painter.end();
            // The conversion to RGB888 leaves no alpha channel in the saved file. &= does not
            // short-circuit, so save() runs even after an earlier failure.
            ok &= save(big.convertToFormat(QImage::Format_RGB888), path);
        } else {
            ok &= save(render(image.draw, 32), path);
        }
    }
    return ok;
}

// Every image of the folder at its own size and at three times that, for looking at them.
bool contactSheet(const QString& folder, const QString& target)
{
    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.png"), QStringLiteral("*.ico")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // QDirIterator promises no order, so sorting the paths keeps the sheet the same from run to
    // run.
    files.sort();
    const int cell = 110, columns = 10;
    // The row count is rounded up: 23 files give (23 + 9) / 10 = 3 rows, an image of 1100 by 330
    // pixels. With no files the height is 0 and the image is null, so the save at the end fails
    // and main() returns 1.
    QImage sheet(columns * cell, ((files.size() + columns - 1) / columns) * cell, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    for (int i = 0; i < files.size(); ++i) {
        QImage image(files[i]);
        if (image.width() > 48)
            image = image.scaledToWidth(96);
        const QPoint origin((i % columns) * cell + 4, (i / columns) * cell + 4);
        p.drawImage(origin, image);
        // Images up to 32 pixels wide are repeated at double size beside the original. A 32-pixel
        // one starts at 4, its copy starts at 40 and ends at 104, within the 110-pixel cell.
        const QImage big = image.scaled(image.size() * (image.width() <= 32 ? 2 : 1));
        p.drawImage(origin + QPoint(image.width() <= 16 ? 24 : 36, 0), big);
        p.setPen(Qt::black);
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 6));
        // The label starts 84 pixels below the origin and is 20 high, so it ends at 108 in its
        // cell. Wrapping anywhere lets long file names without spaces break.
        p.drawText(QRect(origin.x(), origin.y() + 84, cell - 6, 20), Qt::AlignLeft | Qt::TextWrapAnywhere,
                   QFileInfo(files[i]).fileName());
    }
    p.end();
    return sheet.save(target);
}

// Mouse cursors: a dark stroke over a wider white one, so they show on any background; the hot
// spot is the centre.
void outlined(QPainter& p, const QPainterPath& path, double width = 2.0)
{
    // White goes first and is 2 units wider, leaving a rim of 1 unit on each side of the ink. Pass
    // a whole figure as one path: the white of a second call would cut into ink already drawn.
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(Qt::white, width + 2.0));
    p.drawPath(path);
    p.setPen(pen(kInk, width));
    p.drawPath(path);
}

// Unlike the other overload, this one paints nothing and returns an open V to add to a path. The
// angle is the direction it points in, measured with y downwards: 0 is right, 90 is down. At (16,
// 4) with -90 the points are (19.2, 8), (16, 4) and (12.8, 8), an arrow pointing up.
QPainterPath arrowHead(const QPointF& tip, double angleDegrees, double size = 4.0)
{
    const double a = qDegreesToRadians(angleDegrees);
    const QPointF back(-std::cos(a) * size, -std::sin(a) * size);
    const QPointF side(-std::sin(a) * size * 0.8, std::cos(a) * size * 0.8);
    QPainterPath path;
    path.moveTo(tip + back + side);
    path.lineTo(tip);
    path.lineTo(tip + back - side);
    return path;
}

void crossHair(QPainter& p)
{
    // The four arms stop 4 units from the centre, so the spot being pointed at stays uncovered.
    // "curcrossonface" puts its 8-unit square exactly into that gap.
    QPainterPath path;
    path.moveTo(16, 3);
    path.lineTo(16, 12);
    path.moveTo(16, 20);
    path.lineTo(16, 29);
    path.moveTo(3, 16);
    path.lineTo(12, 16);
    path.moveTo(20, 16);
    path.lineTo(29, 16);
    outlined(p, path, 1.5);
}

// The name is a plain pointer, which is sound because cursors() fills it with string literals that
// last as long as the program.
struct Cursor {
    const char* name;
    Glyph draw;
};

std::vector<Cursor> cursors()
{
    return {
        {"currotatescene",
         [](QPainter& p) {
             QPainterPath path;
             // Moving to the start of each arc begins a new subpath; otherwise arcTo() would join
             // the arcs with a straight line. QPainterPath takes whole degrees, not the sixteenths
             // that drawArc() uses.
             path.arcMoveTo(QRectF(5, 5, 22, 22), 20);
             path.arcTo(QRectF(5, 5, 22, 22), 20, 150);
             path.arcMoveTo(QRectF(5, 5, 22, 22), 200);
             path.arcTo(QRectF(5, 5, 22, 22), 200, 150);
             path.addPath(arrowHead(QPointF(6.5, 11), 110));
             path.addPath(arrowHead(QPointF(25.5, 21), -70));
             outlined(p, path);
             p.setPen(Qt::NoPen);
             p.setBrush(kBlue);
             p.drawEllipse(QPointF(16, 16), 2.5, 2.5);
         }},
        {"curmoveview",
         [](QPainter& p) {
             QPainterPath path;
             path.moveTo(16, 4);
             path.lineTo(16, 28);
             path.moveTo(4, 16);
             path.lineTo(28, 16);
             path.addPath(arrowHead(QPointF(16, 4), -90));
             path.addPath(arrowHead(QPointF(16, 28), 90));
             path.addPath(arrowHead(QPointF(4, 16), 180));
             path.addPath(arrowHead(QPointF(28, 16), 0));
             outlined(p, path);
         }},
        {"curzoomview",
         [](QPainter& p) {
             // Lens, handle and plus sign share one path so that outlined() lays down all the
             // white before any ink.
             QPainterPath lens;
             lens.addEllipse(QPointF(13, 13), 8, 8);
             lens.moveTo(19, 19);
             lens.lineTo(27, 27);
             lens.moveTo(9, 13);
             lens.lineTo(17, 13);
             lens.moveTo(13, 9);
             lens.lineTo(13, 17);
             outlined(p, lens);
         }},
        {"curcross", [](QPainter& p) { crossHair(p); }},
        {"curcrossonface",
         [](QPainter& p) {
             crossHair(p);
             p.setPen(pen(kGreen, 1.5));
             p.setBrush(QColor(0x3a, 0xa5, 0x4a, 90));
             p.drawRect(QRectF(12, 12, 8, 8));
         }},
    };
}

} // namespace

// Returns 0 when everything was written, 1 when any file failed and 2 for wrong arguments. In
// sheet mode the folder comes before the option, while --measure comes before its folder.
int main(int argc, char** argv)
{
    // Must exist before any text is painted, as Qt's fonts depend on it. It also removes the
    // options Qt itself understands, such as -platform, from argc and argv, so the counts below
    // see only this tool's arguments.
    QGuiApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[2]) == "--sheet")
        return contactSheet(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[3])) ? 0 : 1;
    if (argc == 3 && QByteArray(argv[1]) == "--measure")
        return writeMeasureImages(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    if (argc != 2) {
        std::fprintf(stderr, "usage: zv_imagegen <core/resources/images> [--sheet <png>]\n"
                             "       zv_imagegen --measure <plugins/measure/resources/images>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    bool ok = true;
    for (const Image& image : images()) {
        if (image.pair) {
            // "open" gives open_16.png and open_32.png, each drawn afresh at its size instead of
            // being scaled down from the other; "cut" gives just cut.png.
            ok &= save(render(image.draw, 16), out + QStringLiteral("/%1_16.png").arg(image.name));
            ok &= save(render(image.draw, 32), out + QStringLiteral("/%1_32.png").arg(image.name));
        } else {
            ok &= save(render(image.draw, 32), out + QStringLiteral("/%1.png").arg(image.name));
        }
    }
    // The cursors beside the images, in "cursors".
    for (const Cursor& cursor : cursors())
        ok &= save(render(cursor.draw, 32), out + QStringLiteral("/../cursors/%1.png").arg(QLatin1String(cursor.name)));
    // The application icon: one file with 16, 32 and 48 pixels.
    {
        // This write bypasses save(), so it does not create the folder itself; the images written
        // above have already done that. The "ico" format comes from a Qt image plug-in that has to
        // be present at run time.
        QImageWriter writer(out + QStringLiteral("/crystal.ico"), "ico");
        // A single 48-pixel image goes into the file.
        QImage icon = render(crystal, 48);
        ok &= writer.write(icon);
        if (!ok)
            std::fprintf(stderr, "cannot write crystal.ico: %s\n", qPrintable(writer.errorString()));
    }
    // The about box's title strip and the view's logo tip.
    {
        QImage strip(400, 60, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&strip);
        QLinearGradient gradient(0, 0, 400, 0);
        gradient.setColorAt(0, kBlue.darker(130));
        gradient.setColorAt(1, kLightBlue);
        // The gradient covers every pixel, so the strip needs no clearing first.
        p.fillRect(strip.rect(), gradient);
        // At 1.5 times its size and moved by (10, 6), the crystal takes up x 16 to 52 and y 9 to
        // 51 of the 60-pixel strip, clear of the text that starts at 70.
        p.translate(10, 6);
        p.scale(1.5, 1.5);
        crystal(p);
        // Back to plain pixels, or the text rectangle and the font would be moved and enlarged as
        // well.
        p.resetTransform();
        QFont font(QStringLiteral("DejaVu Sans"), 22, QFont::Bold);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(70, 0, 330, 60), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("ZynViewer"));
        p.end();
        ok &= save(strip, out + QStringLiteral("/titlebackground.png"));
    }
    {
        // At 32 pixels high, one grid unit is one pixel and crystal() needs no scaling. The text
        // starts at 34, just past its square, and its 86 pixels fill the rest of the 120.
        QImage tip(120, 32, QImage::Format_ARGB32_Premultiplied);
        tip.fill(Qt::transparent);
        QPainter p(&tip);
        p.setRenderHint(QPainter::Antialiasing);
        crystal(p);
        QFont font(QStringLiteral("DejaVu Sans"), 13, QFont::Bold);
        p.setFont(font);
        p.setPen(kInk);
        p.drawText(QRectF(34, 0, 86, 32), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("ZynViewer"));
        p.end();
        ok &= save(tip, out + QStringLiteral("/viewlogotip.png"));
    }
    return ok ? 0 : 1;
}

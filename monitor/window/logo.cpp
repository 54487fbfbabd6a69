#include "logo.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

namespace tazel {

namespace {

// The drawing is made on the control's own twips grid and stretched to whatever size it gets.
constexpr int Logical_Width = 2295;
constexpr int Logical_Height = 1965;

void Draw_Sky_And_Ground(QPainter& p) {
    QLinearGradient sky(0, 0, 0, Logical_Height);
    sky.setColorAt(0.0, QColor(120, 190, 240));
    sky.setColorAt(0.75, QColor(235, 246, 255));
    p.fillRect(QRect(0, 0, Logical_Width, Logical_Height), sky);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 160, 70));
    p.drawEllipse(QRectF(-600, 1580, Logical_Width + 1200, 1000));
}

// The grid's sine wave, running behind the turbine.
void Draw_Wave(QPainter& p) {
    QPainterPath wave;
    const double mid = 1250;
    const double amplitude = 230;
    for (int x = 0; x <= Logical_Width; x += 15) {
        const double y = mid - amplitude * std::sin(2 * std::numbers::pi * 1.5 * x / Logical_Width);
        if (x == 0)
            wave.moveTo(x, y);
        else
            wave.lineTo(x, y);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(230, 140, 20), 55, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(wave);
}

void Draw_Turbine(QPainter& p) {
    const QPointF hub(1150, 560);
    const QColor body(250, 250, 250);
    const QPen outline(QColor(70, 80, 95), 14);

    QPolygonF tower;
    tower << QPointF(hub.x() - 28, hub.y()) << QPointF(hub.x() + 28, hub.y())
          << QPointF(hub.x() + 65, 1760) << QPointF(hub.x() - 65, 1760);
    p.setPen(outline);
    p.setBrush(body);
    p.drawPolygon(tower);
    p.drawRoundedRect(QRectF(hub.x() - 40, hub.y() - 45, 230, 90), 30, 30);

    // One blade pointing up, turned for the others: a thick root narrowing to a round tip.
    QPainterPath blade;
    blade.moveTo(-30, 0);
    blade.cubicTo(-75, -150, -45, -420, -8, -540);
    blade.quadTo(0, -560, 10, -540);
    blade.cubicTo(30, -380, 40, -150, 30, 0);
    blade.closeSubpath();
    for (double angle : {-20.0, 100.0, 220.0}) {
        p.save();
        p.translate(hub);
        p.rotate(angle);
        p.drawPath(blade);
        p.restore();
    }
    p.setBrush(QColor(200, 205, 215));
    p.drawEllipse(hub, 55, 55);
}

} // namespace

Logo_Picture::Logo_Picture(std::function<void()> on_click, QWidget* parent)
    : QWidget(parent), on_click_(std::move(on_click)) {}

void Logo_Picture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setWindow(0, 0, Logical_Width, Logical_Height);
    p.setViewport(rect());
    Draw_Sky_And_Ground(p);
    Draw_Wave(p);
    Draw_Turbine(p);
}

// A click is a press and a release of the left button both on the picture, as for a button.
void Logo_Picture::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
}

void Logo_Picture::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click && on_click_)
        on_click_();
}

} // namespace tazel

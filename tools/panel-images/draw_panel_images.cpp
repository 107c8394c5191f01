// Draws the panel's pictures: the nine compiled-in images and the three
// icon files read from the working directory. Run through draw-panel-images.sh.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cstdio>
#include <functional>

#include "common/command_line.h"

namespace {

const QColor kTeal(0x00, 0x99, 0x99);
const QColor kDarkTeal(0x00, 0x66, 0x66);
const QColor kInk(0x20, 0x30, 0x30);

using Drawing = std::function<void(QPainter&, const QSizeF&)>;

bool save_drawing(const QString& path, QSize size, const Drawing& draw) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  draw(painter, QSizeF(size));
  painter.end();
  QDir().mkpath(QFileInfo(path).absolutePath());
  if (!image.save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

QPen line_pen(const QColor& colour, qreal width) {
  return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void draw_home(QPainter& p, const QSizeF& s) {
  const qreal w = s.width();
  p.setPen(line_pen(kDarkTeal, w * 0.07));
  p.setBrush(Qt::NoBrush);
  QPainterPath roof;
  roof.moveTo(w * 0.12, w * 0.50);
  roof.lineTo(w * 0.50, w * 0.14);
  roof.lineTo(w * 0.88, w * 0.50);
  p.drawPath(roof);
  p.setBrush(kTeal);
  p.drawRect(QRectF(w * 0.24, w * 0.46, w * 0.52, w * 0.40));
  p.setBrush(Qt::white);
  p.setPen(Qt::NoPen);
  p.drawRect(QRectF(w * 0.43, w * 0.62, w * 0.14, w * 0.24));
}

void draw_gauge(QPainter& p, const QSizeF& s) {
  const qreal w = s.width();
  const QRectF dial(w * 0.10, w * 0.16, w * 0.80, w * 0.80);
  p.setPen(line_pen(kDarkTeal, w * 0.07));
  p.drawArc(dial, -30 * 16, 240 * 16);
  p.setPen(line_pen(kTeal, w * 0.05));
  const QPointF centre = dial.center();
  for (int tick = 0; tick <= 6; ++tick) {
    const qreal angle = qDegreesToRadians(210.0 - tick * 40.0);
    const QPointF outer = centre + QPointF(qCos(angle), -qSin(angle)) * w * 0.33;
    const QPointF inner = centre + QPointF(qCos(angle), -qSin(angle)) * w * 0.26;
    p.drawLine(inner, outer);
  }
  p.setPen(line_pen(QColor(0xd0, 0x30, 0x30), w * 0.06));
  const qreal needle = qDegreesToRadians(50.0);
  p.drawLine(centre, centre + QPointF(qCos(needle), -qSin(needle)) * w * 0.30);
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  p.drawEllipse(centre, w * 0.06, w * 0.06);
}

void draw_warning(QPainter& p, const QSizeF& s) {
  const qreal w = s.width();
  QPainterPath triangle;
  triangle.moveTo(w * 0.50, w * 0.10);
  triangle.lineTo(w * 0.92, w * 0.86);
  triangle.lineTo(w * 0.08, w * 0.86);
  triangle.closeSubpath();
  p.setPen(line_pen(QColor(0xb3, 0x6b, 0x00), w * 0.06));
  p.setBrush(QColor(0xff, 0xc1, 0x07));
  p.drawPath(triangle);
  p.setPen(line_pen(kInk, w * 0.09));
  p.drawLine(QPointF(w * 0.50, w * 0.36), QPointF(w * 0.50, w * 0.60));
  p.drawPoint(QPointF(w * 0.50, w * 0.74));
}

void draw_gear(QPainter& p, const QSizeF& s) {
  const qreal w = s.width();
  const QPointF centre(w / 2, w / 2);
  QPainterPath gear;
  const int teeth = 8;
  for (int i = 0; i < teeth * 2; ++i) {
    const qreal radius = (i % 2 == 0) ? w * 0.44 : w * 0.34;
    for (qreal step : {-0.18, 0.18}) {
      const qreal angle = (i + 0.5 + step) * M_PI / teeth;
      const QPointF point = centre + QPointF(qCos(angle), qSin(angle)) * radius;
      if (gear.elementCount() == 0) gear.moveTo(point); else gear.lineTo(point);
    }
  }
  gear.closeSubpath();
  gear.addEllipse(centre, w * 0.14, w * 0.14);
  gear.setFillRule(Qt::OddEvenFill);
  p.setPen(line_pen(kDarkTeal, w * 0.03));
  p.setBrush(kTeal);
  p.drawPath(gear);
}

void draw_logo(QPainter& p, const QSizeF& s) {
  const QRectF badge(2, 2, s.width() - 4, s.height() - 4);
  QLinearGradient fill(badge.topLeft(), badge.bottomLeft());
  fill.setColorAt(0, QColor(0x33, 0xb3, 0xb3));
  fill.setColorAt(1, kDarkTeal);
  p.setPen(line_pen(QColor(0x00, 0x4c, 0x4c), 2));
  p.setBrush(fill);
  p.drawRoundedRect(badge, 10, 10);
  QFont name(QStringLiteral("DejaVu Sans"));
  name.setPixelSize(int(s.height() * 0.36));
  name.setBold(true);
  p.setFont(name);
  p.setPen(Qt::white);
  p.drawText(QRectF(badge.left(), badge.top() + 4, badge.width(), badge.height() * 0.55),
             Qt::AlignCenter, QStringLiteral("QUARN"));
  QFont tag = name;
  tag.setPixelSize(int(s.height() * 0.20));
  tag.setBold(false);
  p.setFont(tag);
  p.drawText(QRectF(badge.left(), badge.top() + badge.height() * 0.55, badge.width(),
                    badge.height() * 0.38),
             Qt::AlignCenter, QStringLiteral("OBD-II"));
}

void draw_background(QPainter& p, const QSizeF& s) {
  QLinearGradient fill(0, 0, 0, s.height());
  fill.setColorAt(0, QColor(0xED, 0xED, 0xED));
  fill.setColorAt(1, QColor(0xC7, 0xCD, 0xCD));
  p.fillRect(QRectF(QPointF(0, 0), s), fill);
}

void draw_information(QPainter& p, const QSizeF& s) {
  const qreal w = s.width();
  p.setPen(Qt::NoPen);
  p.setBrush(kTeal);
  p.drawEllipse(QRectF(w * 0.08, w * 0.08, w * 0.84, w * 0.84));
  p.setPen(line_pen(Qt::white, w * 0.11));
  p.drawPoint(QPointF(w * 0.50, w * 0.30));
  p.drawLine(QPointF(w * 0.50, w * 0.46), QPointF(w * 0.50, w * 0.72));
}

void draw_chart(QPainter& p, const QSizeF& s) {
  const qreal w = s.width();
  p.setPen(line_pen(kInk, w * 0.05));
  p.drawLine(QPointF(w * 0.12, w * 0.12), QPointF(w * 0.12, w * 0.88));
  p.drawLine(QPointF(w * 0.12, w * 0.88), QPointF(w * 0.90, w * 0.88));
  p.setPen(line_pen(kTeal, w * 0.07));
  const QPointF points[] = {{w * 0.18, w * 0.70}, {w * 0.36, w * 0.46}, {w * 0.52, w * 0.60},
                            {w * 0.68, w * 0.28}, {w * 0.86, w * 0.38}};
  p.drawPolyline(points, 5);
}

void draw_reload(QPainter& p, const QSizeF& s) {
  const qreal w = s.width();
  const QRectF ring(w * 0.18, w * 0.18, w * 0.64, w * 0.64);
  p.setPen(line_pen(kTeal, w * 0.09));
  p.drawArc(ring, 60 * 16, 280 * 16);
  QPainterPath head;
  const QPointF tip = ring.center() + QPointF(qCos(qDegreesToRadians(60.0)),
                                              -qSin(qDegreesToRadians(60.0))) * ring.width() / 2;
  head.moveTo(tip + QPointF(w * 0.16, w * 0.02));
  head.lineTo(tip + QPointF(-w * 0.04, -w * 0.14));
  head.lineTo(tip + QPointF(-w * 0.02, w * 0.12));
  head.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(kTeal);
  p.drawPath(head);
}

void draw_eye(QPainter& p, const QSizeF& s, bool crossed) {
  const qreal w = s.width();
  QPainterPath outline;
  outline.moveTo(w * 0.06, w * 0.50);
  outline.quadTo(w * 0.50, w * 0.08, w * 0.94, w * 0.50);
  outline.quadTo(w * 0.50, w * 0.92, w * 0.06, w * 0.50);
  p.setPen(line_pen(QColor(0x2c, 0x3e, 0x50), w * 0.07));
  p.setBrush(Qt::white);
  p.drawPath(outline);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x29, 0x80, 0xb9));
  p.drawEllipse(QPointF(w * 0.50, w * 0.50), w * 0.16, w * 0.16);
  p.setBrush(QColor(0x2c, 0x3e, 0x50));
  p.drawEllipse(QPointF(w * 0.50, w * 0.50), w * 0.07, w * 0.07);
  if (crossed) {
    p.setPen(line_pen(QColor(0xc0, 0x39, 0x2b), w * 0.08));
    p.drawLine(QPointF(w * 0.14, w * 0.86), QPointF(w * 0.86, w * 0.14));
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  const command_line::syntax syntax = {
      "draw_panel_images", "RESOURCE_DIR ICON_DIR",
      "Draws the panel's nine compiled-in images into RESOURCE_DIR and its three icon\n"
      "files into ICON_DIR (run through tools/draw-panel-images.sh).",
      {}, 2, 2};
  command_line::parsed parsed;
  const int ends_with = command_line::parse(argc, argv, syntax, &parsed);
  if (ends_with != command_line::RUN) return ends_with;
  QGuiApplication app(argc, argv);
  const QString resources = QString::fromLocal8Bit(parsed.arguments[0].c_str()) + "/";
  const QString icons = QString::fromLocal8Bit(parsed.arguments[1].c_str()) + "/";
  const QSize row(50, 50);  // sidebar rows show their icons at 50 x 50
  const QSize eye(35, 35);  // the eye button shows its icon at 35 x 35
  const auto crossed_eye = [](QPainter& p, const QSizeF& s) { draw_eye(p, s, true); };
  const auto open_eye = [](QPainter& p, const QSizeF& s) { draw_eye(p, s, false); };
  bool ok = true;
  ok &= save_drawing(resources + "Home.png", row, draw_home);
  ok &= save_drawing(resources + "Live-11-new.png", row, draw_gauge);
  ok &= save_drawing(resources + "Live-new.png", row, draw_warning);
  ok &= save_drawing(resources + "Setting.png", row, draw_gear);
  ok &= save_drawing(resources + "Logot.png", QSize(96, 60), draw_logo);
  ok &= save_drawing(resources + "Backgroundimg.png", QSize(1024, 600), draw_background);
  ok &= save_drawing(resources + "information.png", row, draw_information);
  ok &= save_drawing(resources + "Live-4.png", row, draw_chart);
  ok &= save_drawing(resources + "reload_icon.png", row, draw_reload);
  ok &= save_drawing(icons + "image/show_hide_pass.png", eye, crossed_eye);
  ok &= save_drawing(icons + "eye_open.png", eye, open_eye);
  ok &= save_drawing(icons + "eye_off.png", eye, crossed_eye);
  return ok ? 0 : 1;
}

#include "dtc_doc_writer.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <array>

namespace {

// Points per inch: page coordinates in points keep the drawing code simple.
constexpr int RESOLUTION = 72;
constexpr int MARGIN = 50;

struct SampleCode {
  const char* code;
  const char* description;
  const char* causes;
  const char* checks;
};

// Codes the simulated vehicle reports.
constexpr std::array<SampleCode, 5> SAMPLE_CODES = {{
    {"P0133", "O2 Sensor Circuit Slow Response (Bank 1 Sensor 1)",
     "Worn upstream oxygen sensor; exhaust leak before the sensor; wiring fault in the "
     "sensor signal or heater circuit.",
     "Check the sensor's switching rate on the live page; inspect the exhaust manifold for "
     "leaks; check the sensor connector and harness."},
    {"P0420", "Catalyst System Efficiency Below Threshold (Bank 1)",
     "Aged or damaged catalytic converter; faulty downstream oxygen sensor; exhaust leak.",
     "Compare upstream and downstream oxygen sensor signals; inspect the converter and the "
     "exhaust for leaks."},
    {"P0300", "Random/Multiple Cylinder Misfire Detected",
     "Worn spark plugs or ignition coils; injector fault; vacuum leak; low fuel pressure.",
     "Inspect plugs and coils; check fuel pressure; look for vacuum leaks; check engine "
     "compression."},
    {"P0171", "System Too Lean (Bank 1)",
     "Vacuum leak; dirty mass air flow sensor; weak fuel pump or clogged filter.",
     "Check short and long term fuel trims on the live page; smoke-test the intake; "
     "clean or replace the MAF sensor."},
    {"U0100", "Lost Communication With ECM/PCM \"A\"",
     "Open or shorted CAN lines; ECM power or ground fault; faulty connector.",
     "Measure CAN-H and CAN-L at the diagnostic connector (about 60 ohms between them); "
     "check ECM power and ground."},
}};

constexpr std::array<const char*, 3> ENGINE_TYPES = {"Mahindra", "Maruti", "Jeep"};

// The writer does not create folders; the path's folder is made first.
QString with_folder(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  return path;
}

struct PdfPage {
  QPdfWriter writer;
  QPainter painter;
  explicit PdfPage(const QString& path) : writer(with_folder(path)) {
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(RESOLUTION);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  }
  bool begin() { return painter.begin(&writer); }
  QRect body() const {
    return QRect(MARGIN, MARGIN, writer.width() - 2 * MARGIN, writer.height() - 2 * MARGIN);
  }
};

void draw_heading(QPainter& painter, const QRect& area, const QString& text) {
  painter.setFont(QFont(QStringLiteral("Sans"), 20, QFont::Bold));
  painter.drawText(area, Qt::AlignTop | Qt::AlignLeft | Qt::TextWordWrap, text);
}

void draw_body(QPainter& painter, const QRect& area, const QString& text) {
  painter.setFont(QFont(QStringLiteral("Sans"), 12));
  painter.drawText(area, Qt::AlignTop | Qt::AlignLeft | Qt::TextWordWrap, text);
}

void draw_box(QPainter& painter, const QRect& box, const QString& label) {
  painter.drawRect(box);
  painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, label);
}

}  // namespace

bool write_text_document(const QString& path, const QString& title, const QStringList& pages) {
  PdfPage pdf(path);
  if (!pdf.begin()) return false;
  const QRect body = pdf.body();
  for (int i = 0; i < pages.size(); ++i) {
    if (i > 0 && !pdf.writer.newPage()) return false;
    QRect text_area = body;
    if (i == 0) {
      draw_heading(pdf.painter, body, title);
      text_area.setTop(body.top() + 80);
    }
    draw_body(pdf.painter, text_area, pages.at(i));
    draw_body(pdf.painter, QRect(body.left(), body.bottom() - 20, body.width(), 20),
              QStringLiteral("Page %1 of %2").arg(i + 1).arg(pages.size()));
  }
  return pdf.painter.end();
}

bool write_wiring_diagram(const QString& path, const QString& engine_type) {
  PdfPage pdf(path);
  if (!pdf.begin()) return false;
  QPainter& painter = pdf.painter;
  const QRect body = pdf.body();
  draw_heading(painter, body, QStringLiteral("Wiring diagram: ") + engine_type);
  painter.setFont(QFont(QStringLiteral("Sans"), 11));
  painter.setPen(QPen(Qt::black, 2));

  const QRect connector(body.left(), body.top() + 120, 150, 80);
  const QRect unit(body.left() + 230, body.top() + 120, 170, 80);
  const QRect ecu(body.right() - 150, body.top() + 120, 150, 80);
  draw_box(painter, connector, QStringLiteral("OBD-II connector\npins 6 / 14"));
  draw_box(painter, unit, QStringLiteral("Diagnostic unit\ncan0"));
  draw_box(painter, ecu, QStringLiteral("Engine ECU"));
  painter.drawLine(connector.right(), connector.center().y(), unit.left(), unit.center().y());
  painter.drawLine(connector.center().x(), connector.top(), connector.center().x(),
                   connector.top() - 30);
  painter.drawLine(connector.center().x(), connector.top() - 30, ecu.center().x(),
                   ecu.top() - 30);
  painter.drawLine(ecu.center().x(), ecu.top() - 30, ecu.center().x(), ecu.top());
  painter.drawText(QRect(connector.right(), connector.top() - 50, ecu.left() - connector.right(), 20),
                   Qt::AlignCenter, QStringLiteral("CAN-H / CAN-L"));

  constexpr int RELAYS = 12;
  const int relay_width = (body.width() - (RELAYS - 1) * 6) / RELAYS;
  const int relay_top = unit.bottom() + 120;
  for (int i = 0; i < RELAYS; ++i) {
    const QRect relay(body.left() + i * (relay_width + 6), relay_top, relay_width, 50);
    draw_box(painter, relay, QStringLiteral("DO%1").arg(i + 1));
    painter.drawLine(unit.center().x(), unit.bottom(), relay.center().x(), relay.top());
  }
  draw_body(painter, QRect(body.left(), relay_top + 80, body.width(), 200),
            QStringLiteral("Relay outputs DO1 to DO12 switch the sensors listed on the home "
                           "page, in the order of the engine type's sensor list."));
  return painter.end();
}

int write_sample_documents(const QString& folder) {
  int written = 0;
  for (const char* engine : ENGINE_TYPES) {
    const QString engine_type = QString::fromLatin1(engine);
    const QString dir = QDir(folder).filePath(engine_type);
    for (const SampleCode& sample : SAMPLE_CODES) {
      const QString code = QString::fromLatin1(sample.code);
      const QStringList pages = {
          QStringLiteral("Engine type: %1\n\nWhat it means\n%2\n\nPossible causes\n%3")
              .arg(engine_type, QString::fromUtf8(sample.description),
                   QString::fromUtf8(sample.causes)),
          QStringLiteral("Checks\n%1\n\nAfter the repair, clear the codes on the DTC page and "
                         "read them again after a drive.")
              .arg(QString::fromUtf8(sample.checks)),
      };
      if (!write_text_document(QDir(dir).filePath(code + QStringLiteral(".pdf")),
                               code + QStringLiteral(": ") + QString::fromUtf8(sample.description),
                               pages))
        return -1;
      ++written;
    }
    if (!write_wiring_diagram(QDir(dir).filePath(QStringLiteral("Wire.pdf")), engine_type))
      return -1;
    ++written;
  }
  return written;
}

#include "panel/widgets/ecu_indicator.h"

#include <QPushButton>

namespace {

// Gradients run from the bottom (stop 0) to the top (stop 1).
QString indicator_style(const char* text_colour, const char* border, const char* normal,
                        const char* hover, const char* pressed) {
  return QStringLiteral(
             "QPushButton {\n"
             "    color: %1;\n"
             "    font-weight: bold;\n"
             "    font-size: 14px;\n"
             "    border-radius: 15px;\n"
             "    padding: 8px 16px;\n"
             "    border: 2px solid %2;\n"
             "    background: qlineargradient(x1:0, y1:1, x2:0, y2:0, %3);\n"
             "}\n"
             "QPushButton:hover {\n"
             "    background: qlineargradient(x1:0, y1:1, x2:0, y2:0, %4);\n"
             "}\n"
             "QPushButton:pressed {\n"
             "    background: qlineargradient(x1:0, y1:1, x2:0, y2:0, %5);\n"
             "    padding-left: 10px;\n"
             "    padding-top: 10px;\n"
             "}\n")
      .arg(QLatin1String(text_colour), QLatin1String(border), QLatin1String(normal),
           QLatin1String(hover), QLatin1String(pressed));
}

}  // namespace

const QString NoECU = indicator_style(
    "white", "#ff9999", "stop:0 #e06666, stop:0.5 #ff6666, stop:1 #ff9999",
    "stop:0 #eb7a7a, stop:0.5 #ff8080, stop:1 #ffb3b3",
    "stop:0 #cc5252, stop:0.5 #e06666, stop:1 #ff8080");

const QString onECU = indicator_style(
    "black", "#99ff99", "stop:0 #66cc66, stop:0.5 #99e699, stop:1 #ccffcc",
    "stop:0 #4db84d, stop:0.5 #80e680, stop:1 #b3ffb3",
    "stop:0 #339933, stop:0.5 #66cc66, stop:1 #99ff99");

const QString NotAnswering = indicator_style(
    "black", "#ffd480", "stop:0 #e69500, stop:0.5 #ffb733, stop:1 #ffd480",
    "stop:0 #f0a30a, stop:0.5 #ffc04d, stop:1 #ffe0a3",
    "stop:0 #cc8400, stop:0.5 #e69500, stop:1 #ffb733");

const QString kNotAnsweringText = QStringLiteral("Not\nanswering");
const QString kNoBrokerText = QStringLiteral("No\nbroker");

void onNoECU(QPushButton* btnIndicater, int FI) {
  btnIndicater->setText(QString());
  btnIndicater->setStyleSheet(FI == 0 ? onECU : NoECU);
}

void show_not_answering(QPushButton* btnIndicater) {
  btnIndicater->setText(kNotAnsweringText);
  btnIndicater->setStyleSheet(NotAnswering);
}

void show_no_broker(QPushButton* btnIndicater) {
  btnIndicater->setText(kNoBrokerText);
  btnIndicater->setStyleSheet(NotAnswering);
}

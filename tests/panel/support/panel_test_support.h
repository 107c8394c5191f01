// What the panel's page tests share: a publisher that records, the private
// configs folder of the sandbox, timers driven without waiting, message boxes
// answered from inside their own event loop, and captured standard output.
#pragma once

#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QMessageBox>
#include <QTimer>
#include <QTimerEvent>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/paths.h"
#include "panel/base/mqtt_publisher.h"

namespace panel_test {

// Stands in for the MQTT client: keeps every publish in order.
class RecordingPublisher : public MqttPublisher {
 public:
  void publish(const std::string& topic, const std::string& text) override {
    sent.emplace_back(topic, text);
  }
  std::vector<std::string> texts_on(const std::string& topic) const {
    std::vector<std::string> texts;
    for (const auto& [t, text] : sent)
      if (t == topic) texts.push_back(text);
    return texts;
  }
  std::vector<std::pair<std::string, std::string>> sent;
};

// The tests run in sandbox.sh: /opt/quarn/configs is a private tmpfs.
inline std::string config_file(const std::string& name) {
  return std::string(paths::CONFIG_DIR) + "/" + name;
}
inline void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}
inline std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}
inline void clear_config_dir() {
  for (const auto& entry : std::filesystem::directory_iterator(paths::CONFIG_DIR))
    std::filesystem::remove_all(entry.path());
}
inline std::vector<std::string> config_dir_names() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(paths::CONFIG_DIR))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Makes a running timer expire now, through its own timeout handling.
inline void fire(QTimer* timer) {
  QTimerEvent event(timer->timerId());
  QCoreApplication::sendEvent(timer, &event);
}

struct SeenBox {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;  // texts without mnemonics
};

// Answers every message box that opens, inside the box's own event loop:
// with the queued answers in order, then with the box's default button.
// `on_box` runs while a box is open, before it is answered.
class BoxAnswerer {
 public:
  BoxAnswerer() {
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [this] { answer_open_box(); });
    poll.start();
  }
  void queue(const QString& button_text) { answers.push_back(button_text); }

  std::vector<SeenBox> seen;
  std::function<void(const SeenBox&)> on_box;

 private:
  static QString plain(QString text) { return text.remove(QLatin1Char('&')); }

  void answer_open_box() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || box->property("answered").toBool()) return;
    box->setProperty("answered", true);
    SeenBox record{box->windowTitle(), box->text(), box->icon(), {}};
    for (QAbstractButton* button : box->buttons()) record.buttons << plain(button->text());
    seen.push_back(record);
    if (on_box) on_box(record);
    QAbstractButton* choice = box->defaultButton();
    if (!answers.empty()) {
      const QString wanted = answers.front();
      answers.erase(answers.begin());
      for (QAbstractButton* button : box->buttons())
        if (plain(button->text()) == wanted) choice = button;
    }
    if (!choice && !box->buttons().isEmpty()) choice = box->buttons().first();
    QTimer::singleShot(0, choice, [choice] { choice->click(); });
  }

  QTimer poll;
  std::vector<QString> answers;
};

// The texts a label showed on the screen, in the order they were painted.
class PaintedTexts : public QObject {
 public:
  explicit PaintedTexts(QLabel* label) : label(label) { label->installEventFilter(this); }
  // Each text once, in the order first painted.
  QStringList distinct() const {
    QStringList out;
    for (const QString& text : painted)
      if (out.isEmpty() || out.back() != text) out << text;
    return out;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == label && event->type() == QEvent::Paint) painted << label->text();
    return false;
  }

 private:
  QPointer<QLabel> label;
  QStringList painted;
};

// Collects what the code under test writes to standard output.
class StdoutCapture {
 public:
  StdoutCapture() {
    std::fflush(stdout);
    file = std::tmpfile();
    saved = ::dup(STDOUT_FILENO);
    ::dup2(::fileno(file), STDOUT_FILENO);
  }
  ~StdoutCapture() {
    restore();
    if (file) std::fclose(file);
  }
  std::string text() {
    restore();
    std::rewind(file);
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) out.append(buffer, n);
    return out;
  }

 private:
  void restore() {
    if (saved < 0) return;
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    saved = -1;
  }
  std::FILE* file = nullptr;
  int saved = -1;
};

}  // namespace panel_test

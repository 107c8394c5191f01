// What the page tests share: a publisher that records, files in a private
// folder, and answering a modal message box.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <string>
#include <utility>
#include <vector>

#include "panel/base/mqtt_publisher.h"

class RecordingPublisher : public MqttPublisher {
 public:
  void publish(const std::string& topic, const std::string& text) override {
    sent.emplace_back(topic, text);
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> result;
    for (const auto& message : sent) result.push_back(message.second);
    return result;
  }
  std::vector<std::pair<std::string, std::string>> sent;
};

inline bool write_text_file(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// Presses `button` on the next modal message box, as soon as it is shown.
inline void answer_next_message_box(QMessageBox::StandardButton button) {
  auto* poll = new QTimer;
  poll->setInterval(0);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, button] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    poll->stop();
    poll->deleteLater();
    if (QAbstractButton* answer = box->button(button)) answer->click();
    else box->reject();
  });
  poll->start();
}

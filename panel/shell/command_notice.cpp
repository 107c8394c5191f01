#include "panel/shell/command_notice.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include "common/protocol.h"
#include "panel/base/console_log.h"
#include "panel/base/json_variant.h"

namespace {

constexpr int kNoticeMs = 4000;
constexpr int kNoticeWidth = 560;
constexpr int kNoticeMargin = 24;
const char* const kNoticeName = "commandNotice";

QString request_name(std::optional<qint64> cmd) {
  switch (cmd.value_or(-1)) {
    case protocol::CMD_READ_DTC: return QStringLiteral("Read DTC");
    case protocol::CMD_LIVE: return QStringLiteral("Live data");
    case protocol::CMD_CLEAR_DTC: return QStringLiteral("Clear DTC");
    case protocol::CMD_READINESS: return QStringLiteral("Readiness");
    case protocol::CMD_FREEZE_FRAME: return QStringLiteral("Freeze frame");
    case protocol::CMD_RELOAD: return QStringLiteral("Settings reload");
    case protocol::CMD_IDLE:
    case protocol::CMD_INFO_IDLE:
    case protocol::CMD_LOGIN_IDLE: return QStringLiteral("Idle request");
    default: return QStringLiteral("A request");
  }
}

QLabel* notice_label(QWidget* window) {
  QLabel* label = window->findChild<QLabel*>(QString::fromLatin1(kNoticeName),
                                             Qt::FindDirectChildrenOnly);
  if (label != nullptr) return label;
  label = new QLabel(window);
  label->setObjectName(QString::fromLatin1(kNoticeName));
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  label->setStyleSheet(QStringLiteral(
      "QLabel { background: rgba(30, 30, 30, 220); color: white; border-radius: 10px;"
      " padding: 12px; font-size: 18px; }"));
  auto* timer = new QTimer(label);
  timer->setObjectName(QStringLiteral("commandNoticeTimer"));
  timer->setSingleShot(true);
  QObject::connect(timer, &QTimer::timeout, label, &QLabel::hide);
  return label;
}

bool is_idle_request(std::optional<qint64> cmd) {
  return cmd == protocol::CMD_IDLE || cmd == protocol::CMD_INFO_IDLE ||
         cmd == protocol::CMD_LOGIN_IDLE;
}

}  // namespace

QString command_notice_text(const QVariantMap& packet) {
  if (integer_member(packet, QString::fromLatin1(protocol::KEY_TYP)) != protocol::TYP_OBD)
    return {};
  const QVariant body = packet.value(QString::fromLatin1(protocol::KEY_DATA));
  if (body.typeId() != QMetaType::QVariantMap) return {};
  const QString word = body.toMap().value(QString::fromLatin1(protocol::KEY_MSG)).toString();
  const QString name = request_name(integer_member(packet, QString::fromLatin1(protocol::KEY_CMD)));
  if (word == QLatin1String(protocol::ST_QUEUEFULL))
    return name + QStringLiteral(": the unit is busy and did not take it. Please try again.");
  if (word == QLatin1String(protocol::ST_SUPERSEDED))
    return name + QStringLiteral(": replaced by a newer request before it ran.");
  return {};
}

bool tell_command_not_taken(QWidget* window, const QVariantMap& packet) {
  const QString text = command_notice_text(packet);
  if (text.isEmpty()) return false;
  log_line("[MQTT] Command not taken: " + text.toStdString());
  // The pages send an idle request before each request: one that a newer
  // request replaced leaves nothing undone that the user asked for.
  const QVariantMap body = packet.value(QString::fromLatin1(protocol::KEY_DATA)).toMap();
  const bool replaced_idle =
      body.value(QString::fromLatin1(protocol::KEY_MSG)) == QLatin1String(protocol::ST_SUPERSEDED) &&
      is_idle_request(integer_member(packet, QString::fromLatin1(protocol::KEY_CMD)));
  if (window == nullptr || replaced_idle) return true;
  QLabel* label = notice_label(window);
  label->setText(text);
  label->setFixedWidth(qMin(kNoticeWidth, window->width() - 2 * kNoticeMargin));
  label->adjustSize();
  label->move((window->width() - label->width()) / 2,
              window->height() - label->height() - kNoticeMargin);
  label->raise();
  label->show();
  label->findChild<QTimer*>(QStringLiteral("commandNoticeTimer"))->start(kNoticeMs);
  return true;
}

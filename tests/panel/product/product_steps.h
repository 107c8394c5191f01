// Steps the whole-product scenarios share: a login provisioned for the
// scenario, and text typed on the panel's keyboard by touches.
#pragma once

#include <QProcess>
#include <QPushButton>
#include <QString>
#include <QtTest>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>

#include "common/paths.h"
#include "harness.h"
#include "panel/widgets/virtualkeyboard.h"

// Readable texts in assertion messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace product_steps {

// The bound of a step's wait; detection and the full PID scan of a vehicle;
// a widget built just before a touch takes its place within the last.
inline constexpr std::chrono::milliseconds kWait{15000};
inline constexpr std::chrono::milliseconds kDetectionWait{60000};
inline constexpr std::chrono::milliseconds kTapPlacementWait{2000};

// The sidebar's rows.
enum SidebarRow { kHomeRow = 0, kLiveRow = 1, kDtcRow = 2, kInfoRow = 3 };

// A bounded wait that runs the panel's event loop between looks.
inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds bound = kWait) {
  return harness::wait_until(done, bound, [] { QTest::qWait(harness::WAIT_STEP.count()); });
}

// What the pages say while the agent is alone on the bus: nothing
// acknowledges its requests.
inline const QString kAloneOnTheBus = QStringLiteral(
    "No ECU connected\nNothing on the CAN bus acknowledges: check that the cable is plugged "
    "into the vehicle's diagnostic socket");

// The settings login of /opt/quarn/configs/log.json, made as an installer does.
inline void provision_login(const QString& user, const QString& password,
                            std::chrono::milliseconds bound) {
  QProcess provision;
  provision.start(QString::fromStdString(harness::program("provision-login")),
                  {user, QString::fromLatin1(paths::LOGIN_JSON)});
  ASSERT_TRUE(provision.waitForStarted());
  provision.write((password + "\n").toUtf8());
  provision.closeWriteChannel();
  ASSERT_TRUE(provision.waitForFinished(static_cast<int>(bound.count())));
  ASSERT_EQ(provision.exitCode(), 0) << provision.readAllStandardError().toStdString();
}

// Types on the virtual keyboard with `tap`, latching Shift for capitals and symbols.
inline void type_on(VirtualKeyboard* keyboard, const QString& text,
                    const std::function<void(QWidget*)>& tap) {
  ASSERT_NE(keyboard, nullptr);
  for (const QChar c : text) {
    const bool shifted = c.isUpper() || keyboard->shift_map.values().contains(QString(c));
    if (keyboard->shift_on != shifted) tap(keyboard->key(keyboard->shift_on ? "Shift▲" : "Shift"));
    QPushButton* key = keyboard->key(QString(c));
    ASSERT_NE(key, nullptr) << "no key " << QString(c).toStdString();
    tap(key);
  }
  if (keyboard->shift_on) tap(keyboard->key(QStringLiteral("Shift▲")));
}

}  // namespace product_steps

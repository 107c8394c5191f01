#include "panel/shell/display_guard.h"

#include <unistd.h>

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

QtMessageHandler g_previous = nullptr;
std::vector<std::string> g_held;

std::string setting(const char* name) {
  const char* value = getenv(name);
  if (value == nullptr || value[0] == '\0') return std::string(name) + " unset";
  return std::string(name) + "=" + value;
}

void guard_messages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    fprintf(stderr, "%s\n", no_display_line());
    fflush(stderr);
    _exit(1);
  }
  if (context.category != nullptr && strncmp(context.category, "qt.qpa", 6) == 0) {
    g_held.push_back(std::string(context.category) + ": " + text.toStdString());
    return;
  }
  if (g_previous) g_previous(type, context, text);
}

}  // namespace

const char* no_display_line() {
  static std::string line;
  line = "diag-panel: no usable display (" + setting("DISPLAY") + ", " + setting("QT_QPA_PLATFORM") +
         "): run it on a desktop, or set DISPLAY to a running X server or QT_QPA_PLATFORM to a "
         "platform this machine has (eglfs on the board)";
  return line.c_str();
}

DisplayGuard::DisplayGuard() { g_previous = qInstallMessageHandler(guard_messages); }

DisplayGuard::~DisplayGuard() {
  qInstallMessageHandler(g_previous);
  for (const std::string& held : g_held) fprintf(stderr, "%s\n", held.c_str());
  g_held.clear();
}

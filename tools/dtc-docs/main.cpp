// dtc-docs FOLDER: writes the sample DTC documents and wiring diagrams into
// FOLDER/<engine type>/, the layout of /opt/quarn/configs/dtc/.
#include <QGuiApplication>
#include <cstdio>

#include "common/command_line.h"
#include "dtc_doc_writer.h"

int main(int argc, char* argv[]) {
  const command_line::syntax syntax = {
      "dtc-docs", "FOLDER",
      "Writes the sample DTC documents and wiring diagrams into FOLDER/<engine type>/,\n"
      "the layout of /opt/quarn/configs/dtc/.",
      {}, 1, 1};
  command_line::parsed parsed;
  const int ends_with = command_line::parse(argc, argv, syntax, &parsed);
  if (ends_with != command_line::RUN) return ends_with;
  const QString folder = QString::fromLocal8Bit(parsed.arguments[0].c_str());
  // Fonts need a GUI application; a build machine may have no display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const int written = write_sample_documents(folder);
  if (written < 0) {
    std::fprintf(stderr, "dtc-docs: cannot write the documents into %s\n", parsed.arguments[0].c_str());
    return 1;
  }
  std::printf("dtc-docs: %d documents written into %s\n", written, parsed.arguments[0].c_str());
  return 0;
}

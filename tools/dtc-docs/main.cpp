// dtc-docs FOLDER: writes the sample DTC documents and wiring diagrams into
// FOLDER/<engine type>/, the layout of /opt/quarn/configs/dtc/.
#include <QGuiApplication>
#include <cstdio>

#include "dtc_doc_writer.h"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  // Fonts need a GUI application; a build machine may have no display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const int written = write_sample_documents(QString::fromLocal8Bit(argv[1]));
  if (written < 0) {
    std::fprintf(stderr, "dtc-docs: cannot write the documents into %s\n", argv[1]);
    return 1;
  }
  std::printf("dtc-docs: %d documents written into %s\n", written, argv[1]);
  return 0;
}

// diag-panel: the full-screen touch panel.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QWidget window;
  window.setFixedSize(1024, 600);
  window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  window.show();
  return app.exec();
}

#include "panel/widgets/form_styles.h"

// Button gradients run from the top (stop 0) to the bottom (stop 1).
const QString kSidebarStyle = QStringLiteral(
    "QListWidget {\n"
    "    background: #EDEDED;\n"
    "    border: 2px solid #B0B6B6;\n"
    "    border-radius: 6px;\n"
    "    padding: 6px;\n"
    "    outline: 0;\n"
    "}\n"
    "QListWidget::item {\n"
    "    background: qlineargradient(x1:0, y1:0, x2:0, y2:1,\n"
    "        stop:0 #FFFFFF, stop:0.4 #E8ECEC, stop:1 #C7CDCD);\n"
    "    border: 2px solid #B0B6B6;\n"
    "    border-top-color: #FFFFFF;\n"
    "    border-left-color: #FFFFFF;\n"
    "    border-bottom-color: #7A8181;\n"
    "    border-right-color: #7A8181;\n"
    "    color: #202020;\n"
    "    font-size: 13px;\n"
    "    font-weight: bold;\n"
    "    padding: 10px 12px;\n"
    "    margin: 4px;\n"
    "    border-radius: 4px;\n"
    "}\n"
    "QListWidget::item:hover {\n"
    "    background: qlineargradient(x1:0, y1:0, x2:0, y2:1,\n"
    "        stop:0 #F9FCFC, stop:0.4 #EEF2F2, stop:1 #D0D7D7);\n"
    "    border: 2px solid #A6AEAE;\n"
    "    border-top-color: #F8FDFD;\n"
    "    border-left-color: #F8FDFD;\n"
    "    border-bottom-color: #6A7070;\n"
    "    border-right-color: #6A7070;\n"
    "}\n"
    "QListWidget::item:disabled {\n"
    "    background: #E1E5E5;\n"
    "    border: 2px solid #C4CACA;\n"
    "    color: #8A9090;\n"
    "}\n"
    "QListWidget::item:selected {\n"
    "    background: qlineargradient(x1:0, y1:0, x2:0, y2:1,\n"
    "        stop:0 #62F9F9, stop:0.5 #41CACA, stop:1 #2FA3A3);\n"
    "    color: white;\n"
    "    border: 2px solid #2FA3A3;\n"
    "    border-top-color: #1D7D7D;\n"
    "    border-left-color: #1D7D7D;\n"
    "    border-bottom-color: #8EFDFD;\n"
    "    border-right-color: #8EFDFD;\n"
    "}\n"
    "QListWidget::icon {\n"
    "    margin-right: 8px;\n"
    "}\n");

const QString kPageAreaStyle = QStringLiteral(
    "QStackedWidget#stackedWidget {\n"
    "    background: #D9DEDE;\n"
    "    border: 2px solid #B0B6B6;\n"
    "    border-radius: 8px;\n"
    "    padding: 1px;\n"
    "}\n");

const QString kLogoButtonStyle = QStringLiteral(
    "QPushButton {\n"
    "    background: transparent;\n"
    "    border: none;\n"
    "    color: transparent;\n"
    "}\n"
    "QPushButton:hover {\n"
    "    background: transparent;\n"
    "    border: none;\n"
    "}\n"
    "QPushButton:pressed {\n"
    "    background: transparent;\n"
    "    border: none;\n"
    "}\n");

const QString kLoginPageStyle = QStringLiteral(
    "QLabel {\n"
    "    color: black;\n"
    "    font-size: 16px;\n"
    "    font-weight: 500;\n"
    "    background: transparent;\n"
    "}\n"
    "QLineEdit {\n"
    "    background: rgba(255, 255, 255, 230);\n"
    "    border: 2px solid transparent;\n"
    "    border-radius: 8px;\n"
    "    padding: 6px 10px;\n"
    "    font-size: 14px;\n"
    "    color: #2c3e50;\n"
    "}\n"
    "QLineEdit:focus {\n"
    "    border: 2px solid #2980b9;\n"
    "    background: white;\n"
    "}\n"
    "QPushButton {\n"
    "    background: #2980b9;\n"
    "    color: white;\n"
    "    border-radius: 8px;\n"
    "    padding: 8px 15px;\n"
    "    font-size: 14px;\n"
    "    font-weight: bold;\n"
    "}\n"
    "QPushButton:hover {\n"
    "    background: #3498db;\n"
    "}\n"
    "QPushButton:pressed {\n"
    "    background: #1f5f8b;\n"
    "}\n"
    "QPushButton:disabled {\n"
    "    color: #E6EAEA;\n"
    "    background: #A9B3B3;\n"
    "}\n");

namespace {

QString teal_button_style(int font_px, int radius_px, int padding_v, int padding_h,
                          int pressed_shift) {
  return QStringLiteral(
             "QPushButton {\n"
             "    color: white;\n"
             "    font-weight: bold;\n"
             "    font-size: %1px;\n"
             "    border: 1px solid #006666;\n"
             "    border-radius: %2px;\n"
             "    padding: %3px %4px;\n"
             "    background: qlineargradient(x1:0, y1:0, x2:0, y2:1,\n"
             "        stop:0 #33b3b3, stop:0.5 #009999, stop:1 #006666);\n"
             "}\n"
             "QPushButton:hover {\n"
             "    background: qlineargradient(x1:0, y1:0, x2:0, y2:1,\n"
             "        stop:0 #4dd2d2, stop:0.5 #00b3b3, stop:1 #008080);\n"
             "    border: 1px solid #009999;\n"
             "}\n"
             "QPushButton:pressed {\n"
             "    background: qlineargradient(x1:0, y1:0, x2:0, y2:1,\n"
             "        stop:0 #008080, stop:0.5 #006666, stop:1 #004c4c);\n"
             "    border: 1px solid #004c4c;\n"
             "    padding-left: %5px;\n"
             "    padding-top: %5px;\n"
             "}\n"
             "QPushButton:disabled {\n"
             "    color: #E6EAEA;\n"
             "    background: #A9B3B3;\n"
             "    border: 1px solid #98A2A2;\n"
             "}\n")
      .arg(font_px)
      .arg(radius_px)
      .arg(padding_v)
      .arg(padding_h)
      .arg(pressed_shift);
}

}  // namespace

const QString kLoginButtonStyle = teal_button_style(11, 6, 5, 12, 7);

const QString kSaveButtonStyle = teal_button_style(12, 7, 8, 17, 10);

const QString kReloadButtonStyle = QStringLiteral(
    "QPushButton {\n"
    "    color: black;\n"
    "    font-weight: bold;\n"
    "    font-size: 12px;\n"
    "    border: 1px solid #d4a017;\n"
    "    border-radius: 7px;\n"
    "    padding: 8px 14px;\n"
    "    background: qlineargradient(x1:0, y1:0, x2:0, y2:1,\n"
    "        stop:0 #ffeb99, stop:0.5 #ffd54f, stop:1 #ffb300);\n"
    "}\n"
    "QPushButton:hover {\n"
    "    background: qlineargradient(x1:0, y1:0, x2:0, y2:1,\n"
    "        stop:0 #fff3b0, stop:0.5 #ffe082, stop:1 #ffca28);\n"
    "    border: 1px solid #ffb300;\n"
    "}\n"
    "QPushButton:pressed {\n"
    "    background: qlineargradient(x1:0, y1:0, x2:0, y2:1,\n"
    "        stop:0 #ffca28, stop:0.5 #ffb300, stop:1 #e6a700);\n"
    "    border: 1px solid #e6a700;\n"
    "    padding-left: 10px;\n"
    "    padding-top: 10px;\n"
    "}\n"
    "QPushButton:disabled {\n"
    "    color: #8A8F8F;\n"
    "    background: #DCDDD6;\n"
    "    border: 1px solid #C4C5BD;\n"
    "}\n");

const QString kEyeButtonStyle = QStringLiteral("background: transparent;");

const QString kSettingsScrollStyle = QStringLiteral(
    "QScrollArea {\n"
    "    border: none;\n"
    "    background: transparent;\n"
    "}\n"
    "QScrollBar:vertical {\n"
    "    width: 8px;\n"
    "    background: #D9DEDE;\n"
    "    border-radius: 4px;\n"
    "}\n"
    "QScrollBar::handle:vertical {\n"
    "    background: #009999;\n"
    "    border-radius: 4px;\n"
    "    min-height: 20px;\n"
    "}\n"
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical {\n"
    "    height: 0px;\n"
    "}\n"
    "QScrollBar:horizontal {\n"
    "    height: 0px;\n"
    "}\n");

const QString kHiddenScrollBars = QStringLiteral(
    "QScrollBar:vertical { width: 0px; }\n"
    "QScrollBar:horizontal { height: 0px; }\n");

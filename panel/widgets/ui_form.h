// The main window's whole static widget tree, built once at start-up.
// Object names are what the other panel modules look widgets up by.
#pragma once

class FocusFilter;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTableWidget;
class QVBoxLayout;
class QWidget;
class VirtualKeyboard;

struct Ui_Form {
  // Builds everything onto `Form`, sets the texts and leaves page_6 current.
  void setupUi(QWidget* Form);
  // Window title and every static text, through the "Form" translation context.
  void retranslateUi(QWidget* Form);

  // Run-time members other modules keep on the form.
  bool sidebar_enabled = false;                // sidebar and logo button accept clicks
  VirtualKeyboard* virtual_keyboard = nullptr; // created at the first login
  QLineEdit* active_field = nullptr;           // login field that takes key presses
  FocusFilter* focus_filter = nullptr;         // focus watcher on the login fields

  QVBoxLayout* verticalLayout = nullptr;
  QHBoxLayout* horizontalLayout = nullptr;

  // Sidebar
  QVBoxLayout* verticalLayout_2 = nullptr;
  QListWidget* listWidget = nullptr;
  QHBoxLayout* horizontalLayout_2 = nullptr;
  QPushButton* btnIndicater = nullptr;
  QPushButton* btnSetting = nullptr;

  // Pages, in index order
  QStackedWidget* stackedWidget = nullptr;
  QWidget* stackedWidgetPage1 = nullptr;  // 0, unused
  QWidget* page_3 = nullptr;              // 1, live data
  QWidget* page_2 = nullptr;              // 2, home sensors
  QWidget* page = nullptr;                // 3, start-up
  QWidget* page_4 = nullptr;              // 4, trouble codes
  QWidget* page_5 = nullptr;              // 5, vehicle information
  QWidget* page_7 = nullptr;              // 6, login
  QWidget* page_6 = nullptr;              // 7, settings

  // Vehicle information page
  QGridLayout* gridLayout = nullptr;
  QFrame* frame_3 = nullptr;
  QWidget* verticalLayoutWidget_2 = nullptr;
  QVBoxLayout* verticalLayout_3 = nullptr;
  QLabel* label_4 = nullptr;
  QHBoxLayout* horizontalLayout_3 = nullptr;
  QLabel* label_13 = nullptr;
  QLabel* label = nullptr;
  QHBoxLayout* horizontalLayout_4 = nullptr;
  QLabel* label_10 = nullptr;
  QLabel* label_2 = nullptr;
  QHBoxLayout* horizontalLayout_5 = nullptr;
  QLabel* label_11 = nullptr;
  QLabel* label_3 = nullptr;
  QHBoxLayout* horizontalLayout_6 = nullptr;
  QLabel* label_12 = nullptr;
  QLabel* label_5 = nullptr;
  QHBoxLayout* horizontalLayout_7 = nullptr;
  QLabel* label_15 = nullptr;
  QLabel* label_7 = nullptr;
  QHBoxLayout* horizontalLayout_8 = nullptr;
  QLabel* label_14 = nullptr;
  QLabel* label_6 = nullptr;
  QHBoxLayout* horizontalLayout_9 = nullptr;
  QLabel* label_16 = nullptr;
  QLabel* label_8 = nullptr;
  QPushButton* btnChkupdate = nullptr;

  // Login page
  QFrame* frame = nullptr;
  QVBoxLayout* verticalLayout_4 = nullptr;
  QLabel* lblUsername = nullptr;
  QHBoxLayout* horizontalLayout_10 = nullptr;
  QLineEdit* ltdUsername = nullptr;
  QLabel* lblPassword = nullptr;
  QHBoxLayout* horizontalLayout_11 = nullptr;
  QLineEdit* ltdPassword = nullptr;
  QPushButton* btneye = nullptr;
  QHBoxLayout* horizontalLayout_12 = nullptr;
  QPushButton* btnlogin = nullptr;
  QFrame* frame_2 = nullptr;

  // Settings page
  QGridLayout* gridLayout_2 = nullptr;
  QVBoxLayout* verticalLayout_5 = nullptr;
  QHBoxLayout* horizontalLayout_13 = nullptr;
  QVBoxLayout* verticalLayout_6 = nullptr;
  QLabel* label_25 = nullptr;
  QTableWidget* tblLive = nullptr;
  QVBoxLayout* verticalLayout_7 = nullptr;
  QWidget* wdgt_setting_holder = nullptr;
  QVBoxLayout* verticalLayout_8 = nullptr;
  QScrollArea* scrollArea = nullptr;
  QWidget* scroll_settings_tables = nullptr;
  QVBoxLayout* verticalLayout_9 = nullptr;
  QLabel* label_59 = nullptr;
  QTableWidget* tblCan = nullptr;
  QLabel* label_22 = nullptr;
  QTableWidget* tblDtc = nullptr;
  QLabel* label_41 = nullptr;
  QTableWidget* tblHome = nullptr;
  QHBoxLayout* horizontalLayout_14 = nullptr;
  QPushButton* btnSave = nullptr;
  QPushButton* btnReload = nullptr;
};

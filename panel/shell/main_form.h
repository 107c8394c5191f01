// The main window's form: the widget tree drawn in form.ui, and the part of
// it each page is given. The shell owns the whole form; a page sees only its
// own part, the shared sidebar lock included.
#pragma once

#include "panel/pages/settings_page.h"
#include "panel/widgets/login.h"
#include "panel/widgets/sidebar_lock.h"
#include "ui_form.h"

class MainForm : public Ui::Form {
 public:
  MainForm() = default;
  // The pages' parts point into the form.
  MainForm(const MainForm&) = delete;
  MainForm& operator=(const MainForm&) = delete;

  // Builds form.ui onto `window` (Ui::Form::setupUi, which this one hides),
  // puts on the looks the running panel shares and fills the pages' parts;
  // leaves page_6 current.
  void setupUi(QWidget* window);

  Sidebar sidebar;        // listWidget, btnSetting and whether they take touches
  LoginForm login;        // page_7
  SettingsForm settings;  // page_6
};

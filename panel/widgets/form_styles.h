// Style sheets of the main window form. Pages that restore a look after
// changing it take it from here, so both always agree.
#pragma once

#include <QString>

extern const QString kSidebarStyle;        // listWidget and its rows
extern const QString kPageAreaStyle;       // stackedWidget
extern const QString kLogoButtonStyle;     // btnSetting: invisible in every state
extern const QString kLoginPageStyle;      // page_7: labels, line edits, buttons
extern const QString kLoginButtonStyle;    // btnlogin
extern const QString kSaveButtonStyle;     // btnSave
extern const QString kReloadButtonStyle;   // btnReload
extern const QString kEyeButtonStyle;      // btneye
extern const QString kSettingsScrollStyle; // scrollArea of the settings page
extern const QString kHiddenScrollBars;    // the tables inside that scroll area

#include "panel/shell/main_form.h"

#include "panel/widgets/ecu_indicator.h"
#include "panel/widgets/form_styles.h"
#include "panel/widgets/sidebar_row_delegate.h"
#include "panel/widgets/touch_sizes.h"

void MainForm::setupUi(QWidget* window) {
  Ui::Form::setupUi(window);

  // Looks the running panel puts on again, so they have one source.
  listWidget->setStyleSheet(kSidebarStyle);
  btnIndicater->setStyleSheet(NoECU);
  listWidget->setItemDelegate(new SidebarRowDelegate(listWidget));
  for (QPushButton* button : {btnChkupdate, btnlogin, btnSave, btnReload})
    button->setMinimumSize(kTouchTargetWidth, kTouchTargetHeight);

  sidebar = {.listWidget = listWidget, .btnSetting = btnSetting};
  login = {.page_7 = page_7,
           .ltdUsername = ltdUsername,
           .ltdPassword = ltdPassword,
           .btneye = btneye,
           .btnlogin = btnlogin,
           .frame_2 = frame_2,
           .stackedWidget = stackedWidget};
  settings = {.page_6 = page_6,
              .tblLive = tblLive,
              .tblCan = tblCan,
              .tblDtc = tblDtc,
              .tblHome = tblHome,
              .btnSave = btnSave,
              .scrollArea = scrollArea,
              .stackedWidget = stackedWidget,
              .sidebar = &sidebar};
}

#include "panel/pages/settings_page.h"

void S_show_loading(QWidget*, Ui_Form*, const QString&, int) {}

void S_hide_loading(QWidget*, Ui_Form*, bool) {}

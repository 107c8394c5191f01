// Settings page (page_6), and the settings-style wait that other pages share.
#pragma once

#include <QString>

class QWidget;
struct Ui_Form;

// Starts the one wait on `page`, with a countdown; ends by itself after `timeout` ms.
void S_show_loading(QWidget* page, Ui_Form* ui,
                    const QString& message = QStringLiteral("Saving settings..."),
                    int timeout = 12000);
// Ends the running wait.
void S_hide_loading(QWidget* page, Ui_Form* ui, bool from_timer = false);

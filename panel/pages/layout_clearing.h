// Emptying a page before it is built again.
#pragma once

class QWidget;

// Deletes every widget of the widget's layout (nested layouts included) and
// the layout itself, so a new layout can be set.
void clear_layout(QWidget* widget);

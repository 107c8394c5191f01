// Building blocks the four settings tables share.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "panel/widgets/kinetic_scrolling.h"

class QCheckBox;
class QTableWidget;
class QWidget;
class ToggleButton;

// Horizontal header style of all four tables.
extern const QString headerColor;

// No editing, styled headers, row header hidden, rows a finger can touch.
// Every column takes the width of its header text and cells, the name
// column (kNameColumn) the rest of the table, so no header is cut.
void prepare_settings_table(QTableWidget* table, const QStringList& headers);
// The same for a table of sensors: no horizontal scroll bar, wrapped texts,
// cells in `point_size`.
void prepare_sensor_table(QTableWidget* table, const QStringList& headers, int point_size);

// A centred, read-only text cell.
void set_centred_text(QTableWidget* table, int row, int column, const QString& text);

// A word-wrapped name label, left and bottom aligned, in a margin-less holder.
void set_name_label(QTableWidget* table, int row, int column, const QString& text,
                    int point_size, int max_holder_height);

// A check box centred in a margin-less holder; returns it.
QCheckBox* set_centred_check_box(QTableWidget* table, int row, int column,
                                 const QString& style);
// The check box or the switch that a cell's holder carries, if any.
QCheckBox* check_box_in(QTableWidget* table, int row, int column);
ToggleButton* switch_in(QTableWidget* table, int row, int column);

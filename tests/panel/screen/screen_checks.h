// Geometry and picture checks of the screen test: touch target sizes, table
// headers that show their whole text, cells inside their table, and pictures
// of the window with its open dialogs drawn in.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableWidget>
#include <QWidget>

// Fails with every fault of the list, which a check fills with one line each.
#define VERIFY_NONE(faults)                                              \
  do {                                                                   \
    const QStringList found_faults = (faults);                          \
    QVERIFY2(found_faults.isEmpty(), qPrintable(found_faults.join("; "))); \
  } while (false)

namespace screen_check {

// A finger hits what is at least this tall.
inline constexpr int kTouchHeight = 48;
// Rows of the settings tables.
inline constexpr int kRowHeight = 40;

// `widget`'s area in `ancestor`'s coordinates.
inline QRect rect_in(const QWidget* widget, const QWidget* ancestor) {
  return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

// What a finger can reach of `widget`: its area clipped by every ancestor up
// to its window, in window coordinates.
inline QRect visible_rect(const QWidget* widget) {
  const QWidget* window = widget->window();
  QRect visible = rect_in(widget, window);
  for (const QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget())
    visible &= rect_in(up, window);
  return visible & window->rect();
}

// "name: 120x40 < 48 high" for every shown button under `height`.
inline QStringList short_buttons(const QList<QAbstractButton*>& buttons, int height = kTouchHeight) {
  QStringList faults;
  for (const QAbstractButton* button : buttons) {
    if (!button->isVisible()) {
      faults << QStringLiteral("'%1' not shown").arg(button->text());
      continue;
    }
    if (button->height() < height)
      faults << QStringLiteral("'%1' (%2) %3x%4 < %5 high")
                    .arg(button->text(), button->objectName())
                    .arg(button->width())
                    .arg(button->height())
                    .arg(height);
  }
  return faults;
}

// Header sections whose text does not fit: the text's width with the
// header's own margins, measured with the section's own font and style.
inline QStringList clipped_headers(const QTableWidget* table) {
  QStringList faults;
  const QHeaderView* header = table->horizontalHeader();
  for (int column = 0; column < table->columnCount(); ++column) {
    const QTableWidgetItem* item = table->horizontalHeaderItem(column);
    const QString text = item ? item->text() : QString();
    if (text.isEmpty() || header->isSectionHidden(column)) continue;
    const QFont font = item->font().resolve(header->font());
    QStyleOptionHeader option;
    option.initFrom(header);
    option.text = text;
    option.fontMetrics = QFontMetrics(font);
    option.section = column;
    const QSize needed =
        header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option,
                                          QSize(QFontMetrics(font).horizontalAdvance(text), 0),
                                          header);
    const int width = header->sectionSize(column);
    if (needed.width() > width)
      faults << QStringLiteral("%1 '%2' needs %3 px, has %4")
                    .arg(table->objectName(), text)
                    .arg(needed.width())
                    .arg(width);
    // The section must also lie inside the table's own viewport: a header
    // cut at the table's edge is as unreadable as a narrow one.
    const int right = header->sectionViewportPosition(column) + width;
    if (header->sectionViewportPosition(column) < 0 || right > table->viewport()->width())
      faults << QStringLiteral("%1 '%2' reaches x %3, the table shows %4")
                    .arg(table->objectName(), text)
                    .arg(right)
                    .arg(table->viewport()->width());
  }
  return faults;
}

inline QStringList low_rows(const QTableWidget* table, int height = kRowHeight) {
  QStringList faults;
  for (int row = 0; row < table->rowCount(); ++row)
    if (table->rowHeight(row) < height)
      faults << QStringLiteral("%1 row %2 is %3 px").arg(table->objectName()).arg(row).arg(table->rowHeight(row));
  return faults;
}

// A widget's name for messages.
inline QString describe(const QWidget* widget) {
  return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                        : widget->objectName();
}

inline int luminance(QRgb pixel) { return (qRed(pixel) * 30 + qGreen(pixel) * 59 + qBlue(pixel) * 11) / 100; }

// Teal as the marked sidebar row paints it: far more green and blue than red.
inline bool teal(QRgb pixel) { return qGreen(pixel) > qRed(pixel) + 60 && qBlue(pixel) > qRed(pixel) + 60; }

// The window as the screen shows it, with every shown top-level dialog
// drawn in at its place (the board has no window manager to do it).
inline QImage screen_picture(QWidget* window) {
  QImage picture = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  QPainter painter(&picture);
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top == window || !top->isVisible() || !top->isWindow()) continue;
    painter.drawPixmap(top->geometry().topLeft() - window->geometry().topLeft(), top->grab());
  }
  return picture;
}

}  // namespace screen_check

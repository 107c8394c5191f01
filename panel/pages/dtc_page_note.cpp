/*
 * Keeps one text line on the DTC page and words the notes shown in it. The label is found by its
 * object name among the page's direct children, and made when the first non-empty text comes.
 * left_out_note and clear_refusal_note return an empty string when there is nothing to say, which
 * show_dtc_page_note takes as the order to hide the line.
 */
#include "panel/pages/dtc_page_note.h"

#include <QBoxLayout>
#include <QLabel>
#include <QWidget>

namespace {

constexpr int NOTE_ROW = 1;  // in the page's column: right after its first row

QLabel* note_label(QWidget* page) {
  if (auto* found = page->findChild<QLabel*>(QString::fromLatin1(DTC_PAGE_NOTE_NAME),
                                            Qt::FindDirectChildrenOnly))
    return found;
  // Only a box layout can take a row at a position; with another layout or none, no label is made
  // and the note is not shown.
  auto* column = qobject_cast<QBoxLayout*>(page->layout());
  if (column == nullptr) return nullptr;
  auto* label = new QLabel(page);
  label->setObjectName(QString::fromLatin1(DTC_PAGE_NOTE_NAME));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  label->setStyleSheet(QStringLiteral(
      "color: #8a1c1c; font-size: 16px; font-weight: bold; background: transparent;"));
  column->insertWidget(NOTE_ROW, label);
  return label;
}

}  // namespace

void show_dtc_page_note(QWidget* dtc_page, const QString& text) {
  if (dtc_page == nullptr) return;
  // An empty text only looks for the label, so a page that never had a note does not get an empty
  // one.
  QLabel* label = text.isEmpty() ? dtc_page->findChild<QLabel*>(
                                       QString::fromLatin1(DTC_PAGE_NOTE_NAME),
                                       Qt::FindDirectChildrenOnly)
                                 : note_label(dtc_page);
  if (label == nullptr) return;
  label->setText(text);
  label->setVisible(!text.isEmpty());
}

QString left_out_note(qint64 left_out) {
  if (left_out <= 0) return QString();
  return QStringLiteral("List incomplete: %1 more codes did not fit and are not shown").arg(left_out);
}

// Negative response codes of ISO 14229-1 an ECU gives to service 04.
QString clear_refusal_note(qint64 refusal_code) {
  switch (refusal_code) {
    case 0x22:
      return QStringLiteral(
          "The ECU refused: conditions not correct. Switch the engine off, ignition on, and clear "
          "again");
    case 0x11:
      return QStringLiteral(
          "The ECU refused: it does not support clearing codes. Clear them with the maker's tester");
    case 0x12:
      return QStringLiteral(
          "The ECU refused: request not supported. Clear the codes with the maker's tester");
    case 0x31:
      return QStringLiteral(
          "The ECU refused: request out of range. Switch the ignition off and on, and clear again");
    case 0x21:
      return QStringLiteral("The ECU stayed busy. Wait a minute, then clear again");
    default:
      // 0, negative values and values above one byte give no note.
      if (refusal_code <= 0 || refusal_code > 0xFF) return QString();
      // Padded to two upper-case digits: 5 becomes 0x05, and 0x7f becomes 0x7F.
      return QStringLiteral("The ECU refused the clear (code 0x%1)")
          .arg(QString::number(refusal_code, 16).toUpper().rightJustified(2, QLatin1Char('0')));
  }
}

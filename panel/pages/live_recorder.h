// Writes live values to a CSV file under the configuration folder: a time
// stamp and one column per sensor, units in the header, a row per live reply.
// Each row goes to the disk as it is written; a file stops growing at its
// size limit (the recording ends, nothing is cut in the middle of a row).
#pragma once

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

struct RecordedColumn {
  QString name;  // short key, the member of the live reply
  QString unit;
};

class LiveRecorder : public QObject {
  Q_OBJECT

 public:
  static constexpr qint64 DEFAULT_LIMIT_BYTES = 5 * 1024 * 1024;

  explicit LiveRecorder(QObject* parent = nullptr) : QObject(parent) {}
  ~LiveRecorder() override { stop(); }

  // Creates DIR/live_<date>_<time>.csv (never an existing file) with its
  // header; false with the reason in error() when it cannot.
  bool start(const QString& dir, const QList<RecordedColumn>& columns, const QDateTime& now);
  // One row from a live reply's DATA: numbers as they came, "--" and missing
  // members left empty. Ends the recording instead when the row would take
  // the file past its limit.
  void add_row(const QDateTime& at, const QVariantMap& values);
  void stop();

  bool recording() const { return file.isOpen(); }
  QString path() const { return file_path; }
  QString error() const { return last_error; }
  qint64 size() const { return written; }
  int rows() const { return row_count; }
  qint64 limit_bytes = DEFAULT_LIMIT_BYTES;

 signals:
  // The recording ended by itself (limit reached, write failed).
  void stopped(const QString& reason);

 private:
  bool write_line(const QString& line);
  QFile file;
  QString file_path;
  QString last_error;
  QList<RecordedColumn> columns;
  qint64 written = 0;
  int row_count = 0;
};

// A CSV field: quoted (quotes doubled) when it holds a comma, a quote or a line end.
QString csv_field(const QString& text);

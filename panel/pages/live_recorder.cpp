#include "panel/pages/live_recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <cerrno>
#include <cstring>

#include "panel/pages/live_value_text.h"

namespace {

constexpr const char* TIME_FORMAT = "yyyy-MM-ddTHH:mm:ss.zzz";
constexpr const char* NAME_FORMAT = "yyyyMMdd_HHmmss";
constexpr int MAX_NAME_TRIES = 100;  // recordings started within the same second

QString link_refusal(const QString& dir) {
  return QStringLiteral("The recordings folder is a link, not a folder: not recording (") + dir +
         QLatin1Char(')');
}

// The recordings folder, opened without following a link in its own place:
// a link there could send the recordings anywhere the panel may write.
// -1 with the reason when it is a link or not a folder.
int open_recordings_dir(const QString& dir, QString* why) {
  const QByteArray path = QFile::encodeName(dir);
  const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) return fd;
  if (errno == ELOOP || (errno == ENOTDIR && QFileInfo(dir).isSymLink()))
    *why = link_refusal(dir);
  else
    *why = QStringLiteral("Cannot open ") + dir + QStringLiteral(": ") +
           QString::fromLocal8Bit(std::strerror(errno));
  return -1;
}

// A new file in the folder, never an existing one nor through a link.
int create_in_dir(int dir_fd, const QString& name) {
  return ::openat(dir_fd, QFile::encodeName(name).constData(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

}  // namespace

QString csv_field(const QString& text) {
  if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
      !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
    return text;
  QString quoted = text;
  quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool LiveRecorder::start(const QString& dir, const QList<RecordedColumn>& sensors, const QDateTime& now) {
  stop();
  last_error.clear();
  if (sensors.isEmpty()) {
    last_error = QStringLiteral("No live sensor to record");
    return false;
  }
  // A link is refused before anything is made through it.
  if (QFileInfo(dir).isSymLink()) {
    last_error = link_refusal(dir);
    return false;
  }
  if (!QDir().mkpath(dir)) {
    last_error = QStringLiteral("Cannot create ") + dir;
    return false;
  }
  const int dir_fd = open_recordings_dir(dir, &last_error);
  if (dir_fd < 0) return false;
  const QStorageInfo storage(dir);
  if (storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < 2 * limit_bytes) {
    ::close(dir_fd);
    last_error = QStringLiteral("Not enough free space to record");
    return false;
  }
  const QString stem = QStringLiteral("live_") + now.toString(QLatin1String(NAME_FORMAT));
  for (int attempt = 0; attempt < MAX_NAME_TRIES && !file.isOpen(); ++attempt) {
    const QString name =
        attempt == 0 ? stem + QStringLiteral(".csv") : stem + QStringLiteral("_%1.csv").arg(attempt);
    file_path = dir + QLatin1Char('/') + name;
    // O_EXCL: a recording never overwrites another.
    const int fd = create_in_dir(dir_fd, name);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      break;
    }
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Text, QFileDevice::AutoCloseHandle)) {
      ::close(fd);
      break;
    }
  }
  ::close(dir_fd);
  if (!file.isOpen()) {
    last_error = QStringLiteral("Cannot create ") + file_path;
    file_path.clear();
    return false;
  }
  columns = sensors;
  written = 0;
  row_count = 0;
  QStringList header = {QStringLiteral("time")};
  for (const RecordedColumn& column : columns)
    header.append(csv_field(column.unit.isEmpty() ? column.name : column.name + QStringLiteral(" [") + column.unit + QLatin1Char(']')));
  if (!write_line(header.join(QLatin1Char(',')))) {
    stop();
    return false;
  }
  return true;
}

bool LiveRecorder::write_line(const QString& line) {
  const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    last_error = QStringLiteral("Cannot write ") + file_path;
    return false;
  }
  written += bytes.size();
  return true;
}

void LiveRecorder::add_row(const QDateTime& at, const QVariantMap& values) {
  if (!file.isOpen()) return;
  QStringList fields = {at.toString(QLatin1String(TIME_FORMAT))};
  for (const RecordedColumn& column : columns) {
    const auto value = values.constFind(column.name);
    const bool number = value != values.cend() &&
                        (value->typeId() == QMetaType::Double || value->typeId() == QMetaType::LongLong ||
                         value->typeId() == QMetaType::Int || value->typeId() == QMetaType::ULongLong);
    fields.append(number ? live_value_text(*value) : QString());
  }
  const QString line = fields.join(QLatin1Char(','));
  if (written + line.toUtf8().size() + 1 > limit_bytes) {
    const QString reason = QStringLiteral("Recording stopped: the file reached its %1 MB limit")
                               .arg(static_cast<double>(limit_bytes) / (1024 * 1024), 0, 'g', 3);
    stop();
    emit stopped(reason);
    return;
  }
  if (!write_line(line)) {
    const QString reason = last_error;
    stop();
    emit stopped(reason);
    return;
  }
  ++row_count;
}

void LiveRecorder::stop() {
  if (file.isOpen()) file.close();
}

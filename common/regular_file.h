// Opening the files a program reads its login, configuration and
// information from, so that whatever stands at the path cannot block the
// reader or send it elsewhere: a FIFO (whose open and read wait for a writer
// for ever), a device, a socket or a symbolic link (which would let whoever
// may write the folder point the reader at any file) is refused, and so is
// a file far larger than any such file can be. Only the last component of
// the path must not be a link: the folder may be one, where an installation
// places it so.
//
//   regular_file::opened file = regular_file::open_for_reading(path, limit);
//   if (file.fd < 0) report(file.error == ENOENT ? "missing" : file.reason);
//   ... regular_file::read_all(file.fd, buffer, limit + 1, &length) ...; close(file.fd);
#pragma once

#include <cstddef>

namespace regular_file {

inline constexpr size_t REASON_SIZE = 96;

// Largest size of each file read whole, in bytes, far above what the
// largest valid file holds, so that a file filled by mistake or on purpose
// cannot take the program's memory:
// config.json: the factory file is about 9 KB (56 live sensors); with three
// engine types of 12 sensors, home_page, long display names and members of
// other programs a valid file stays under 20 KB.
inline constexpr size_t CONFIG_JSON_MAX_SIZE = 64 * 1024;
// ecu_info.json: one ECU's record with its 56 live PIDs is under 2 KB; eight
// ECUs (every answer address) stay under 16 KB.
inline constexpr size_t ECU_INFO_JSON_MAX_SIZE = 64 * 1024;
// log.json (a user name and an Argon2id hash) and version.json (a version
// text): a few hundred bytes.
inline constexpr size_t SMALL_JSON_MAX_SIZE = 16 * 1024;

// The limit of the file named by path's last component: one of the above,
// CONFIG_JSON_MAX_SIZE for a file of another name.
size_t max_size_of(const char* path);

struct opened {
  int fd = -1;      // open for reading (blocking, close-on-exec); -1 when refused
  size_t size = 0;  // the file's size when it was opened
  int error = 0;    // errno of the refusal: ENOENT when nothing is there
  char reason[REASON_SIZE] = "";  // the refusal as a log text ("a FIFO, not a regular file")
};

// Opens path without following a link in its last component and without
// waiting, then accepts it only when it is a regular file of at most
// max_size bytes.
opened open_for_reading(const char* path, size_t max_size);

// Reads from fd until its end or until capacity bytes are in text. True with
// the count in *length; false with errno on a read error.
bool read_all(int fd, char* text, size_t capacity, size_t* length);

}  // namespace regular_file

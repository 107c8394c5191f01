// Opening a file to read it whole: a regular file of a bounded size is
// read; a FIFO, a device, a directory, a link or an oversized file is
// refused at once with its reason, and the folder on the way may be a link.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "common/regular_file.h"
#include "tests/agent/obd/scratch_dir.h"

namespace {

constexpr size_t LIMIT = 64;

struct open_case {
  const char* name;
  std::function<std::string(const ScratchDir&)> make;  // returns the path to open
  int error;                                             // 0: opened
  const char* reason;
};

std::string regular(const ScratchDir& dir, const std::string& name, size_t size) {
  std::string path = dir.file(name);
  std::ofstream(path, std::ios::binary) << std::string(size, 'x');
  return path;
}

TEST(RegularFile, OnlyARegularFileOfBoundedSizeOpens) {
  const open_case cases[] = {
      {"regular file", [](const ScratchDir& d) { return regular(d, "f", 10); }, 0, ""},
      {"at the limit", [](const ScratchDir& d) { return regular(d, "f", LIMIT); }, 0, ""},
      {"one byte over the limit", [](const ScratchDir& d) { return regular(d, "f", LIMIT + 1); },
       EFBIG, "larger than 64 bytes"},
      {"FIFO with no writer",
       [](const ScratchDir& d) {
         std::string path = d.file("fifo");
         EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
         return path;
       },
       EINVAL, "a FIFO, not a regular file"},
      {"link to a regular file",
       [](const ScratchDir& d) {
         std::string target = regular(d, "target", 10);
         std::filesystem::create_symlink(target, d.file("link"));
         return d.file("link");
       },
       ELOOP, "a symbolic link, not a regular file"},
      {"link to a FIFO",
       [](const ScratchDir& d) {
         EXPECT_EQ(mkfifo(d.file("fifo").c_str(), 0600), 0);
         std::filesystem::create_symlink(d.file("fifo"), d.file("link"));
         return d.file("link");
       },
       ELOOP, "a symbolic link, not a regular file"},
      {"device", [](const ScratchDir&) { return std::string("/dev/null"); }, EINVAL,
       "a device, not a regular file"},
      {"directory", [](const ScratchDir& d) { return d.path(); }, EISDIR,
       "a directory, not a regular file"},
      {"nothing there", [](const ScratchDir& d) { return d.file("absent"); }, ENOENT,
       "No such file or directory"},
      {"file in a linked folder",
       [](const ScratchDir& d) {
         std::filesystem::create_directory(d.file("real"));
         regular(d, "real/f", 10);
         std::filesystem::create_directory_symlink(d.file("real"), d.file("configs"));
         return d.file("configs/f");
       },
       0, ""},
  };
  for (const open_case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    std::string path = c.make(dir);
    regular_file::opened file = regular_file::open_for_reading(path.c_str(), LIMIT);
    EXPECT_EQ(file.error, c.error);
    EXPECT_STREQ(file.reason, c.reason);
    if (c.error != 0) {
      EXPECT_EQ(file.fd, -1);
      continue;
    }
    ASSERT_GE(file.fd, 0);
    // Reads wait as usual once open, and close-on-exec is set.
    EXPECT_EQ(fcntl(file.fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(fcntl(file.fd, F_GETFD) & FD_CLOEXEC, 0);
    char text[LIMIT + 1];
    size_t length = 0;
    EXPECT_TRUE(regular_file::read_all(file.fd, text, sizeof text, &length));
    EXPECT_EQ(length, file.size);
    close(file.fd);
  }
}

TEST(RegularFile, EachFileHasItsOwnLimit) {
  const struct {
    const char* path;
    size_t limit;
  } cases[] = {
      {"/opt/quarn/configs/config.json", regular_file::CONFIG_JSON_MAX_SIZE},
      {"/opt/quarn/configs/default_config/default_config.json", regular_file::CONFIG_JSON_MAX_SIZE},
      {"/opt/quarn/configs/ecu_info.json", regular_file::ECU_INFO_JSON_MAX_SIZE},
      {"/opt/quarn/configs/log.json", regular_file::SMALL_JSON_MAX_SIZE},
      {"version.json", regular_file::SMALL_JSON_MAX_SIZE},
  };
  for (const auto& c : cases) EXPECT_EQ(regular_file::max_size_of(c.path), c.limit) << c.path;
  // The factory file must fit its own limit with room to spare.
  std::error_code error;
  auto factory = std::filesystem::file_size(OBD_SOURCE_DIR "/packaging/default_config.json", error);
  ASSERT_FALSE(error);
  EXPECT_LT(factory * 4, regular_file::CONFIG_JSON_MAX_SIZE);
}

}  // namespace

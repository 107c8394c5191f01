// The broker login file: what is accepted, what is refused and why, and that
// no refusal repeats the file's content.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "common/mqtt_login.h"
#include "tests/agent/obd/scratch_dir.h"

namespace {

using mqtt_login::outcome;

constexpr const char* SECRET = "s3cr3t-Pa55";

class LoginFile : public ::testing::Test {
 protected:
  void write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  outcome read() { return mqtt_login::read_login_file(path_.c_str(), &login_, reason_, sizeof reason_); }

  ScratchDir dir_;
  std::string path_ = dir_.file("login");
  mqtt_login::credentials login_{};
  char reason_[mqtt_login::REASON_SIZE] = "";
};

struct accepted_case {
  const char* name;
  std::string text;
  const char* username;
  const char* password;
};

TEST_F(LoginFile, AcceptedLayouts) {
  const accepted_case cases[] = {
      {"plain", "username=obd-agent\npassword=s3cr3t-Pa55\n", "obd-agent", SECRET},
      {"no final newline", "username=obd-agent\npassword=s3cr3t-Pa55", "obd-agent", SECRET},
      {"comments and blank lines", "# made at install time\n\nusername=u\n\npassword=p\n", "u",
       "p"},
      {"password first", "password=p\nusername=u\n", "u", "p"},
      {"CRLF line ends", "username=u\r\npassword=p\r\n", "u", "p"},
      {"'=' inside the password", "username=u\npassword=a=b=c\n", "u", "a=b=c"},
      {"spaces kept", "username=u\npassword= p q \n", "u", " p q "},
      {"longest fields", "username=" + std::string(255, 'u') + "\npassword=" +
                             std::string(255, 'p') + "\n",
       nullptr, nullptr},
  };
  for (const accepted_case& c : cases) {
    SCOPED_TRACE(c.name);
    write(c.text);
    ASSERT_EQ(read(), outcome::loaded) << reason_;
    if (c.username != nullptr) {
      EXPECT_STREQ(login_.username, c.username);
      EXPECT_STREQ(login_.password, c.password);
    } else {
      EXPECT_EQ(std::string(login_.username), std::string(255, 'u'));
      EXPECT_EQ(std::string(login_.password), std::string(255, 'p'));
    }
  }
}

struct refused_case {
  const char* name;
  std::string text;
  const char* reason;
};

TEST_F(LoginFile, RefusedLayoutsSayWhyWithoutTheirContent) {
  const refused_case cases[] = {
      {"empty file", "", "username missing"},
      {"no password", "username=u\n", "password missing"},
      {"no user name", "password=s3cr3t-Pa55\n", "username missing"},
      {"bare password line", "username=u\ns3cr3t-Pa55\n", "line 2 is not NAME=VALUE"},
      {"unknown key", "username=u\npassword=p\nhost=s3cr3t-Pa55\n",
       "line 3: only username and password may be set"},
      {"spaced key", "username=u\npassword =s3cr3t-Pa55\n",
       "line 2: only username and password may be set"},
      {"empty password", "username=u\npassword=\n", "line 2: password must be 1 to 255 bytes"},
      {"password too long", "username=u\npassword=" + std::string(256, 'p') + "\n",
       "line 2: password must be 1 to 255 bytes"},
      {"user name twice", "username=u\nusername=v\npassword=p\n",
       "line 2 sets username a second time"},
      {"NUL byte", std::string("username=u\npassword=s3cr3t\0x\n", 29), "holds a NUL byte"},
      {"longer than a login file", "username=u\npassword=p\n#" + std::string(4096, 'x'),
       "larger than 4096 bytes"},
  };
  for (const refused_case& c : cases) {
    SCOPED_TRACE(c.name);
    write(c.text);
    EXPECT_EQ(read(), outcome::unusable);
    EXPECT_STREQ(reason_, c.reason);
    EXPECT_EQ(std::string(reason_).find("s3cr3t"), std::string::npos);
    EXPECT_STREQ(login_.username, "");
    EXPECT_STREQ(login_.password, "");
  }
}

TEST_F(LoginFile, NoFileMeansNoLogin) {
  EXPECT_EQ(mqtt_login::read_login_file(nullptr, &login_, reason_, sizeof reason_), outcome::none);
  EXPECT_EQ(mqtt_login::read_login_file("", &login_, reason_, sizeof reason_), outcome::none);
  EXPECT_EQ(read(), outcome::none) << "the file was never written";
  EXPECT_STREQ(reason_, "No such file or directory");
}

TEST_F(LoginFile, FolderIsUnusable) {
  EXPECT_EQ(mqtt_login::read_login_file(dir_.path().c_str(), &login_, reason_, sizeof reason_),
            outcome::unusable);
  EXPECT_STREQ(reason_, "a directory, not a regular file");
}

// What could hang the link (a FIFO waits for a writer for ever) or hand it
// another file's content (a link) is refused at once, saying which.
TEST_F(LoginFile, FifoAndLinkAreUnusable) {
  ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
  EXPECT_EQ(read(), outcome::unusable);
  EXPECT_STREQ(reason_, "a FIFO, not a regular file");
  std::string target = dir_.file("elsewhere");
  std::ofstream(target) << "username=u\npassword=p\n";
  std::string link = dir_.file("linked");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  EXPECT_EQ(mqtt_login::read_login_file(link.c_str(), &login_, reason_, sizeof reason_),
            outcome::unusable);
  EXPECT_STREQ(reason_, "a symbolic link, not a regular file");
  EXPECT_STREQ(login_.username, "");
}

// Read as another user than the file's owner: as root, in a child that
// has given up root for "nobody" (root itself reads any file).
TEST_F(LoginFile, UnreadableFileIsUnusable) {
  write("username=u\npassword=p\n");
  ASSERT_EQ(chmod(path_.c_str(), 0600), 0);
  if (geteuid() != 0) {
    ASSERT_EQ(chmod(path_.c_str(), 0), 0);
    EXPECT_EQ(read(), outcome::unusable);
    EXPECT_STREQ(reason_, "Permission denied");
    return;
  }
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const uid_t nobody = 65534;
    if (setgid(nobody) != 0 || setuid(nobody) != 0) _exit(2);
    mqtt_login::credentials login{};
    char reason[mqtt_login::REASON_SIZE];
    bool refused = mqtt_login::read_login_file(path_.c_str(), &login, reason, sizeof reason) ==
                       outcome::unusable &&
                   strcmp(reason, "Permission denied") == 0 && login.password[0] == '\0';
    _exit(refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: read or wrong reason, 2: could not drop root";
}

TEST_F(LoginFile, PathComesFromTheEnvironment) {
  ASSERT_EQ(unsetenv(mqtt_login::PATH_VARIABLE), 0);
  EXPECT_EQ(mqtt_login::login_file_path(), nullptr);
  ASSERT_EQ(setenv(mqtt_login::PATH_VARIABLE, "", 1), 0);
  EXPECT_EQ(mqtt_login::login_file_path(), nullptr);
  ASSERT_EQ(setenv(mqtt_login::PATH_VARIABLE, path_.c_str(), 1), 0);
  EXPECT_EQ(mqtt_login::login_file_path(), path_);
  unsetenv(mqtt_login::PATH_VARIABLE);
}

TEST_F(LoginFile, ClearingWipesBothFields) {
  write("username=u\npassword=s3cr3t-Pa55\n");
  ASSERT_EQ(read(), outcome::loaded);
  mqtt_login::clear_credentials(&login_);
  for (char c : login_.password) EXPECT_EQ(c, '\0');
  for (char c : login_.username) EXPECT_EQ(c, '\0');
}

}  // namespace

// The shared command line of the programs and tools: what is accepted, what
// is refused (status 2), and that --help and --version end the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/command_line.h"

namespace {

const command_line::syntax SYNTAX = {
    "tool", "FILE [MORE]", "A tool for the tests.",
    {{"--bus", "NAME", "a bus"}, {"--quiet", nullptr, "say less"}}, 1, 2};

struct result {
  int status;
  command_line::parsed parsed;
  std::string out, err;
};

result parse(std::vector<std::string> words) {
  words.insert(words.begin(), "tool");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  result r;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  r.status = command_line::parse(static_cast<int>(words.size()), argv.data(), SYNTAX, &r.parsed);
  r.out = testing::internal::GetCapturedStdout();
  r.err = testing::internal::GetCapturedStderr();
  return r;
}

struct accepted_case {
  std::vector<std::string> words;
  std::vector<std::string> arguments;
  const char* bus;  // nullptr: not given
  bool quiet;
};

class Accepted : public testing::TestWithParam<accepted_case> {};

TEST_P(Accepted, RunsWithTheOptionsAndArgumentsGiven) {
  const result r = parse(GetParam().words);
  ASSERT_EQ(r.status, command_line::RUN) << r.err;
  EXPECT_EQ(r.parsed.arguments, GetParam().arguments);
  if (GetParam().bus) {
    ASSERT_NE(r.parsed.value("--bus"), nullptr);
    EXPECT_STREQ(r.parsed.value("--bus"), GetParam().bus);
  } else {
    EXPECT_EQ(r.parsed.value("--bus"), nullptr);
  }
  EXPECT_EQ(r.parsed.has("--quiet"), GetParam().quiet);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, Accepted,
    testing::Values(accepted_case{{"a.json"}, {"a.json"}, nullptr, false},
                    accepted_case{{"--bus", "can1", "a.json"}, {"a.json"}, "can1", false},
                    accepted_case{{"a.json", "--bus=can2", "b"}, {"a.json", "b"}, "can2", false},
                    accepted_case{{"--bus", "x", "--bus", "y", "a"}, {"a"}, "y", false},
                    accepted_case{{"--quiet", "a"}, {"a"}, nullptr, true},
                    accepted_case{{"--bus=", "a"}, {"a"}, "", false},
                    // "-" is a file name (standard input); after "--" nothing is an option.
                    accepted_case{{"-"}, {"-"}, nullptr, false},
                    accepted_case{{"--", "--help", "--bus"}, {"--help", "--bus"}, nullptr, false}));

struct refused_case {
  std::vector<std::string> words;
  const char* why;
};

class Refused : public testing::TestWithParam<refused_case> {};

TEST_P(Refused, PrintsWhyAndTheUsageOnStandardErrorWithStatus2) {
  const result r = parse(GetParam().words);
  EXPECT_EQ(r.status, command_line::EXIT_REFUSED);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind(std::string("tool: ") + GetParam().why + "\nUsage: tool [OPTION]... FILE [MORE]\n", 0), 0u)
      << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, Refused,
    testing::Values(refused_case{{"--frob", "a"}, "unknown option '--frob'"},
                    refused_case{{"-x", "a"}, "unknown option '-x'"},
                    refused_case{{"a", "--bus"}, "option '--bus' needs a value (NAME)"},
                    refused_case{{"--quiet=yes", "a"}, "option '--quiet' takes no value"},
                    refused_case{{"--help=me"}, "option '--help' takes no value"},
                    refused_case{{}, "missing argument"},
                    refused_case{{"a", "b", "c"}, "unexpected argument 'c'"},
                    // Refused before a later --help is seen: nothing acts on it.
                    refused_case{{"--frob", "--help"}, "unknown option '--frob'"}));

TEST(CommandLine, HelpPrintsTheUsageOnStandardOutputEvenWithoutArguments) {
  const result r = parse({"--help"});
  EXPECT_EQ(r.status, command_line::EXIT_AFTER_PRINTING);
  EXPECT_EQ(r.out,
            "Usage: tool [OPTION]... FILE [MORE]\nA tool for the tests.\n\nOptions:\n"
            "  --bus NAME             a bus\n"
            "  --quiet                say less\n"
            "  --help                 show this help and exit\n"
            "  --version              show the version and exit\n");
  EXPECT_EQ(r.err, "");
}

TEST(CommandLine, VersionNamesTheProductVersion) {
  const result r = parse({"a", "--version", "--frob"});
  EXPECT_EQ(r.status, command_line::EXIT_AFTER_PRINTING);
  EXPECT_EQ(r.out, std::string("tool (") + OBD_PRODUCT_NAME + ") " + OBD_PRODUCT_VERSION + "\n");
  EXPECT_EQ(r.err, "");
}

}  // namespace

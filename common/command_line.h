// The command line of every program and tool of the unit: --help prints the
// usage on standard output, --version the product version, both exit 0; an
// option the program does not know, a missing option value or a wrong number
// of arguments prints the usage on standard error and exits 2. Nothing else
// happens before the command line has been accepted.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/product_version.h"

namespace command_line {

// One option besides --help and --version. A null value_name makes it a flag.
struct option {
  const char* name;        // with its dashes: "--bus"
  const char* value_name;  // "NAME", or nullptr for a flag
  const char* help;        // one line
};

struct syntax {
  const char* program;    // "ecu-sim"
  const char* arguments;  // what follows the options in the synopsis: "SCENARIO.json", or ""
  const char* summary;    // one line saying what the program does
  std::vector<option> options;
  int min_arguments = 0;
  int max_arguments = 0;
  const char* details = nullptr;  // further lines printed after the options, or nullptr
};

struct parsed {
  std::vector<std::pair<std::string, std::string>> options;  // in command-line order
  std::vector<std::string> arguments;

  bool has(const char* name) const {
    for (const auto& given : options)
      if (given.first == name) return true;
    return false;
  }
  // The last value given for the option, or nullptr.
  const char* value(const char* name) const {
    const char* found = nullptr;
    for (const auto& given : options)
      if (given.first == name) found = given.second.c_str();
    return found;
  }
};

// Exit statuses of a command line that ends the program before it runs.
inline constexpr int EXIT_AFTER_PRINTING = 0;
inline constexpr int EXIT_REFUSED = 2;
// parse() returns this when the program should run.
inline constexpr int RUN = -1;

inline void print_usage(const syntax& s, FILE* to) {
  std::fprintf(to, "Usage: %s [OPTION]...%s%s\n%s\n\nOptions:\n", s.program,
               s.arguments[0] ? " " : "", s.arguments, s.summary);
  auto line = [to](const std::string& left, const char* help) {
    std::fprintf(to, "  %-22s %s\n", left.c_str(), help);
  };
  for (const option& o : s.options)
    line(o.value_name ? std::string(o.name) + " " + o.value_name : std::string(o.name), o.help);
  line("--help", "show this help and exit");
  line("--version", "show the version and exit");
  if (s.details) std::fprintf(to, "\n%s", s.details);
}

inline void print_version(const syntax& s, FILE* to) {
  std::fprintf(to, "%s (%s) %s\n", s.program, OBD_PRODUCT_NAME, OBD_PRODUCT_VERSION);
}

inline int refuse(const syntax& s, const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", s.program, why.c_str());
  print_usage(s, stderr);
  return EXIT_REFUSED;
}

inline const option* find_option(const syntax& s, const std::string& name) {
  for (const option& o : s.options)
    if (name == o.name) return &o;
  return nullptr;
}

// Reads argv into out. Returns RUN when the program should go on, otherwise
// the status to exit with (the text is already printed). "--" ends the
// options; "-" alone is an argument; "--name=value" equals "--name value".
inline int parse(int argc, char** argv, const syntax& s, parsed* out) {
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (options_done || word.size() < 2 || word[0] != '-') {
      out->arguments.push_back(word);
      continue;
    }
    if (word == "--") {
      options_done = true;
      continue;
    }
    const size_t equals = word.find('=');
    const std::string name = word.substr(0, equals);
    if (name == "--help" || name == "--version") {
      if (equals != std::string::npos) return refuse(s, "option '" + name + "' takes no value");
      if (name == "--help") print_usage(s, stdout);
      else print_version(s, stdout);
      return EXIT_AFTER_PRINTING;
    }
    const option* known = find_option(s, name);
    if (known == nullptr) return refuse(s, "unknown option '" + word + "'");
    if (known->value_name == nullptr) {
      if (equals != std::string::npos) return refuse(s, "option '" + name + "' takes no value");
      out->options.emplace_back(name, "");
    } else if (equals != std::string::npos) {
      out->options.emplace_back(name, word.substr(equals + 1));
    } else if (i + 1 < argc) {
      out->options.emplace_back(name, argv[++i]);
    } else {
      return refuse(s, "option '" + name + "' needs a value (" + known->value_name + ")");
    }
  }
  const int count = static_cast<int>(out->arguments.size());
  if (count < s.min_arguments) return refuse(s, "missing argument");
  if (count > s.max_arguments)
    return refuse(s, "unexpected argument '" + out->arguments[s.max_arguments] + "'");
  return RUN;
}

}  // namespace command_line

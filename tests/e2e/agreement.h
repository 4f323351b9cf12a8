// The agreement tests: command lines drawn from a small grammar, in one
// fixture tree. The native POSIX program's answers to them are recorded once
// (posix_agreement_test.cpp, run with --record-answers=FILE); each Windows
// build under Wine, and each cross build of the POSIX program under its
// emulator, then answers the same lines and is compared with that record
// (--answers=FILE).
#pragma once

#include <random>
#include <string>
#include <vector>

#include "harness.h"

namespace e2e {

inline constexpr std::uint32_t kAgreementSeed = 20261222;
inline constexpr int kAgreementLines = 300;

// One argument, as each program spells it.
struct Token {
  std::string posix, windows;
};

// The fixture tree every line runs in.
inline void make_agreement_tree(const CaseDir& d) {
  d.file("a.dat", 1000);
  d.file("b.dat", 2048);
  d.file("empty", 0);
  d.dir("sub");
  d.file("sub/c.dat", 1536);
  d.dir("my dir");
  d.file("my dir/d.dat", 512);
}

class Grammar {
 public:
  // The lines drawn do not depend on root: the quoting has a generator of
  // its own, so a tree elsewhere (a longer path) gives the same arguments.
  explicit Grammar(const std::string& root) : lines_(kAgreementSeed), quotes_(kAgreementSeed + 1) {
    for (const char* o :
         {"-", "-0", "-7", "-512", "-1000", "-1024", "-18446744073709551617", "-12a", "-"}) {
      options_.push_back({o, o});
    }
    // Names: plain, missing, relative with a directory part, absolute,
    // ending in a separator, empty, directories, wildcards, with a blank;
    // "C:b" and "\c", rooted on Windows and relative on POSIX, which both
    // programs fail to find here alike (their answers part only where there
    // is no current directory, which a Wine program never lacks: Wine starts
    // it in its Windows folder instead).
    for (const char* n :
         {"a.dat", "b.dat", "empty", "missing.dat", "sub", "sub/c.dat", "sub/", "sub/c.dat/",
          "sub/.", "nodir/x.dat", "", "/", "my dir/d.dat", "a*", "..", "../", "C:b", "\\c"}) {
      names_.push_back({n, windows(n)});
    }
    for (const char* n : {"a.dat", "sub", "sub/c.dat", "sub/", "missing.dat"}) {
      names_.push_back({root + "/" + n, windows(native_path(root) + "/" + n)});
    }
  }

  // A few arguments: mostly one name and an option or two, sometimes none,
  // two names or too many.
  std::vector<Token> line() {
    std::vector<Token> args;
    int count = pick(lines_, 10) == 0 ? static_cast<int>(pick(lines_, 5))
                                      : 1 + static_cast<int>(pick(lines_, 3));
    bool name = false;
    for (int i = 0; i < count; ++i) {
      bool want_name = !name ? pick(lines_, 3) != 0 : pick(lines_, 6) == 0;
      args.push_back(want_name ? names_[pick(lines_, names_.size())]
                               : options_[pick(lines_, options_.size())]);
      name = name || want_name;
    }
    return args;
  }

  // The Windows command line for args, with quotes drawn at random where
  // they change nothing: around a whole argument, or around a part of it.
  std::string command_line(const std::vector<Token>& args) {
    std::string line = pick(quotes_, 2) == 0 ? "sizemod.exe" : "\"C:\\some dir\\sizemod.exe\"";
    for (const Token& t : args) {
      const std::string& a = t.windows;
      line += pick(quotes_, 2) == 0 ? " " : " \t ";
      // A backslash right before a quote would make it a literal quote, so
      // no quote goes right after one.
      bool must = a.empty() || a.find(' ') != std::string::npos;
      std::size_t how = must ? 0 : pick(quotes_, 3);
      std::size_t cut = a.size() >= 2 ? 1 + pick(quotes_, a.size() - 1) : 0;
      if (how == 0 && (a.empty() || a.back() != '\\')) {
        line += "\"" + a + "\"";
      } else if (how == 1 && cut != 0 && a[cut - 1] != '\\' && a.back() != '\\') {
        line += a.substr(0, cut) + "\"" + a.substr(cut) + "\"";
      } else {
        line += a;
      }
    }
    return line;
  }

 private:
  static std::string windows(std::string s) {
    for (char& c : s) {
      if (c == '/') c = '\\';
    }
    return s;
  }
  static std::size_t pick(std::mt19937& random, std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  }

  std::mt19937 lines_, quotes_;
  std::vector<Token> options_, names_;
};

// The POSIX program's answer to one line, and the line's POSIX arguments
// with the tree's path written as "<tree>", which the replay checks it drew
// alike.
struct Answer {
  std::string args;
  int exit_code = -1;
  std::string out, err;
};

std::string agreement_args(const std::vector<Token>& args, const std::string& root);
void write_answers(const std::string& file, const std::vector<Answer>& answers);
// The answers in file; a file that cannot be read, or that does not hold
// kAgreementLines answers, fails the test.
std::vector<Answer> read_answers(const std::string& file);

}  // namespace e2e

// The two programs agree: the Windows program under Wine answers the
// agreement lines (agreement.h) with the exit code and the bytes that the
// POSIX program gave in its Shift_JIS mode (recorded in --answers=FILE).
#include <set>

#include "agreement.h"

namespace e2e {
namespace {

// The only differences allowed: a failed lookup's code and system text,
// where the two systems number the same failure differently. Each entry is
// the POSIX errno and the Windows error code for one kind of failure.
struct AllowedDifference {
  int posix, windows;
  const char* why;
} const kAllowed[] = {
    {ENOENT, 2, "no such file"},
    {ENOENT, 3, "a directory on the way is missing: Windows says path not found"},
};

// The code in "error(N)" at the start of a failed lookup's output; -1 when
// the output is not one.
int lookup_code(const std::string& err) {
  if (err.rfind("error(", 0) != 0) return -1;
  const std::string end = "\r\nReturnCode(2):";
  if (err.size() < end.size() || err.compare(err.size() - end.size(), end.size(), end) != 0) {
    return -1;
  }
  std::size_t close = err.find(')');
  if (close == std::string::npos) return -1;
  return std::atoi(err.c_str() + 6);
}

TEST(Agreement, PosixAndWindowsProgramsAnswerAlike) {
  ASSERT_FALSE(g_options.answers.empty()) << "--answers=FILE is needed";
  const std::vector<Answer> posix = read_answers(g_options.answers);
  ASSERT_FALSE(posix.empty());
  CaseDir d;
  make_agreement_tree(d);
  Grammar grammar(d.path());
  const bool new_arguments = g_options.agreement_lines == "new-arguments";
  ASSERT_TRUE(new_arguments || g_options.agreement_lines == "all") << g_options.agreement_lines;
  std::set<std::string> seen;
  for (int i = 0; i < kAgreementLines; ++i) {
    std::vector<Token> args = grammar.line();
    std::string line = grammar.command_line(args);
    SCOPED_TRACE(line);
    ASSERT_EQ(agreement_args(args, d.path()), posix[i].args)
        << "the lines drawn differ from the recorded ones";
    bool fresh = !new_arguments;
    for (const Token& t : args) fresh = seen.insert(t.windows).second || fresh;
    if (!fresh) continue;
    Outcome windows = sizemod_line(line, d.path());
    EXPECT_EQ(posix[i].exit_code, windows.exit_code);
    EXPECT_EQ(posix[i].out, "");
    EXPECT_EQ(windows.out, "");
    if (posix[i].err == windows.err) continue;
    int p = lookup_code(posix[i].err), w = lookup_code(windows.err);
    bool allowed = false;
    for (const AllowedDifference& a : kAllowed)
      allowed = allowed || (a.posix == p && a.windows == w);
    EXPECT_TRUE(allowed) << "POSIX: " << posix[i].err << "\nWindows: " << windows.err;
  }
}

}  // namespace
}  // namespace e2e

// The POSIX program's answers to the agreement lines (agreement.h), in its
// Shift_JIS mode, which writes the Windows program's bytes, with no locale
// to be found: the C locale's system texts. The native build records them
// (--record-answers=FILE); a cross build's program, under its emulator,
// must give the same bytes (--answers=FILE).
#include "agreement.h"

namespace e2e {
namespace {

TEST(Agreement, PosixProgramAnswersAsRecorded) {
  const bool record = !g_options.record_answers.empty();
  ASSERT_TRUE(record != !g_options.answers.empty())
      << "one of --record-answers=FILE and --answers=FILE is needed";
  std::vector<Answer> recorded;
  if (!record) {
    recorded = read_answers(g_options.answers);
    ASSERT_FALSE(recorded.empty());
  }
  CaseDir d;
  make_agreement_tree(d);
  Grammar grammar(d.path());
  RunOptions shift_jis;
  shift_jis.env = posix_shift_jis_env();
  std::vector<Answer> answers;
  for (int i = 0; i < kAgreementLines; ++i) {
    std::vector<Token> args = grammar.line();
    std::vector<std::string> argv = program_argv(g_options.tool);
    for (const Token& t : args) argv.push_back(t.posix);
    Outcome r = run_process(argv, d.path(), shift_jis);
    Answer a{agreement_args(args, d.path()), r.exit_code, r.out, r.err};
    SCOPED_TRACE(a.args);
    if (record) {
      // Only answers the program can give are worth comparing with.
      EXPECT_GE(a.exit_code, 0);
      EXPECT_LE(a.exit_code, 2);
      answers.push_back(a);
      continue;
    }
    const Answer& want = recorded[i];
    ASSERT_EQ(a.args, want.args) << "the lines drawn differ from the recorded ones";
    EXPECT_EQ(a.exit_code, want.exit_code);
    EXPECT_EQ(a.out, want.out);
    EXPECT_EQ(a.err, want.err);
  }
  if (record && !HasFailure()) write_answers(g_options.record_answers, answers);
}

}  // namespace
}  // namespace e2e

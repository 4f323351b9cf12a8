/*
 * Keeps a list of answers in one file and reads it back. write_answers puts a header line and then
 * four length-prefixed fields per answer, and read_answers takes them in that same order, so the
 * two must change together. A file that does not fit raises a test failure and yields an empty
 * list.
 */
#include "agreement.h"

#include <cstdlib>

namespace e2e {

std::string agreement_args(const std::vector<Token>& args, const std::string& root) {
  std::string s;
  for (const Token& t : args) {
    // Only a leading root is replaced: with root "/t", "/t/a" becomes "[<tree>/a]".
    std::string a = t.posix;
    if (a.rfind(root, 0) == 0) a = "<tree>" + a.substr(root.size());
    s += "[" + a + "]";
  }
  return s;
}

// The file: a first line, then each answer's four fields, each as its length
// on a line of its own and its bytes.
namespace {
constexpr char kHeader[] = "sizemod agreement answers 1\n";

// The length lets a field hold line ends: "a\nb" is stored as "3\na\nb".
void put(std::string* to, const std::string& field) {
  *to += std::to_string(field.size()) + "\n" + field;
}

bool take(const std::string& from, std::size_t* at, std::string* field) {
  const std::size_t eol = from.find('\n', *at);
  if (eol == std::string::npos) return false;
  char* end = nullptr;
  const unsigned long long size = std::strtoull(from.c_str() + *at, &end, 10);
  // The number must end right at the line end. Subtracting from the bytes left, rather than adding
  // to the offset, keeps a huge size from wrapping past the check.
  if (end != from.c_str() + eol || size > from.size() - eol - 1) return false;
  *field = from.substr(eol + 1, size);
  *at = eol + 1 + size;
  return true;
}
}  // namespace

void write_answers(const std::string& file, const std::vector<Answer>& answers) {
  std::string bytes = kHeader;
  for (const Answer& a : answers) {
    put(&bytes, a.args);
    put(&bytes, std::to_string(a.exit_code));
    put(&bytes, a.out);
    put(&bytes, a.err);
  }
  write_file(file, bytes);
}

std::vector<Answer> read_answers(const std::string& file) {
  const std::string bytes = read_file(file);
  std::vector<Answer> answers;
  // Leaves out the array's terminating null, which the file does not hold.
  std::size_t at = sizeof kHeader - 1;
  if (bytes.compare(0, at, kHeader) != 0) {
    ADD_FAILURE() << file << ": no recorded answers (run the native POSIX program's "
                  << "Agreement test with --record-answers=" << file << " first)";
    return answers;
  }
  while (at < bytes.size()) {
    Answer a;
    std::string code;
    if (!take(bytes, &at, &a.args) || !take(bytes, &at, &code) || !take(bytes, &at, &a.out) ||
        !take(bytes, &at, &a.err)) {
      ADD_FAILURE() << file << ": cut short or damaged after " << answers.size() << " answers";
      return {};
    }
    a.exit_code = std::atoi(code.c_str());
    answers.push_back(a);
  }
  // A file cut exactly between two answers parses without error; only the count shows the loss.
  if (answers.size() != static_cast<std::size_t>(kAgreementLines)) {
    ADD_FAILURE() << file << ": " << answers.size() << " answers, not " << kAgreementLines;
    return {};
  }
  return answers;
}

}  // namespace e2e

// The POSIX program's error stream: what it writes, and streams that cannot be written.
#include <elf.h>
#include <libintl.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "harness.h"

namespace e2e {
namespace {

// Whatever the error stream is, the exit code is the answer, and no signal
// ends the run.
TEST(ErrorStream, CannotBeWritten) {
  CaseDir d;
  d.file("whole.dat", 2048);
  d.file("part.dat", 2000);
  struct Case {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{"-512", "whole.dat"}, 0},
      {{"-512", "part.dat"}, 1},
      {{"-512", "none.dat"}, 2},
      {{}, 2},
  };
  for (ErrorStream err : {ErrorStream::kClosed, ErrorStream::kBrokenPipe, ErrorStream::kFull,
                          ErrorStream::kNearlyFullPipe}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(static_cast<int>(err));
      RunOptions o;
      o.err = err;
      Outcome r = sizemod(c.args, d.path(), o);
      EXPECT_EQ(r.exit_code, c.code);
      EXPECT_EQ(r.out, "");
    }
  }
}

// A pipe that does not block, with less room than the banner takes: the
// banner's one write fails whole (EAGAIN), and the next text fits.
TEST(ErrorStream, ANonBlockingPipeGetsWholeTextsOrNone) {
  CaseDir d;
  RunOptions o;
  o.err = ErrorStream::kNearlyFullPipe;
  expect_run(sizemod({}, d.path(), o), 2, to_cp932_crlf(kArgumentCount));
}

// Faults from the error stream itself, one write at a time: strace answers
// the chosen write calls in place of the system. A short or interrupted
// write is carried on from the first byte not written, each byte once and
// in order; a failed write stops the writing at once, never retried; and
// the exit code is the answer all the same. The size line and the result
// line are one write each.
TEST(ErrorStream, WriteFaults) {
  if (emulated()) GTEST_SKIP() << kTracesTheEmulator;
  CaseDir d;
  d.file("part.dat", 1000);
  const std::string first = size_line("1000", "512"), second = result_line(1);
  const std::string all = first + second;
  struct Case {
    const char* fault;
    const char* inject;  // strace's -e inject= for write
    std::string expected;
  } cases[] = {
      // strace answers an injected call without making it: the bytes it says
      // were written never reach the file, so what comes out is the rest.
      {"a 1-byte short write first", "retval=1:when=1", all.substr(1)},
      {"a short write in the middle of a line", "retval=20:when=1", all.substr(20)},
      {"a short write of the second line", "retval=5:when=2", first + second.substr(5)},
      {"a write that returns 0", "retval=0:when=1", second},
      {"a write interrupted once (EINTR)", "error=EINTR:when=1", all},
      // A stream that has failed once fails again, as real ones do; and one
      // that fails only once shows that the failed bytes are never written
      // again.
      {"EPERM from the first write on", "error=EPERM:when=1+", ""},
      {"EPERM once, on the first write", "error=EPERM:when=1", second},
      {"EPERM from a later write on", "error=EPERM:when=2+", first},
      {"EIO from the first write on", "error=EIO:when=1+", ""},
      {"EIO once, on a later write", "error=EIO:when=2", first},
      {"EIO from a later write on", "error=EIO:when=2+", first},
      {"EFBIG from the first write on", "error=EFBIG:when=1+", ""},
      {"EFBIG once, on the first write", "error=EFBIG:when=1", second},
      {"EFBIG from a later write on", "error=EFBIG:when=2+", first},
  };
  auto injected = [&](const char* inject, const std::vector<std::string>& args) {
    return sizemod_traced({"-e", "trace=write,execve", "-e", std::string("inject=write:") + inject},
                          args, d.path())
        .run;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    expect_run(injected(c.inject, {"-512", "part.dat"}), 1, c.expected);
  }
  // Each text is one write, the banner too: a failure drops all of it, and
  // the next text is one more attempt; a short write is carried on.
  const std::string banner = to_cp932_crlf(kBanner), count = to_cp932_crlf(kArgumentCount);
  struct BannerCase {
    const char* fault;
    const char* inject;
    std::string expected;
  } banner_cases[] = {
      {"EIO on the banner's write", "error=EIO:when=1", count},
      {"EAGAIN on the banner's write", "error=EAGAIN:when=1", count},
      {"a short write of the banner", "retval=100:when=1", banner.substr(100) + count},
      {"a short write that leaves one byte of the banner",
       nullptr,  // retval: all but the last byte
       banner.substr(banner.size() - 1) + count},
  };
  const std::string all_but_one = "retval=" + std::to_string(banner.size() - 1) + ":when=1";
  for (const BannerCase& c : banner_cases) {
    SCOPED_TRACE(c.fault);
    expect_run(injected(c.inject != nullptr ? c.inject : all_but_one.c_str(), {}), 2, c.expected);
  }
  // A write that takes no byte ends the writing even where errno still says
  // EINTR from an earlier call (here the lookup's): only a write that failed
  // was interrupted. Only the calls on the name and on the error file are
  // answered (-P), not a dynamic loader's own; strace follows those paths
  // only, so this run is its own. A sanitizer build's leak check cannot run
  // under ptrace.
  RunOptions traced;
  traced.env = {"ASAN_OPTIONS=detect_leaks=0"};
  const std::string script =
      "exec strace -qq -o /dev/null -P \"$1\" -P \"$(readlink -f /proc/self/fd/2)\" "
      "-e trace=write,newfstatat -e inject=newfstatat:error=EINTR "
      "-e inject=write:retval=0:when=1 \"$0\" \"$1\"";
  expect_run(
      run_process({"/bin/sh", "-c", script, g_options.tool, "/nonexistent.dat"}, d.path(), traced),
      2, "");
}

// The file size limit: the write that reaches it is cut short there, the
// next one fails (EFBIG), and no signal ends the run.
TEST(ErrorStream, FileSizeLimit) {
  CaseDir d;
  d.file("part.dat", 1000);
  const std::string all = size_line("1000", "512") + result_line(1);
  RunOptions limited;
  limited.file_size_limit = 60;
  expect_run(sizemod({"-512", "part.dat"}, d.path(), limited), 1, all.substr(0, 60));
  d.file("whole.dat", 1024);
  expect_run(sizemod({"-512", "whole.dat"}, d.path(), limited), 0,
             answer("1024", "512", 0).substr(0, 60));
}

// This process under a locale built in locpath, for as long as it lives:
// LOCPATH names the folder, and then is given back as it was (unset if it
// was unset), with the C locale.
class InLocales {
 public:
  explicit InLocales(const std::string& locpath) {
    const char* set = getenv("LOCPATH");
    was_set_ = set != nullptr;
    if (was_set_) before_ = set;
    setenv("LOCPATH", host_locales(locpath).c_str(), 1);
  }
  InLocales(const InLocales&) = delete;
  InLocales& operator=(const InLocales&) = delete;
  ~InLocales() {
    std::setlocale(LC_ALL, "C");
    if (was_set_) {
      setenv("LOCPATH", before_.c_str(), 1);
    } else {
      unsetenv("LOCPATH");
    }
  }

 private:
  bool was_set_ = false;
  std::string before_;
};

// strerror(ENOENT) in this process under locale name, built in locpath
// ("" for the C locale's).
std::string system_text(const std::string& locpath, const char* name) {
  if (locpath.empty()) return strerror(ENOENT);
  std::string text;
  {
    const InLocales in(locpath);
    EXPECT_NE(std::setlocale(LC_ALL, name), nullptr) << name;
    text = strerror(ENOENT);
  }
  EXPECT_NE(text, strerror(ENOENT)) << "no system texts in " << name << " (Debian's libc-l10n)";
  return text;
}

// Whether the program is linked statically: it has no program interpreter.
bool is_static(const std::string& program) {
  const std::string elf = read_file(program);
  Elf64_Ehdr header;
  if (elf.size() < sizeof header) return false;
  std::memcpy(&header, elf.data(), sizeof header);
  for (int i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr ph;
    const std::size_t at = header.e_phoff + static_cast<std::size_t>(i) * header.e_phentsize;
    if (at + sizeof ph > elf.size()) return false;
    std::memcpy(&ph, elf.data() + at, sizeof ph);
    if (ph.p_type == PT_INTERP) return false;
  }
  return true;
}

// The static program opens no shared object on the way to its answer: one
// would be the system's C library, loaded beside the program's own. Where
// it may not read locale data at all (a code set its name settles, a text in
// no UTF-8), it opens no file whatever.
void expect_loads_nothing(const std::vector<std::string>& args, const std::string& cwd,
                          RunOptions o, bool may_read_locale) {
  static const bool checked = is_static(g_options.tool);
  if (!checked) return;  // the sanitizer and coverage builds link dynamically
  if (emulated()) {      // said once, for the rows that come here
    static bool said = false;
    if (!said) std::fprintf(stderr, "note: no open calls checked: %s\n", kTracesTheEmulator);
    said = true;
    return;
  }
  const Traced t = sizemod_traced({"-e", "trace=open,openat,openat2,execve"}, args, cwd, o);
  EXPECT_EQ(t.calls.find(".so"), std::string::npos) << t.calls;
  if (!may_read_locale) {
    EXPECT_EQ(t.calls.find("open"), std::string::npos) << t.calls;
  }
}

enum Form { kUtf8, kShiftJis, kEucJp };
struct EncodingCase {
  const char* row;
  std::vector<std::string> env;
  Form form;
  std::string text;          // the system's text for ENOENT, as expected
  bool asks_system = false;  // the name does not settle the code set
};

// The size line, the banner and a failed lookup, in the case's encoding,
// and no shared object loaded on the way.
void expect_texts(const EncodingCase& c, const CaseDir& d) {
  SCOPED_TRACE(c.row);
  RunOptions o;
  o.env = c.env;
  auto as = [&](const std::string& text) {
    return c.form == kUtf8 ? text : c.form == kEucJp ? to_euc_jp(text) : to_cp932_crlf(text);
  };
  expect_run(sizemod({"-512", "part.dat"}, d.path(), o), 1,
             as("対象ファイルサイズ 1000bytes/レコードサイズ 512bytes\nReturnCode(1)\n"));
  expect_run(sizemod({}, d.path(), o), 2, as(std::string(kBanner) + kArgumentCount));
  const std::string line_end = c.form == kShiftJis ? "\r\n" : "\n";
  const std::string text = c.form == kShiftJis ? crlf(c.text) : c.text;
  expect_run(sizemod({"-512", "missing.dat"}, d.path(), o), 2,
             "error(2)" + text + line_end + "ReturnCode(2):");
  expect_loads_nothing({"-512", "missing.dat"}, d.path(), o, c.asks_system || c.form == kUtf8);
}

// The texts come in the encoding the locale's name gives, in POSIX's order
// (the first of LC_ALL, LC_CTYPE and LANG that is set and not empty): a
// Shift_JIS code set gives the Windows program's bytes, with CR LF; an EUC-JP
// one EUC-JP with LF; any other case UTF-8 with LF. The system's text for a
// failed lookup is in the user's language only in a UTF-8 locale, and
// otherwise the C locale's English, so that one stream has one encoding and
// nothing is loaded to convert it.
TEST(ErrorStream, TextsInTheUsersEncoding) {
  const std::string utf8 = private_locale("ja_JP", "UTF-8", "ja_JP.UTF-8");
  const std::string sjis = private_locale("ja_JP", "SHIFT_JIS", "ja_JP.SJIS");
  const std::string euc = private_locale("ja_JP", "EUC-JP", "ja_JP.eucJP");
  const std::string latin1 = private_locale("en_US", "ISO-8859-1", "en_US.ISO-8859-1");
  // Translated languages (Debian's libc-l10n) in code sets that are not
  // UTF-8, one sorting before it and one after.
  const std::string german = private_locale("de_DE", "ISO-8859-1", "de_DE.ISO-8859-1");
  const std::string vietnamese = private_locale("vi_VN", "VISCII", "vi_VN.VISCII");
  // The system's own C.UTF-8 is in this machine's byte order: a program of
  // the other order gets one of its own.
  const std::string c_utf8 = private_locale("C", "UTF-8", "C.UTF-8");
  ASSERT_TRUE(!utf8.empty() && !sjis.empty() && !euc.empty() && !latin1.empty() &&
              !german.empty() && !vietnamese.empty() && !c_utf8.empty())
      << "localedef failed";
  for (const std::string language : {"de", "vi"}) {
    ASSERT_EQ(access(("/usr/share/locale/" + language + "/LC_MESSAGES/libc.mo").c_str(), R_OK), 0)
        << "no system texts in " << language << " (Debian's libc-l10n)";
  }
  const EncodingCase cases[] = {
      {"no variable set", {"LC_ALL=", "LC_CTYPE=", "LANG="}, kUtf8, system_text("", "")},
      {"C.UTF-8", {"LC_ALL=C.UTF-8"}, kUtf8, system_text("", "")},
      {"ja_JP.UTF-8",
       {"LOCPATH=" + utf8, "LC_ALL=ja_JP.UTF-8"},
       kUtf8,
       system_text(utf8, "ja_JP.UTF-8")},
      // The user's language still, as neither names a catalogue by a path:
      // a "." in LANGUAGE, a digit in the messages locale's modifier (which
      // the system drops, finding ja_JP.UTF-8).
      {"LANGUAGE with a \".\" and no \"/\"",
       {"LOCPATH=" + utf8, "LC_ALL=ja_JP.UTF-8", "LANGUAGE=ja_JP.UTF-8"},
       kUtf8,
       system_text(utf8, "ja_JP.UTF-8")},
      {"ja_JP.UTF-8@x0",
       {"LOCPATH=" + utf8, "LC_ALL=ja_JP.UTF-8@x0"},
       kUtf8,
       system_text(utf8, "ja_JP.UTF-8@x0")},
      // A translation in any other code set would need a converter module
      // loaded at run time: the C locale's English instead.
      {"ja_JP.SJIS: English system text",
       {"LOCPATH=" + sjis, "LC_ALL=ja_JP.SJIS"},
       kShiftJis,
       system_text("", "")},
      {"ja_JP.eucJP: English system text",
       {"LOCPATH=" + euc, "LC_ALL=ja_JP.eucJP"},
       kEucJp,
       system_text("", "")},
      {"EUC-JP by other names", {"LC_ALL=ja_JP.ujis"}, kEucJp, system_text("", "")},
      {"EUC-JP spelled out", {"LC_ALL=ja_JP.EUC-JP"}, kEucJp, system_text("", "")},
      {"ISO-8859-1 gets UTF-8",
       {"LOCPATH=" + latin1, "LC_ALL=en_US.ISO-8859-1"},
       kUtf8,
       system_text("", "")},
      {"a translated language in ISO-8859-1: English",
       {"LOCPATH=" + german, "LC_ALL=de_DE.ISO-8859-1"},
       kUtf8,
       system_text("", "")},
      {"a translated language in a code set after UTF-8 (VISCII): English",
       {"LOCPATH=" + vietnamese, "LC_ALL=vi_VN.VISCII"},
       kUtf8,
       system_text("", "")},
      {"a \".\" after the \"@\" begins no code set",
       {"LC_ALL=ja_JP@x.SJIS"},
       kUtf8,
       system_text("", "")},
      {"LANG alone", {"LC_ALL=", "LC_CTYPE=", "LANG=ja_JP.SJIS"}, kShiftJis, system_text("", "")},
      {"LC_CTYPE before LANG",
       {"LC_ALL=", "LC_CTYPE=C.UTF-8", "LANG=ja_JP.SJIS"},
       kUtf8,
       system_text("", "")},
      {"LC_ALL before LC_CTYPE",
       {"LC_ALL=ja_JP.SJIS", "LC_CTYPE=C.UTF-8"},
       kShiftJis,
       system_text("", "")},
      {"Shift_JIS by other names", {"LC_ALL=ja_JP.Windows-31J"}, kShiftJis, system_text("", "")},
      {"cp932 with a modifier", {"LC_ALL=ja_JP.cp932@x"}, kShiftJis, system_text("", "")},
      {"a locale that is not there", {"LC_ALL=xx_XX.UTF-8"}, kUtf8, system_text("", "")},
      // OUTPUT_CHARSET would have the C library convert its texts to another
      // code set, with a module it loads: the stream's UTF-8 all the same.
      {"OUTPUT_CHARSET=EUC-JP",
       {"LOCPATH=" + utf8, "LC_ALL=ja_JP.UTF-8", "OUTPUT_CHARSET=EUC-JP"},
       kUtf8,
       system_text(utf8, "ja_JP.UTF-8")},
      {"OUTPUT_CHARSET=UTF-16, the language from LANGUAGE",
       {"LOCPATH=" + c_utf8, "LC_ALL=C.UTF-8", "LANGUAGE=ja", "OUTPUT_CHARSET=UTF-16"},
       kUtf8,
       system_text(utf8, "ja_JP.UTF-8")},
  };
  CaseDir d;
  d.file("part.dat", 1000);
  for (const EncodingCase& c : cases) expect_texts(c, d);
}

// The folders a system keeps the C library's converter list in, whose
// names for code sets decide whether the one an alias gives ("ja_JP" is
// "ja_JP.eucJP") is that of the locale's data ("EUC-JP").
enum class ListFolder { kOwn, kLib64, kLib, kNone };
struct Layout {
  const char* name;
  ListFolder folder;
  // Another list in /usr/lib64/gconv, whose aliases lead eucJP and MS932
  // elsewhere, which the C library would read before its own if it were
  // named to it.
  bool other_in_lib64 = false;
};
constexpr Layout kLayouts[] = {
    {"Debian (/usr/lib/TRIPLET/gconv)", ListFolder::kOwn},
    {"Debian, another list in /usr/lib64/gconv", ListFolder::kOwn, true},
    {"Fedora, RHEL (/usr/lib64/gconv)", ListFolder::kLib64},
    {"Arch (/usr/lib/gconv)", ListFolder::kLib},
    {"no list in any of those folders", ListFolder::kNone},
};

// The folder of the converter list that the program's C library looks in,
// as the build asked that library ("" where the harness was not told).
const std::string& own_list_folder() {
  return g_options.libc_gconv;
}

// Where this machine holds the program's converter list: its own folder, or
// the one the emulator names to it (GCONV_PATH=, a target's C library
// unpacked); "" for none.
std::string list_on_this_machine() {
  const std::string own = own_list_folder();
  if (!own.empty() && access((own + "/gconv-modules").c_str(), R_OK) == 0) return own;
  const std::string key = "GCONV_PATH=";
  const std::size_t at = g_options.emulator.find(key);
  if (at == std::string::npos) return "";
  const std::size_t from = at + key.size();
  return g_options.emulator.substr(from, g_options.emulator.find(' ', from) - from);
}

// The shell lines that give the mount namespace a layout: /usr is an overlay
// whose upper layer is a tmpfs on "$0", so that folders made for the run
// are the run's alone; the list is bound at the layout's folder, the other
// list (in the folder other) where the layout has it, and every other
// folder the program could find one in is empty.
std::string layout_script(const Layout& layout, const std::string& list, const std::string& other) {
  const ListFolder folder = layout.folder;
  const std::string own = own_list_folder();
  std::string script =
      "set -e; mount -t tmpfs sizemod \"$0\"; mkdir \"$0/up\" \"$0/work\" \"$0/empty\"; "
      "mount -t overlay overlay -o \"lowerdir=/usr,upperdir=$0/up,workdir=$0/work\" /usr || exit "
      "99; "
      "mkdir -p '" +
      own + "' /usr/lib64/gconv /usr/lib/gconv; ";
  const char* at = folder == ListFolder::kLib64 ? "/usr/lib64/gconv"
                   : folder == ListFolder::kLib ? "/usr/lib/gconv"
                                                : nullptr;
  if (at != nullptr) script += "mount --bind '" + list + "' " + at + "; ";
  if (folder == ListFolder::kOwn && list != own)
    script += "mount --bind '" + list + "' '" + own + "'; ";
  if (folder != ListFolder::kOwn) script += "mount --bind \"$0/empty\" '" + own + "'; ";
  if (layout.other_in_lib64) script += "mount --bind '" + other + "' /usr/lib64/gconv; ";
  if (folder != ListFolder::kLib64 && !layout.other_in_lib64)
    script += "mount --bind \"$0/empty\" /usr/lib64/gconv; ";
  if (folder != ListFolder::kLib) script += "mount --bind \"$0/empty\" /usr/lib/gconv; ";
  return script;
}

// What `locale charmap` says of a locale's code set on this machine, its
// own converter list in place, as a form of the error stream.
Form charmap_form(const std::vector<std::string>& env) {
  std::string command = "env";
  for (const std::string& setting : env) command += " '" + setting + "'";
  FILE* pipe = popen((command + " locale charmap 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) fail_call("popen locale charmap");
  char line[64] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  pclose(pipe);
  const std::string charmap = read ? std::string(line, strcspn(line, "\n")) : "";
  if (charmap == "EUC-JP") return kEucJp;
  if (charmap == "WINDOWS-31J" || charmap == "SHIFT_JIS") return kShiftJis;
  return kUtf8;
}

// Where the locale's name does not say its code set (none at all, an alias,
// a name the tool does not know), the code set is the one the system gives
// the locale it selects, as `locale charmap` gives it: here a ja_JP made the
// way the C library defines it, in EUC-JP, which the system's aliases
// ja_JP, japanese and japanese.euc all lead to, the same under names next
// to "C" and "POSIX", and WINDOWS-31J under a name of its own. The same on
// each system's layout of the converter list, which says the code set names
// an alias gives and the data gives are one, and nothing loaded; where the
// list is in none of those folders, a locale whose name or alias spells its
// code set otherwise than its data is refused, and the stream is UTF-8.
// Another list in /usr/lib64/gconv beside the C library's own is not read.
// Without a mount namespace (not root, or none allowed), the rows run on
// this machine's own layout only.
TEST(ErrorStream, TheSystemGivesTheCodeSetTheNameDoesNot) {
  CaseDir d;
  d.file("part.dat", 1000);
  d.dir("mnt");
  // In the program's byte order, and in this machine's for locale charmap.
  const std::string folder = d.path() + "/locales";
  auto locales = [](const std::string& dir, const std::string& order) {
    const std::string localedef = "localedef " + order;
    return "mkdir -p '" + dir + "' && " + localedef + " -i ja_JP -f EUC-JP '" + dir +
           "/ja_JP' && " + localedef + " -i ja_JP -f WINDOWS-31J '" + dir +
           "/ja_JP.MS932' && cp -R '" + dir + "/ja_JP' '" + dir + "/Dx' && cp -R '" + dir +
           "/ja_JP' '" + dir + "/POSIY'";
  };
  std::string build = locales(folder, locale_byte_order());
  if (host_locales(folder) != folder) build += " && " + locales(host_locales(folder), "");
  std::system((build + " >/dev/null 2>&1").c_str());
  if (access((folder + "/ja_JP").c_str(), F_OK) != 0 ||
      access((folder + "/ja_JP.MS932").c_str(), F_OK) != 0) {
    GTEST_SKIP() << "localedef cannot build ja_JP in EUC-JP and WINDOWS-31J here";
  }
  const std::string aliases = read_file("/usr/share/locale/locale.alias");
  for (const char* alias : {"japanese\tja_JP.eucJP", "japanese.euc\tja_JP.eucJP"}) {
    ASSERT_NE(aliases.find(alias), std::string::npos) << "the system's aliases lack " << alias;
  }
  ASSERT_FALSE(own_list_folder().empty())
      << "--libc-gconv= not given: the build's SIZEMOD_LIBC_GCONV";
  const std::string list = list_on_this_machine();
  ASSERT_FALSE(list.empty()) << "no converter list for " << g_options.tool << " on this machine";
  struct Row {
    const char* name;
    std::vector<std::string> env;
    Form form;
    bool spells_code_set;  // the name or its alias, and so the list decides
  };
  const std::vector<Row> rows = {
      {"ja_JP", {"LC_ALL=", "LC_CTYPE=", "LANG=ja_JP"}, kEucJp, true},
      {"japanese", {"LC_ALL=", "LC_CTYPE=japanese", "LANG="}, kEucJp, true},
      {"japanese.euc", {"LC_ALL=japanese.euc"}, kEucJp, true},
      {"ja_JP.MS932", {"LC_ALL=ja_JP.MS932"}, kShiftJis, true},
      // Names one byte past "C" and "POSIX", which only those two names
      // whole may settle; no alias, so the data alone decides.
      {"Dx", {"LC_ALL=Dx"}, kEucJp, false},
      {"POSIY", {"LC_ALL=POSIY"}, kEucJp, false},
      // A code set longer, folded, than any name the tool knows, which the
      // system still resolves (to ja_JP, in EUC-JP).
      {"ja_JP.euc+++++++++++++jp", {"LC_ALL=ja_JP.euc+++++++++++++jp"}, kEucJp, true},
  };
  for (const Row& row : rows) {
    std::vector<std::string> host = row.env;
    host.push_back("LOCPATH=" + host_locales(folder));
    EXPECT_EQ(charmap_form(host), row.form) << row.name << ": locale charmap says otherwise";
  }
  // No such locale: the name decides, as before.
  const EncodingCase missing = {
      "japanese, not installed", {"LC_ALL=japanese"}, kUtf8, system_text("", ""), true};
  expect_texts(missing, d);
  // The layouts, each in a mount namespace of its own.
  std::string no_namespace = geteuid() != 0 ? "not root, which a mount namespace needs" : "";
  const std::string text = "対象ファイルサイズ 1000bytes/レコードサイズ 512bytes\nReturnCode(1)\n";
  const bool trace = !emulated() && is_static(g_options.tool);
  const std::string log = d.path() + "/opens";
  d.dir("other");
  write_file(d.path() + "/other/gconv-modules",
             "alias\tEUCJP//\tISO-8859-1//\nalias\tMS932//\tISO-8859-1//\n");
  for (const Layout& layout : kLayouts) {
    if (!no_namespace.empty()) break;
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(layout.name) + ", " + row.name);
      std::string script =
          layout_script(layout, list, d.path() + "/other") + "export LOCPATH='" + folder + "'";
      for (const std::string& setting : row.env) script += " '" + setting + "'";
      script += "; exec ";
      if (trace) script += "strace -f -qq -o '" + log + "' -e trace=open,openat,openat2 ";
      script += "\"$@\" -512 part.dat";
      const Outcome r = sizemod_in_mount_namespace(script, d.path() + "/mnt", d.path());
      if (no_mount_namespace(r) || r.exit_code == 99) {
        no_namespace = no_mount_namespace(r) ? "no mount namespace here: " + r.err
                                             : "no overlay can be mounted here: " + r.err;
        break;
      }
      const Form form =
          layout.folder == ListFolder::kNone && row.spells_code_set ? kUtf8 : row.form;
      expect_run(r, 1,
                 form == kUtf8    ? text
                 : form == kEucJp ? to_euc_jp(text)
                                  : to_cp932_crlf(text));
      if (trace) {
        const std::string opens = read_file(log);
        EXPECT_EQ(opens.find(".so"), std::string::npos) << opens;
      }
    }
  }
  if (!no_namespace.empty()) {
    // This machine's own layout: the program's own folder holds the list.
    if (list == own_list_folder()) {
      for (const Row& row : rows) {
        std::vector<std::string> env = row.env;
        env.push_back("LOCPATH=" + folder);
        expect_texts({row.name, env, row.form, system_text("", ""), true}, d);
      }
    }
    GTEST_SKIP() << "the layouts of the converter list not run: " << no_namespace
                 << (list == own_list_folder()
                         ? "; the rows ran on this machine's own layout"
                         : "; nor the rows: the program's own folder holds no list here");
  }
}

// A message catalogue whose header gives charset, with text for ENOENT.
std::string catalogue(const std::string& charset, const std::string& text) {
  const std::string header = "Content-Type: text/plain; charset=" + charset + "\n";
  const std::string key = strerror(ENOENT);
  std::string mo;
  auto word = [&](std::size_t v) {
    for (int i = 0; i < 4; ++i) mo += static_cast<char>(v >> (8 * i) & 0xFF);
  };
  // Magic, revision, two strings, their tables at 28 and 44, no hash table;
  // the strings from 60 on: "", the key, then the header and the text.
  const std::size_t at = 60;
  for (std::size_t v : {0x950412deu, 0u, 2u, 28u, 44u, 0u, 0u}) word(v);
  word(0);
  word(at);
  word(key.size());
  word(at + 1);
  word(header.size());
  word(at + 1 + key.size() + 1);
  word(text.size());
  word(at + 1 + key.size() + 1 + header.size() + 1);
  mo += std::string(1, '\0') + key + '\0' + header + '\0' + text + '\0';
  return mo;
}

// A catalogue that LANGUAGE names by a path, in a code set the C library
// would convert with a module it loads: the C locale's English, and nothing
// loaded.
TEST(ErrorStream, NoCatalogueByPath) {
  CaseDir d;
  d.dir("ko");
  d.dir("ko/LC_MESSAGES");
  write_file(d.path() + "/ko/LC_MESSAGES/libc.mo",
             catalogue("EUC-KR", convert("파일이 없습니다", "UTF-8", "EUC-KR")));
  d.file("part.dat", 1000);
  const EncodingCase c = {"LANGUAGE=../../../CASE/ko",
                          {"LC_ALL=C.UTF-8", "LANGUAGE=../../.." + d.path() + "/ko"},
                          kUtf8,
                          strerror(ENOENT)};
  expect_texts(c, d);
}

// A converter list of the user's own in folder: a gconv-modules of these
// lines, and MARK.so, which they name, whose constructor leaves a file when
// it is loaded. Returns that file's path.
std::string marker_module(const std::string& folder, const std::string& lines) {
  const std::string marker = folder + "/module-ran";
  write_file(folder + "/mark.c",
             "#include <fcntl.h>\n#include <unistd.h>\n"
             "__attribute__((constructor)) static void ran(void) {\n"
             "  close(open(\"" +
                 marker +
                 "\", O_WRONLY | O_CREAT, 0644));\n}\n"
                 // A module's two entries, which refuse every conversion.
                 "int gconv_init(void* step) { (void)step; return 1; }\n"
                 "int gconv(void) { return 1; }\n");
  write_file(folder + "/gconv-modules", lines);
  const std::string build =
      "cc -shared -fPIC -o '" + folder + "/MARK.so' '" + folder + "/mark.c' 2>&1";
  EXPECT_EQ(std::system(build.c_str()), 0) << build;
  return marker;
}

// A converter list of the user's own (GCONV_PATH) with a module for the code
// set that OUTPUT_CHARSET names: the module never runs (its constructor
// would leave a file), and the text is the catalogue's UTF-8.
TEST(ErrorStream, NoConverterModuleOfTheUsersRuns) {
  if (emulated()) GTEST_SKIP() << "the test's module is built for this machine, not the program's";
  CaseDir d;
  d.file("part.dat", 1000);
  const std::string marker =
      marker_module(d.path(), "module INTERNAL MARK// MARK 1\nmodule MARK// INTERNAL MARK 1\n");
  const std::string utf8 = private_locale("ja_JP", "UTF-8", "ja_JP.UTF-8");
  ASSERT_FALSE(utf8.empty()) << "localedef failed";
  const EncodingCase c = {
      "GCONV_PATH=CASE OUTPUT_CHARSET=MARK",
      {"LOCPATH=" + utf8, "LC_ALL=ja_JP.UTF-8", "GCONV_PATH=" + d.path(), "OUTPUT_CHARSET=MARK"},
      kUtf8,
      system_text(utf8, "ja_JP.UTF-8")};
  expect_texts(c, d);
  EXPECT_NE(access(marker.c_str(), F_OK), 0) << "the module in GCONV_PATH ran";
}

// What this machine's C library gives for a message under C.UTF-8 (built in
// locpath) and LANGUAGE=language: the text for code, in UTF-8, or with code
// 0 the header of the catalogue it reads.
std::string in_language(const std::string& locpath, const std::string& language, int code) {
  const InLocales in(locpath);
  EXPECT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  setenv("LANGUAGE", language.c_str(), 1);
  std::string text = code == 0 ? dgettext("libc", "") : strerror(code);
  unsetenv("LANGUAGE");
  return text;
}

// A catalogue of the C library's in a code set other than UTF-8 (en_GB's is
// US-ASCII) has the C library convert a text it translates, and the
// converter list it reads for that could name a module of the user's:
// GCONV_PATH names one for every other code set the catalogues are in. For each
// error en_GB translates, then for every catalogue installed with the
// first error it translates, the lookup fails with that error (strace
// answers it): the text is the catalogue's, in UTF-8 as this machine's C
// library gives it; the module never runs; the static program opens no
// shared object.
TEST(ErrorStream, NoConverterModuleRunsForAnyCatalogue) {
  if (emulated()) GTEST_SKIP() << kTracesTheEmulator;
  const std::string c_utf8 = private_locale("C", "UTF-8", "C.UTF-8");
  ASSERT_FALSE(c_utf8.empty()) << "localedef failed";
  struct Row {
    std::string language;
    int code;
  };
  // Operation canceled (125) and Level 2 not synchronized (45).
  std::vector<Row> rows = {{"en_GB", ECANCELED}, {"en_GB", EL2NSYNC}};
  std::string lines = "module ANSI_X3.4-1968// ISO-10646/UTF8/ MARK 1\n";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/share/locale", error)) {
    const std::string language = entry.path().filename();
    if (access((entry.path().string() + "/LC_MESSAGES/libc.mo").c_str(), R_OK) != 0) continue;
    const std::string header = in_language(c_utf8, language, 0);
    const std::size_t at = header.find("charset=");
    ASSERT_NE(at, std::string::npos) << language << ": " << header;
    const std::string charset = header.substr(at + 8, header.find_first_of(" \n", at) - at - 8);
    // A UTF-8 catalogue is read as it is, and a module from UTF-8 would
    // stand in the way of the C.UTF-8 locale itself.
    if (strcasecmp(charset.c_str(), "UTF-8") != 0) {
      lines += "module " + charset + "// ISO-10646/UTF8/ MARK 1\nmodule " + charset +
               "// INTERNAL MARK 1\n";
    }
    int code = 1;
    while (code < 200 && in_language(c_utf8, language, code) == strerror(code)) ++code;
    ASSERT_LT(code, 200) << language << "'s catalogue translates no error";
    rows.push_back({language, code});
  }
  ASSERT_GT(rows.size(), 3u) << "no catalogues of the C library (Debian's libc-l10n)";
  CaseDir d;
  const std::string file = d.file("part.dat", 1000);
  const std::string marker = marker_module(d.path(), lines);
  const bool is_static_program = is_static(g_options.tool);
  for (const Row& row : rows) {
    const std::string code = std::to_string(row.code);
    SCOPED_TRACE(row.language + ", error " + code);
    const std::string text = in_language(c_utf8, row.language, row.code);
    if (row.language == "en_GB") {
      EXPECT_NE(text, strerror(row.code)) << "not translated";
    }
    RunOptions o;
    o.env = {"LOCPATH=" + c_utf8, "LC_ALL=C.UTF-8", "LANGUAGE=" + row.language,
             "GCONV_PATH=" + d.path()};
    unlink(marker.c_str());  // left by an earlier row
    const std::string inject = "inject=newfstatat:error=" + code + ":when=1";
    Outcome r;
    if (is_static_program) {
      // The lookup is the program's first fstatat.
      const Traced t =
          sizemod_traced({"-e", "trace=open,openat,openat2,execve,newfstatat", "-e", inject},
                         {"-512", file}, d.path(), o);
      EXPECT_EQ(t.calls.find(".so"), std::string::npos) << t.calls;
      r = t.run;
    } else {
      // A dynamic program's loader makes calls of its own first: only those
      // on the name are answered (-P). The settings go to the program alone
      // (-E): strace writes the error's text in the same language.
      std::vector<std::string> argv{"/usr/bin/env",     "strace", "-qq", "-o",
                                    "/dev/null",        "-P",     file,  "-e",
                                    "trace=newfstatat", "-e",     inject};
      o.env.push_back("ASAN_OPTIONS=detect_leaks=0");
      for (const std::string& setting : o.env) argv.insert(argv.end(), {"-E", setting});
      argv.insert(argv.end(), {g_options.tool, "-512", file});
      r = run_process(argv, d.path());
    }
    expect_run(r, 2, "error(" + code + ")" + text + "\nReturnCode(2):");
    EXPECT_TRUE(test_support::try_convert(r.err, "UTF-8", "UTF-8").has_value()) << "not UTF-8";
    EXPECT_NE(access(marker.c_str(), F_OK), 0) << "the module in GCONV_PATH ran";
  }
}

}  // namespace
}  // namespace e2e

// The message tables of both READMEs and both man pages list every text the
// tool can print, exactly as the catalogue holds it, and nothing else; each
// README sends its reader to the man page the build renders.
//
// A table row starts with the text as a reader sees it, decoded from code page
// 932 with iconv. Conversions are shown as placeholders: N for a number ("%d",
// "%I64u") and MESSAGE for the system's text ("%s"). A text of several lines
// gives one row per line. The usage banner's lines stand, in order, in an
// example block of the same section.
//   README:   | `text` | meaning | what to do |, under the table's own header;
//             the banner has a row for its first line as well
//   man page: .TP, then .B "text" (font escapes and \- \e \& allowed); the
//             section's first example block (.EX) is the banner
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue_text.h"
#include "messages.h"
#include "test_support.h"

namespace {

using sizemod::Message;

void replace_all(std::string& s, std::string_view from, std::string_view to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A catalogue text as the documents show it, one string per line.
std::vector<std::string> shown_lines(std::string_view cp932) {
  std::string s = test_support::cp932_to_utf8(cp932);
  replace_all(s, "%I64u", "N");
  replace_all(s, "%d", "N");
  replace_all(s, "%s", "MESSAGE");
  return split_lines(s);
}

std::vector<std::string> non_empty(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

// The cells every table must hold: each line of each text, the banner by its
// first line only.
std::vector<std::string> expected_cells() {
  std::vector<std::string> cells;
  for (std::size_t i = 0; i < sizemod::kMessageCount; ++i) {
    const Message message = static_cast<Message>(i);
    std::vector<std::string> lines = non_empty(shown_lines(test_support::catalogue_text(message)));
    if (message == Message::kUsage) lines.resize(1);
    cells.insert(cells.end(), lines.begin(), lines.end());
  }
  return cells;
}

// Undoes the roff escapes the man pages use in the table and its banner block.
std::string unroff(std::string s) {
  for (std::string_view font : {"\\fB", "\\fI", "\\fR", "\\fP"}) replace_all(s, font, "");
  replace_all(s, "\\-", "-");
  replace_all(s, "\\&", "");
  replace_all(s, "\\e", "\\");
  return s;
}

struct Document {
  const char* path;     // under the source folder
  const char* heading;  // the line that opens the message section
  bool roff;
  const char* header;  // README: the table's header row
};

void PrintTo(const Document& d, std::ostream* os) {
  *os << d.path;
}

// A file under the source folder, whole.
std::string read_source(const std::string& path) {
  std::ifstream in(std::string(SIZEMOD_SOURCE_DIR) + "/" + path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

struct Section {
  std::vector<std::string> cells;  // first cell of each row
  std::vector<std::string> lines;  // every line, roff escapes undone
};

Section read_section(const Document& doc) {
  std::vector<std::string> lines = split_lines(read_source(doc.path));
  const std::string_view next = doc.roff ? ".SH " : "## ";
  Section section;
  bool on = false;
  bool header = false;
  int examples = 0;  // example blocks opened so far
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line == doc.heading) {
      on = true;
      continue;
    }
    if (!on) continue;
    if (line.compare(0, next.size(), next) == 0) break;
    section.lines.push_back(doc.roff ? unroff(line) : line);
    if (!doc.roff && line == doc.header) header = true;
    if (!doc.roff && line.compare(0, 3, "| `") == 0) {
      std::size_t end = line.find("` |", 3);
      if (end != std::string::npos) section.cells.push_back(line.substr(3, end - 3));
      // text, meaning, what to do: three cells, none of them empty.
      EXPECT_TRUE(line.size() > 2 && line.substr(line.size() - 2) == " |" &&
                  std::count(line.begin(), line.end(), '|') == 4 &&
                  line.find("|  |") == std::string::npos)
          << doc.path << ": a row of other than three cells: " << line;
    }
    if (doc.roff && line == ".EX" && ++examples == 1 && i + 1 < lines.size()) {
      section.cells.push_back(unroff(lines[i + 1]));
    }
    if (doc.roff && line == ".TP" && i + 1 < lines.size() &&
        lines[i + 1].compare(0, 3, ".B ") == 0) {
      std::string cell = lines[i + 1].substr(3);
      if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') {
        cell = cell.substr(1, cell.size() - 2);
      }
      section.cells.push_back(unroff(cell));
    }
  }
  EXPECT_TRUE(on) << doc.path << " has no line " << doc.heading;
  EXPECT_TRUE(doc.roff || header) << doc.path << " has no table header " << doc.header;
  return section;
}

class MessageTable : public testing::TestWithParam<Document> {};

TEST_P(MessageTable, HoldsEveryTextOfTheCatalogueAndNoOther) {
  Section section = read_section(GetParam());
  std::vector<std::string> expected = expected_cells();
  for (const std::string& cell : expected) {
    EXPECT_NE(std::find(section.cells.begin(), section.cells.end(), cell), section.cells.end())
        << "no row for: " << cell;
  }
  for (const std::string& cell : section.cells) {
    EXPECT_NE(std::find(expected.begin(), expected.end(), cell), expected.end())
        << "a row for a text the tool does not print: " << cell;
  }
}

TEST_P(MessageTable, ShowsTheUsageBannerLineByLine) {
  Section section = read_section(GetParam());
  std::vector<std::string> banner =
      non_empty(shown_lines(test_support::catalogue_text(Message::kUsage)));
  std::vector<std::string> shown = non_empty(section.lines);
  auto at = std::search(shown.begin(), shown.end(), banner.begin(), banner.end());
  EXPECT_TRUE(at != shown.end()) << "the banner's lines are not shown in order, from: "
                                 << banner[0];
}

const Document kDocuments[] = {
    {"README.md", "## Messages", false, "| Text | Meaning | What to do |"},
    {"README.ja.md", "## メッセージ", false, "| メッセージ | 意味 | 対処 |"},
    {"doc/sizemod.1.in", ".SH DIAGNOSTICS", true, ""},
    {"doc/sizemod.ja.1.in", ".SH 診断", true, ""},
};

std::string document_name(const testing::TestParamInfo<Document>& info) {
  std::string name = info.param.path;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Documents, MessageTable, testing::ValuesIn(kDocuments), document_name);

// A README names the page a build renders (man -l shows a template with its
// @PROJECT_VERSION@ unfilled), in the folder its own set-up command builds
// into; this build renders it at the same place in its own folder.
TEST(Readme, NamesTheRenderedManPage) {
  const struct {
    const char* readme;
    const char* page;  // under the build folder
  } kReadmes[] = {{"README.md", "doc/sizemod.1"}, {"README.ja.md", "doc/sizemod.ja.1"}};
  for (const auto& r : kReadmes) {
    const std::string text = read_source(r.readme);
    EXPECT_NE(text.find("cmake -S . -B build"), std::string::npos) << r.readme;
    EXPECT_NE(text.find(std::string("man -l build/") + r.page), std::string::npos)
        << r.readme << " does not name build/" << r.page;
    EXPECT_EQ(text.find(".1.in"), std::string::npos) << r.readme << " names a man page template";
    EXPECT_TRUE(std::ifstream(std::string(SIZEMOD_BINARY_DIR) + "/" + r.page))
        << "the build renders no " << r.page;
  }
}

}  // namespace

// The Windows program as a file: its version resource and manifest, and the batch example.
#include "harness.h"

namespace e2e {
namespace {

TEST(Program, VersionResource) {
  Outcome r = run_process(
      {"/usr/bin/env", "wine", native_path(g_options.version_info), native_path(g_options.tool)},
      g_scratch);
  EXPECT_EQ(r.exit_code, 0);
  // The helper prints through the C runtime, whose text mode ends lines in CR LF.
  EXPECT_EQ(
      r.out,
      "FixedFileVersion=" + g_options.version_quad + "\r\n" +
          "FixedProductVersion=" + g_options.version_quad + "\r\n" +
          "FileDescription=Tells whether a file's size is a whole multiple of a record size\r\n"
          "FileVersion=" +
          g_options.version + "\r\n" +
          "OriginalFilename=sizemod.exe\r\n"
          "ProductName=sizemod\r\n"
          "ProductVersion=" +
          g_options.version + "\r\n");
}

// Wine does not act on a manifest, so its elements are read back from the
// built program.
TEST(Program, Manifest) {
  Outcome r = run_process(
      {"/usr/bin/env", "wine", native_path(g_options.manifest), native_path(g_options.tool)},
      g_scratch);
  ASSERT_EQ(r.exit_code, 0) << "no single manifest resource";
  const std::string& m = r.out;
  for (const char* element : {
           "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
           "<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>",  // Windows 7
           "<supportedOS Id=\"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}\"/>",  // 8
           "<supportedOS Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"/>",  // 8.1
           "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",  // 10 and 11
           "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true"
           "</longPathAware>",
       }) {
    EXPECT_NE(m.find(element), std::string::npos) << element;
  }
  // The tool names no code page of its own: it works in UTF-16.
  EXPECT_EQ(m.find("activeCodePage"), std::string::npos);
}

TEST(Program, BatchFileBranchesOnTheExitCode) {
  CaseDir d;
  d.file("whole.dat", 2048);
  d.file("part.dat", 2000);
  std::string script = read_file(g_options.batch);
  ASSERT_FALSE(script.empty()) << g_options.batch;
  // Run as checked out: .gitattributes keeps batch files in CR LF, which
  // cmd.exe needs to find its labels reliably.
  for (std::size_t at = script.find('\n'); at != std::string::npos;
       at = script.find('\n', at + 1)) {
    ASSERT_TRUE(at > 0 && script[at - 1] == '\r')
        << g_options.batch << ": LF without CR at byte " << at;
  }
  write_file(d.path() + "/check.bat", script);
  setenv("SIZEMOD", native_path(g_options.tool).c_str(), 1);
  struct Case {
    const char* file;
    std::string says;
  } cases[] = {
      {"whole.dat", "whole.dat: whole records"},
      {"part.dat", "part.dat: partial record at the end"},
      {"none.dat", "none.dat: cannot check"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Outcome o = run_process({"/usr/bin/env", "wine", "cmd", "/c", "check.bat", c.file}, d.path());
    EXPECT_NE(o.out.find(c.says), std::string::npos) << o.out;
  }
}

}  // namespace
}  // namespace e2e

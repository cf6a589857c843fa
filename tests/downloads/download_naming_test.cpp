#include <gtest/gtest.h>

#include <fstream>

#include "config/compiled_values.hpp"
#include "src/downloads/download_link.hpp"
#include "src/downloads/download_task.hpp"
#include "src/downloads/file_naming.hpp"
#include "src/downloads/unique_file.hpp"
#include "tests/support/test_support.hpp"

namespace velmor {
namespace {

const std::string service(compiled_values.service_domain);
const std::string sharepoint(compiled_values.sharepoint_domain);

TEST(IsDownloadUrl, RecognisesServiceAndSharePointLinks) {
  struct Case {
    std::string scheme;
    std::optional<std::string> host;
    std::string path;
    std::optional<std::string> query;
    bool expected;
  };
  const Case cases[] = {
      {"https", service, "/api/files/abc", "sig=xyz", true},
      {"https", "a.b." + service, "/api/files/abc", "sig=xyz", true},
      {"https", "evil" + service, "/api/files/abc", "sig=xyz", false},
      {"http", service, "/api/files/abc", "sig=xyz", false},
      {"https", service, "/api/files", "sig=xyz", false},
      {"https", service, "/api/files/", "sig=xyz", true},
      {"https", service, "/api/file-download", "expires=1&sig=", true},
      {"https", service, "/api/file-download/x", "sig=1", false},
      {"https", service, "/api/files/abc", "SIG=1", false},
      {"https", service, "/api/files/abc", "xsig=1", false},
      {"https", service, "/api/files/abc", "signature=1", false},
      {"https", service, "/api/files/abc", "a=1&sig", true},
      {"https", service, "/api/files/abc", "&&sig=1", true},
      {"https", service, "/api/files/abc", "%73ig=1", false},
      {"https", service, "/api/files/abc", std::nullopt, false},
      {"https", service, "/api/files/abc", "", false},
      {"https", "team." + sharepoint, "/sites/team/_layouts/15/Download.aspx", std::nullopt, true},
      {"https", "team." + sharepoint, "/sites/team/_layouts/15/download.aspx", "UniqueId=1", true},
      {"https", "team." + sharepoint, "/download.aspx.txt", std::nullopt, false},
      {"https", sharepoint, "/download.aspx", std::nullopt, false},
      {"http", "team." + sharepoint, "/download.aspx", std::nullopt, false},
      {"https", std::nullopt, "/api/files/abc", "sig=1", false},
      {"https", service, "/API/files/abc", "sig=1", false},
      {"https", service, "/api/file-download", "sig=1", true},
      {"https", service, "/api/file-downloads", "sig=1", false},
      {"https", service, "/x/api/files/abc", "sig=1", false},
      {"https", "team.evil" + service, "/api/files/abc", "sig=1", false},
      {"https", "evil" + sharepoint, "/download.aspx", std::nullopt, false},
      {"https", "a.b." + sharepoint, "/DOWNLOAD.ASPX", "sig=1", true},
      {"https", service, "/download.aspx", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scheme + "://" + c.host.value_or("(none)") + c.path + "?" +
                 c.query.value_or("(none)"));
    std::optional<std::string_view> host, query;
    if (c.host) host = *c.host;
    if (c.query) query = *c.query;
    EXPECT_EQ(is_download_url(c.scheme, host, c.path, query), c.expected);
  }
}

TEST(DownloadFileName, FollowsContentDispositionAndPath) {
  struct Case {
    std::optional<std::string> header;
    std::string path;
    std::string expected;
  };
  const Case cases[] = {
      {R"(attachment; filename="report.pdf")", "/api/files/x", "report.pdf"},
      {"attachment; filename=old.pdf; filename*=UTF-8''%E2%82%AC%20rates.pdf", "/x",
       "\u20AC rates.pdf"},
      {"attachment; filename*=UTF-8''%E2%82%AC%20rates.pdf; filename=old.pdf", "/x",
       "\u20AC rates.pdf"},
      {"attachment; filename=a.pdf; filename=b.pdf", "/x", "b.pdf"},
      {"attachment; filename*=plain.pdf", "/api/files/from-path.txt", "from-path.txt"},
      {R"(attachment; filename="")", "/api/files/from-path.txt", "download"},
      {R"(attachment; FileName = ""quoted.pdf"")", "/x", "quoted.pdf"},
      {R"(attachment; filename="a;b.pdf")", "/x", "a"},
      {R"(filename*="UTF-8''x.pdf")", "/x", "x.pdf_"},
      {std::nullopt, "/api/files/abc%20def.docx", "abc def.docx"},
      {std::nullopt, "/api/files/", "download"},
      {std::nullopt, "", "download"},
      {R"(attachment; filename="..\..\evil.exe")", "/x", "evil.exe"},
      {R"(attachment; filename="../../evil.exe")", "/x", "evil.exe"},
      {"attachment; filename=con:tab?.txt", "/x", "con_tab_.txt"},
      {"attachment; filename=\"a\tb.txt\"", "/x", "a_b.txt"},
      {"attachment; filename=\"report. . .\"", "/x", "report"},
      {"attachment; filename=\"   \"", "/x", "download"},
      {"attachment; filename=\"\u3000wide\u00A0\u2003\"", "/x", "wide"},
      {"attachment; filename=\"\xC2\x85name.txt\"", "/x", "_name.txt"},
      {"attachment", "/api/files/plain.bin", "plain.bin"},
      {"inline; name=x", "/api/files/%E2%82", "\uFFFD"},
      {"attachment; filename*=UTF-8''", "/api/files/from-path.txt", "download"},
      {"attachment; FILENAME* = UTF-8''a%2Fb.pdf; filename=c.pdf", "/x", "b.pdf"},
      {"attachment; filename*=UTF-8'en'a.pdf; filename=c.pdf", "/x", "c.pdf"},  // no "''": skipped
      {"attachment;\u2003filename\u00A0=\u3000x.pdf", "/x", "x.pdf"},
      {R"(attachment; filename="a=b.pdf")", "/x", "a=b.pdf"},
      {"attachment; =x.pdf; filename", "/api/files/from-path.txt", "from-path.txt"},
      {std::nullopt, "/api/files/a%5Cb.txt", "b.txt"},
      {std::nullopt, "/api/files/a%2Fb%3F.txt", "b_.txt"},
      {std::nullopt, "/api/files/%2E%2E", "download"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header.value_or("(no header)") + " | " + c.path);
    std::optional<std::string_view> header;
    if (c.header) header = *c.header;
    EXPECT_EQ(download_file_name(header, c.path), c.expected);
  }
}

TEST(PercentDecodeLossy, DecodesHexPairsOnly) {
  EXPECT_EQ(percent_decode_lossy("%E2%82"), "\uFFFD");
  EXPECT_EQ(percent_decode_lossy("%zz"), "%zz");
  EXPECT_EQ(percent_decode_lossy("100%"), "100%");
  EXPECT_EQ(percent_decode_lossy("50%2"), "50%2");
  EXPECT_EQ(percent_decode_lossy("a+b%2Bc%2b"), "a+b+c+");
  EXPECT_EQ(percent_decode_lossy("%F0%9F%98%80!"), "\U0001F600!");
  EXPECT_EQ(percent_decode_lossy("%FF%41"), "\uFFFDA");
  EXPECT_EQ(percent_decode_lossy("%ED%A0%80"), "\uFFFD\uFFFD\uFFFD");  // a surrogate is no UTF-8
}

TEST(SanitizeFileName, ReplacesControlsAndReservedCharacters) {
  EXPECT_EQ(sanitize_file_name("a<b>c:d\"e|f?g*h"), "a_b_c_d_e_f_g_h");
  EXPECT_EQ(sanitize_file_name(std::string("x\0y\x1F\x7F", 5) + "\u0080\u009F\u00A0"),
            "x_y__"
            "__\u00A0");
  EXPECT_EQ(sanitize_file_name("dir/name\\x"), "dir/name\\x");
  EXPECT_EQ(sanitize_file_name("\u20AC.pdf"), "\u20AC.pdf");
}

TEST(NumberedFileName, NumbersBeforeTheLastDot) {
  EXPECT_EQ(numbered_file_name("report.pdf", 2), "report (2).pdf");
  EXPECT_EQ(numbered_file_name("archive.tar.gz", 2), "archive.tar (2).gz");
  EXPECT_EQ(numbered_file_name(".profile", 2), ".profile (2)");
  EXPECT_EQ(numbered_file_name("README", 999), "README (999)");
  EXPECT_EQ(numbered_file_name("trailing.", 3), "trailing (3).");
}

TEST(HasOpenableExtension, LowersTheLastExtension) {
  EXPECT_TRUE(has_openable_extension("/home/u/Downloads/report.pdf"));
  EXPECT_TRUE(has_openable_extension("/home/u/Downloads/REPORT.PDF"));
  EXPECT_TRUE(has_openable_extension("/d/archive.tar.zip"));
  EXPECT_FALSE(has_openable_extension("/home/u/Downloads/data.bin"));
  EXPECT_FALSE(has_openable_extension("/home/u/Downloads/pdf"));
  EXPECT_FALSE(has_openable_extension("/home/u/Downloads/ends."));
  EXPECT_FALSE(has_openable_extension("/home/u.pdf/README"));
  EXPECT_EQ(OPENABLE_EXTENSIONS.size(), 30u);
}

void touch(const std::filesystem::path& path) { std::ofstream(path) << "taken"; }

TEST(CreateUniqueFile, TakesTheFirstFreeName) {
  testing::TempDir dir;
  struct Case {
    std::vector<std::string> existing;
    std::string name;
    std::string created;
  };
  const Case cases[] = {
      {{}, "report.pdf", "report.pdf"},
      {{"report.pdf"}, "report.pdf", "report (2).pdf"},
      {{"report.pdf", "report (2).pdf"}, "report.pdf", "report (3).pdf"},
      {{"archive.tar.gz"}, "archive.tar.gz", "archive.tar (2).gz"},
      {{".profile"}, ".profile", ".profile (2)"},
      {{"README"}, "README", "README (2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::path folder = dir.path() / std::to_string(&c - cases);
    std::filesystem::create_directory(folder);
    for (const auto& name : c.existing) touch(folder / name);
    auto created = create_unique_file(folder, c.name);
    ASSERT_TRUE(created) << created.error().message();
    EXPECT_EQ(created->path, folder / c.created);
    EXPECT_TRUE(created->file.is_open());
    for (const auto& name : c.existing) {
      std::ifstream in(folder / name);
      std::string text;
      in >> text;
      EXPECT_EQ(text, "taken");
    }
  }
}

TEST(CreateUniqueFile, AllNineHundredNinetyNineNamesTaken) {
  testing::TempDir dir;
  touch(dir.path() / "report.pdf");
  for (int n = 2; n <= 999; ++n) touch(dir.path() / numbered_file_name("report.pdf", n));
  auto created = create_unique_file(dir.path(), "report.pdf");
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().kind(), ErrorKind::already_exists);
  EXPECT_EQ(created.error().message(), "report.pdf");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "report (1000).pdf"));
}

TEST(CreateUniqueFile, OtherFailuresEndAtOnce) {
  testing::TempDir dir;
  touch(dir.path() / "not-a-folder");
  auto created = create_unique_file(dir.path() / "not-a-folder", "report.pdf");
  ASSERT_FALSE(created);
  EXPECT_NE(created.error().kind(), ErrorKind::already_exists);

  auto missing = create_unique_file(dir.path() / "missing", "report.pdf");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), ErrorKind::not_found);
}

}  // namespace
}  // namespace velmor

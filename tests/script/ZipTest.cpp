// The zip object: archives written and read back through scripts, hostile
// archives made by hand, and gzip files.
#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <filesystem>
#include <random>
#include <set>

#include "plugin/javascript/core/Tjob.h"
#include "plugin/javascript/util/ScriptUtilGlobals.h"
#include "plugin/javascript/util/TSkinZip.h"
#include "tests/script/ScriptTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace mirvanel;
using namespace std::chrono_literals;
using mirvanel::test::OutputLine;
using mirvanel::test::RecordingWindow;

namespace {

// Runs body as init's body; the lines it wrote.
std::vector<std::string> RunScript(const std::string& body) {
  RecordingWindow window;
  ScriptSetup setup;
  setup.addGlobals = [](TJSEngine& engine) { return ScriptUtilGlobals::Add(engine); };
  Tjob job(window.target(), "var plug_zentrava = { init: function(blog) { " + body + " } };", std::string(), setup);
  window.setJob(&job);
  EXPECT_TRUE(job.Start() && job.waitFinished(60s));
  auto lines = window.lines();
  std::vector<std::string> out;
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) out.push_back(lines[i].text);
  if (!lines.empty() && lines.back().type != 2) out.push_back("last: " + lines.back().text);
  return out;
}

std::string Q(const std::string& text) { return "'" + text + "'"; }

std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

// An archive with the given raw entry names (stored as written).
void WriteRawZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_TRUE(zf);
  for (const auto& [name, data] : entries) {
    zip_fileinfo zi{};
    ASSERT_EQ(zipOpenNewFileInZip64(zf, name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0), ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zf, data.data(), static_cast<unsigned>(data.size())), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(zf), ZIP_OK);
  }
  ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);
}

// An archive whose one entry keeps its sizes only in the zip64 field, as
// entries of 4 GiB and more do; made by hand so the test stays small.
std::string Zip64Archive(const std::string& name, const std::string& data) {
  std::string packed(compressBound(static_cast<uLong>(data.size())) + 64, '\0');
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(packed.data());
  z.avail_out = static_cast<uInt>(packed.size());
  deflate(&z, Z_FINISH);
  packed.resize(z.total_out);
  deflateEnd(&z);
  auto le = [](std::string& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
  std::string extra;
  le(extra, 1, 2), le(extra, 16, 2), le(extra, data.size(), 8), le(extra, packed.size(), 8);
  std::string zip;
  le(zip, 0x04034b50, 4), le(zip, 45, 2), le(zip, 0, 2), le(zip, 8, 2), le(zip, 0, 2), le(zip, 0x5821, 2);
  le(zip, crc, 4), le(zip, 0xFFFFFFFF, 4), le(zip, 0xFFFFFFFF, 4), le(zip, name.size(), 2), le(zip, extra.size(), 2);
  zip += name + extra + packed;
  std::size_t central = zip.size();
  le(zip, 0x02014b50, 4), le(zip, 45, 2), le(zip, 45, 2), le(zip, 0, 2), le(zip, 8, 2), le(zip, 0, 2);
  le(zip, 0x5821, 2), le(zip, crc, 4), le(zip, 0xFFFFFFFF, 4), le(zip, 0xFFFFFFFF, 4), le(zip, name.size(), 2);
  le(zip, extra.size(), 2), le(zip, 0, 2), le(zip, 0, 2), le(zip, 0, 2), le(zip, 0, 4), le(zip, 0, 4);
  zip += name + extra;
  std::size_t centralSize = zip.size() - central;
  le(zip, 0x06054b50, 4), le(zip, 0, 2), le(zip, 0, 2), le(zip, 1, 2), le(zip, 1, 2), le(zip, centralSize, 4);
  le(zip, central, 4), le(zip, 0, 2);
  return zip;
}

std::set<std::string> Tree(const std::string& root) {
  std::set<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    out.insert(std::filesystem::relative(e.path(), root).string() + (e.is_directory() ? "/" : ""));
  return out;
}

TEST(TJSzip, TwoAddsExtractByteExactWithAndWithoutPaths) {
  test::TempDir dir;
  std::string big = RandomBytes(100000, 1), small = "작은 파일";
  test::WriteFile(dir.file("big.bin"), big);
  test::WriteFile(dir.file("small.txt"), small);
  auto out = RunScript("var z = myutil.newzip(); z.zipfile = " + Q(dir.file("a.zip")) + ";"
                 "var starts = [], blocks = 0;"
                 "z.ZipOnProgress = function(kind, count, file) { if (kind == ptZipStart) starts.push(count);"
                 "  else if (kind == ptZipping) blocks += count; return 0; };"
                 "document.writeln(z.addtozipfile(" + Q(dir.file("big.bin")) + ", 'data\\\\big.bin') + ',' +"
                 " z.addtozipfile(" + Q(dir.file("small.txt")) + ", '문서/작은.txt') + ',' +"
                 " z.addtozipfile(" + Q(dir.file("none")) + ", 'x') + ',' + starts.join('+') + ',' + blocks);"
                 "z.unzipfile = z.zipfile;"
                 "var listed = [];"
                 "z.ZipOnListFile = function(name, time, ratio, size, csize) { listed.push(name + ':' + size); };"
                 "document.writeln(z.listunzfiles() + ' ' + listed.join(' '));"
                 "document.writeln(z.unzipallto(" + Q(dir.file("tree")) + "));"
                 "z.uzwithoutpath = true; document.writeln(z.unzipallto(" + Q(dir.file("flat")) + "));"
                 "document.writeln(z.unzipallto('WriteToMemStream'));");
  EXPECT_EQ(out, (std::vector<std::string>{"0,0,-1,100000+13,100013", "true data/big.bin:100000 문서/작은.txt:13",
                                           "True", "True", "True"}));
  EXPECT_EQ(test::ReadFile(dir.file("tree/data/big.bin")), big);
  EXPECT_EQ(test::ReadFile(dir.file("tree/문서/작은.txt")), small);
  EXPECT_EQ(Tree(dir.file("flat")), (std::set<std::string>{"big.bin", "작은.txt"}));
  EXPECT_EQ(test::ReadFile(dir.file("flat/big.bin")), big);
}

TEST(TJSzip, HostileNamesWriteNothingOutside) {
  test::TempDir dir;
  std::string longName = std::string(100, 'a') + "/" + std::string(100, 'b') + "/" + std::string(98, 'c');
  WriteRawZip(dir.file("evil.zip"), {{"../x", "1"},
                                     {"/tmp/mirvanel-zip-slip-x", "2"},
                                     {"..\\x", "3"},
                                     {"C:\\x", "4"},
                                     {"ok/../../x", "5"},
                                     {longName, "6"},
                                     {"fine.txt", "7"}});
  std::filesystem::create_directories(dir.file("out"));
  auto out = RunScript("var z = myutil.newzip(); z.unzipfile = " + Q(dir.file("evil.zip")) + ";"
                 "document.writeln(z.unzipallto(" + Q(dir.file("out")) + "));");
  EXPECT_EQ(out, (std::vector<std::string>{"True"}));
  EXPECT_EQ(Tree(dir.path()), (std::set<std::string>{"evil.zip", "out/", "out/fine.txt", "out/" + std::string(100, 'a') + "/",
                                                     "out/" + std::string(100, 'a') + "/" + std::string(100, 'b') + "/",
                                                     "out/" + longName}));
  EXPECT_FALSE(std::filesystem::exists("/tmp/mirvanel-zip-slip-x"));
  EXPECT_EQ(test::ReadFile(dir.file("out/" + longName)), "6");
}

TEST(TJSzip, ACorruptedEntryGivesFalse) {
  test::TempDir dir;
  std::string data = RandomBytes(50000, 2);
  WriteRawZip(dir.file("c.zip"), {{"a.bin", data}});
  std::string bytes = test::ReadFile(dir.file("c.zip"));
  std::size_t at = bytes.find("a.bin") + 5 + 20000;  // inside the compressed data
  bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
  test::WriteFile(dir.file("c.zip"), bytes);
  auto out = RunScript("var z = myutil.newzip(); z.unzipfile = " + Q(dir.file("c.zip")) + ";"
                 "document.writeln(z.unzipallto(" + Q(dir.file("out")) + ") + ',' + z.unzipallto('WriteToMemStream'));");
  EXPECT_EQ(out, (std::vector<std::string>{"false,false"}));
}

TEST(TJSzip, OverwriteOffKeepsTargetsAndGivesTrue) {
  test::TempDir dir;
  WriteRawZip(dir.file("o.zip"), {{"first.txt", "new1"}, {"second.txt", "new2"}});
  std::filesystem::create_directories(dir.file("out"));
  test::WriteFile(dir.file("out/first.txt"), "old");
  auto out = RunScript("var z = myutil.newzip(); z.unzipfile = " + Q(dir.file("o.zip")) + "; z.uzoverwrite = false;"
                 "document.writeln(z.unzipallto(" + Q(dir.file("out")) + "));"
                 "z.uzoverwrite = true; var asked = [];"
                 "z.ZipOnUnzipFile = function(time, size, csize, target) { asked.push(size); return 1; };"
                 "document.writeln(z.unzipallto(" + Q(dir.file("out")) + ") + ' ' + asked.join());");
  EXPECT_EQ(out, (std::vector<std::string>{"True", "true 4"}));
  EXPECT_EQ(Tree(dir.file("out")), (std::set<std::string>{"first.txt"}));
  EXPECT_EQ(test::ReadFile(dir.file("out/first.txt")), "old");
}

TEST(TJSzip, ProgressHookAbortsAndHookErrorsReachTheScript) {
  test::TempDir dir;
  WriteRawZip(dir.file("p.zip"), {{"a.bin", RandomBytes(40000, 3)}, {"b.bin", "b"}});
  auto out = RunScript("var z = myutil.newzip(); z.unzipfile = " + Q(dir.file("p.zip")) + "; var n = 0;"
                 "z.ZipOnProgress = function(kind, count, file) { n++; return 1; };"
                 "document.writeln(z.unzipallto(" + Q(dir.file("out")) + ") + ',' + n);"
                 "z.ZipOnProgress = function() { throw new Error('hook broke'); };"
                 "try { z.unzipallto(" + Q(dir.file("out")) + "); } catch (e) { document.writeln('caught ' + e.message); }");
  EXPECT_EQ(out, (std::vector<std::string>{"false,1", "caught hook broke"}));
  EXPECT_FALSE(std::filesystem::exists(dir.file("out/b.bin")));
}

TEST(TJSzip, RatioOfALargeEntryIsRight) {
  test::TempDir dir;
  std::string zeros(30 * 1024 * 1024, '\0');
  std::string mixed = RandomBytes(30 * 1024 * 1024, 4);
  WriteRawZip(dir.file("r.zip"), {{"zeros", zeros}, {"random", mixed}});
  auto out = RunScript("var z = myutil.newzip(); z.unzipfile = " + Q(dir.file("r.zip")) + ";"
                 "z.ZipOnListFile = function(name, time, ratio, size, csize) {"
                 "  document.writeln(name + ' ' + ratio + ' ' + size + ' ' + (ratio == Math.floor(csize * 100 / size))); };"
                 "z.listunzfiles();");
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], "zeros 0 31457280 true");
  EXPECT_EQ(out[1], "random 100 31457280 true");
}

TEST(TJSzip, GzipLevelsOutsideTheRangeCompressAtSix) {
  test::TempDir dir;
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "line " + std::to_string(i % 97) + " 가나다\n";
  test::WriteFile(dir.file("t.txt"), text);
  auto out = RunScript("var z = myutil.newzip(); var r = [];"
                 "[0, 6, 12, 1].forEach(function(level) { r.push(z.gzip_compress(" + Q(dir.file("t.txt")) + ", " +
                 Q(dir.path() + "/t") + " + level + '.gz', level)); });"
                 "r.push(z.gzip_uncompress(" + Q(dir.file("t6.gz")) + ", " + Q(dir.file("back.txt")) + "));"
                 "r.push(z.gzip_uncompress(" + Q(dir.file("none.gz")) + ", " + Q(dir.file("none.txt")) + "));"
                 "r.push(z.gzip_compress(" + Q(dir.file("t.txt")) + ", " + Q(dir.file("t.txt")) + ", 6));"
                 "r.push(z.gzip_compress(" + Q(dir.file("missing")) + ", " + Q(dir.file("m.gz")) + ", 6));"
                 "document.writeln(r.join('|'));");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], "|||||can't gzopen " + dir.file("none.gz") + "|can't gzopen " + dir.file("t.txt") +
                        "|open error: 2");
  EXPECT_EQ(test::ReadFile(dir.file("t0.gz")), test::ReadFile(dir.file("t6.gz")));
  EXPECT_EQ(test::ReadFile(dir.file("t12.gz")), test::ReadFile(dir.file("t6.gz")));
  EXPECT_NE(test::ReadFile(dir.file("t1.gz")), test::ReadFile(dir.file("t6.gz")));
  EXPECT_EQ(test::ReadFile(dir.file("back.txt")), text);
  EXPECT_EQ(test::ReadFile(dir.file("t.txt")), text);
  EXPECT_FALSE(std::filesystem::exists(dir.file("none.txt")));
}

TEST(TJSzip, SizesKeptInTheZip64FieldAreRead) {
  test::TempDir dir;
  std::string data = RandomBytes(70000, 5) + std::string(50000, 'z');
  test::WriteFile(dir.file("z64.zip"), Zip64Archive("big.bin", data));
  std::string broken = Zip64Archive("big.bin", data);
  broken[broken.size() / 2] = static_cast<char>(broken[broken.size() / 2] ^ 0x21);
  test::WriteFile(dir.file("broken.zip"), broken);
  auto out = RunScript("var z = myutil.newzip(); z.unzipfile = " + Q(dir.file("z64.zip")) + ";"
                       "z.ZipOnListFile = function(name, time, ratio, size, csize) { document.writeln(name + ' ' + size); };"
                       "z.listunzfiles(); document.writeln(z.unzipallto(" + Q(dir.file("out")) + "));"
                       "z.unzipfile = " + Q(dir.file("broken.zip")) + ";"
                       "document.writeln(z.unzipallto('WriteToMemStream'));");
  EXPECT_EQ(out, (std::vector<std::string>{"big.bin 120000", "True", "False"}));
  EXPECT_EQ(test::ReadFile(dir.file("out/big.bin")), data);
}

TEST(TSkinZip, HostileNames) {
  for (const char* name : {"../x", "/x", "\\x", "..\\x", "C:\\x", "c:x", "a/../../x", "a\\..\\x", "..", ""})
    EXPECT_TRUE(TSkinZip::IsHostileName(name)) << name;
  for (const char* name : {"x", "a/b", "a..b/c", "...", "a/.../b", ".x"}) EXPECT_FALSE(TSkinZip::IsHostileName(name)) << name;
}

}  // namespace

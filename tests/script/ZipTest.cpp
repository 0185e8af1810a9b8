// The zip object: archives written and read back through scripts, hostile
// archives made by hand, and gzip files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <set>

#include "plugin/javascript/core/Tjob.h"
#include "plugin/javascript/util/ScriptUtilGlobals.h"
#include "plugin/javascript/util/TSkinZip.h"
#include "plugin/javascript/util/TargetFolder.h"
#include "tests/script/Deflated.h"
#include "tests/script/ScriptTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace mirvanel;
using namespace std::chrono_literals;
using namespace std::string_literals;
using mirvanel::test::OutputLine;
using mirvanel::test::RecordingWindow;

namespace {

// Runs body as init's body; the lines it wrote.
std::vector<std::string> RunScript(const std::string& body) {
  // Wraps the body the same way UtilRun does but waits up to 60 seconds, failing the test if the
  // job does not finish.
  RecordingWindow window;
  ScriptSetup setup;
  setup.addGlobals = [](TJSEngine& engine) { return ScriptUtilGlobals::Add(engine); };
  Tjob job(window.target(), "var plug_zentrava = { init: function(blog) { " + body + " } };", std::string(), setup);
  window.setJob(&job);
  EXPECT_TRUE(job.Start() && job.waitFinished(60s));
  auto lines = window.lines();
  std::vector<std::string> out;
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) out.push_back(lines[i].text);
  // A last line of any type other than 2 is added as 'last: ...', so a script that ended on an
  // error shows the error in the result.
  if (!lines.empty() && lines.back().type != 2) out.push_back("last: " + lines.back().text);
  return out;
}

std::string Q(const std::string& text) { return "'" + text + "'"; }

// The fixed seed gives each test the same data on every run. Each byte is the low 8 bits of one
// mt19937 draw.
std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

struct RawEntry {
  std::string name;
  std::string data;
  // Unix mode in the external attributes ("made by" Unix); none when absent.
  std::optional<unsigned> mode = std::nullopt;
};

// An archive with the given raw entry names (stored as written, NUL bytes
// included: minizip takes C strings, so those are patched in afterwards).
void WriteRawZip(const std::string& path, const std::vector<RawEntry>& entries) {
  // 0x01 must not appear anywhere else in the archive bytes next to the name's text, or the search
  // below patches the wrong place. The count check catches any extra match.
  constexpr char kNulStandIn = '\x01';
  zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_TRUE(zf);
  for (const auto& e : entries) {
    zip_fileinfo zi{};
    // The mode sits in the high 16 bits of the external attributes. A made-by value with high byte
    // 3 marks a Unix entry, and its low byte 20 is the spec version. With no mode, both are 0.
    zi.external_fa = e.mode ? static_cast<uLong>(*e.mode) << 16 : 0;
    const uLong madeBy = e.mode ? (3u << 8) | 20u : 0;
    std::string name = e.name;
    std::replace(name.begin(), name.end(), '\0', kNulStandIn);
    // Raw deflate (-MAX_WBITS) at level 6 with no password. madeBy is passed so that the mode is
    // read as Unix.
    ASSERT_EQ(zipOpenNewFileInZip4_64(zf, name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0,
                                      -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, madeBy, 0, 0),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zf, e.data.data(), static_cast<unsigned>(e.data.size())), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(zf), ZIP_OK);
  }
  ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);
  std::string bytes = test::ReadFile(path);
  for (const auto& e : entries) {
    if (e.name.find('\0') == std::string::npos) continue;
    std::string standIn = e.name;
    std::replace(standIn.begin(), standIn.end(), '\0', kNulStandIn);
    int patched = 0;
    // Each replacement has the same length as the text it replaces. Searching again from at + 1
    // finds the next copy, which should be the other header.
    for (std::size_t at = bytes.find(standIn); at != std::string::npos; at = bytes.find(standIn, at + 1), ++patched)
      bytes.replace(at, standIn.size(), e.name);
    ASSERT_EQ(patched, 2) << "the local and the central header each name the entry once";
  }
  test::WriteFile(path, bytes);
}

// An archive whose one entry keeps its sizes only in the zip64 field, as
// entries of 4 GiB and more do; made by hand so the test stays small.
// claimedPacked, when set, is the compressed size the field states.
std::string Zip64Archive(const std::string& name, const std::string& data, std::uint64_t claimedPacked = 0) {
  // The bytes are built field by field: a local header whose 32-bit sizes are 0xFFFFFFFF, the
  // zip64 extra field (id 1, 16 bytes: size, then compressed size), the raw deflate data, one
  // central header and an end record that points back to it.
  std::string packed = test::Deflate(data, -MAX_WBITS);
  // Writes v little-endian into the given number of bytes.
  auto le = [](std::string& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
  std::string extra;
  // A non-zero claimedPacked replaces the true compressed size, so a test can state a size the
  // file cannot hold.
  le(extra, 1, 2), le(extra, 16, 2), le(extra, data.size(), 8), le(extra, claimedPacked ? claimedPacked : packed.size(), 8);
  std::string zip;
  // Version 45 is the one zip64 needs, and method 8 is deflate.
  le(zip, 0x04034b50, 4), le(zip, 45, 2), le(zip, 0, 2), le(zip, 8, 2), le(zip, 0, 2), le(zip, 0x5821, 2);
  le(zip, crc, 4), le(zip, 0xFFFFFFFF, 4), le(zip, 0xFFFFFFFF, 4), le(zip, name.size(), 2), le(zip, extra.size(), 2);
  zip += name + extra + packed;
  std::size_t central = zip.size();
  le(zip, 0x02014b50, 4), le(zip, 45, 2), le(zip, 45, 2), le(zip, 0, 2), le(zip, 8, 2), le(zip, 0, 2);
  le(zip, 0x5821, 2), le(zip, crc, 4), le(zip, 0xFFFFFFFF, 4), le(zip, 0xFFFFFFFF, 4), le(zip, name.size(), 2);
  le(zip, extra.size(), 2), le(zip, 0, 2), le(zip, 0, 2), le(zip, 0, 2), le(zip, 0, 4), le(zip, 0, 4);
  zip += name + extra;
  std::size_t centralSize = zip.size() - central;
  // The end record gives disk 0, one entry on this disk and in total, the central directory's size
  // and offset, and no comment.
  le(zip, 0x06054b50, 4), le(zip, 0, 2), le(zip, 0, 2), le(zip, 1, 2), le(zip, 1, 2), le(zip, centralSize, 4);
  le(zip, central, 4), le(zip, 0, 2);
  return zip;
}

std::set<std::string> Tree(const std::string& root) {
  // recursive_directory_iterator does not follow links to folders by default. A planted link is
  // therefore listed once, without a slash, and nothing behind it is listed.
  std::set<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    out.insert(e.path().lexically_relative(root).string() + (e.is_directory() && !e.is_symlink() ? "/" : ""));
  return out;
}

TEST(TJSzip, TwoAddsExtractByteExactWithAndWithoutPaths) {
  test::TempDir dir;
  // The small file is 13 bytes: four 3-byte UTF-8 syllables plus a space.
  std::string big = RandomBytes(100000, 1), small = "작은 파일";
  test::WriteFile(dir.file("big.bin"), big);
  test::WriteFile(dir.file("small.txt"), small);
  // starts collects each start's count (100000 and 13) and blocks adds up the zipping counts to
  // 100013. Adding a missing file returns -1 and reports no start.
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
  // The entry added as data\big.bin is listed and extracted as data/big.bin. With uzwithoutpath
  // set, only the last part of each name is kept.
  EXPECT_EQ(out, (std::vector<std::string>{"0,0,-1,100000+13,100013", "true data/big.bin:100000 문서/작은.txt:13",
                                           "True", "True", "True"}));
  EXPECT_EQ(test::ReadFile(dir.file("tree/data/big.bin")), big);
  EXPECT_EQ(test::ReadFile(dir.file("tree/문서/작은.txt")), small);
  EXPECT_EQ(Tree(dir.file("flat")), (std::set<std::string>{"big.bin", "작은.txt"}));
  EXPECT_EQ(test::ReadFile(dir.file("flat/big.bin")), big);
}

TEST(TJSzip, HostileNamesWriteNothingOutside) {
  test::TempDir dir;
  // Parts of 100, 100 and 98 characters make a 300-byte name with its two slashes. It must be
  // written in full, folders included.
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
  // The safe entries are written; the ones left out make the extraction fail.
  EXPECT_EQ(out, (std::vector<std::string>{"False"}));
  EXPECT_EQ(Tree(dir.path()), (std::set<std::string>{"evil.zip", "out/", "out/fine.txt", "out/" + std::string(100, 'a') + "/",
                                                     "out/" + std::string(100, 'a') + "/" + std::string(100, 'b') + "/",
                                                     "out/" + longName}));
  // The absolute entry must not reach the root path it names, even outside the test folder.
  EXPECT_FALSE(std::filesystem::exists("/tmp/mirvanel-zip-slip-x"));
  EXPECT_EQ(test::ReadFile(dir.file("out/" + longName)), "6");
}

// Archives made by other tools or by hand, each with what the script sees and
// what lands on disk.
TEST(TJSzip, HostileAndUnusualArchivesAsTheScriptSeesThem) {
  // 'a', then 65,000 slashes, then 'b' gives a name of 65,002 bytes, which still fits the 16-bit
  // name length. Listing shows ratio 150 because 'deep' packs its 4 bytes into 6, and 6 * 100 / 4
  // is 150.
  const std::string deepName = "a" + std::string(65000, '/') + "b";
  const std::string pythonBytes = RandomBytes(3000, 7);
  // The gzip framing (MAX_WBITS + 16) ends in an 8-byte trailer. Cutting 9 bytes loses the trailer
  // and one data byte. Cutting 4 keeps the CRC but drops the length.
  const std::string gz = test::Deflate(RandomBytes(100000, 8), MAX_WBITS + 16);
  const std::string unzipAndList =
      "var listed = []; z.ZipOnListFile = function(name, time, ratio, size, csize) {"
      "  listed.push(name.length + ':' + ratio + ':' + size + ':' + csize); };"
      "document.writeln(z.unzipallto(OUT) + ' ' + z.listunzfiles() + ' ' + listed.join(' '));";
  struct Case {
    const char* what;
    std::function<void(test::TempDir&)> make;  // writes "in.zip" (or "in.gz"), plants what it needs
    std::string script;                        // OUT is the target folder, IN the archive
    std::string seen;                          // the line the script writes
    std::set<std::string> tree;                // what the temporary folder holds afterwards
    std::function<void(test::TempDir&)> check;
  };
  // The name is opened by its C string, so a NUL hides the rest of it: such
  // an entry is never written, and listing shows the part before the NUL.
  auto nulInName = [](const char* what, const std::string& name, const std::string& shown) {
    // Listing sizes are 7 for 'escaped' and 2 for 'ok'. unzipallto gives false because one entry
    // was left out, while listing still succeeds.
    return Case{what,
                [name](test::TempDir& d) { WriteRawZip(d.file("in.zip"), {{name, "escaped"}, {"ok.txt", "ok"}}); },
                "var listed = []; z.ZipOnListFile = function(name, time, ratio, size, csize) {"
                "  listed.push(JSON.stringify(name) + ':' + size); };"
                "document.writeln(z.unzipallto(OUT) + ' ' + z.listunzfiles() + ' ' + listed.join(' '));",
                "false true \"" + shown + "\":7 \"ok.txt\":2",
                {"in.zip", "out/", "out/ok.txt"},
                nullptr};
  };
  const Case cases[] = {
      nulInName("a NUL after \"..\" climbs no folder", "..\0/x"s, ".."),
      nulInName("NULs after two \"..\" climb no folders", "a/..\0/..\0/x"s, "a/.."),
      nulInName("a NUL inside a file name writes nothing", "x\0.txt"s, "x"),
      {"65,000 slashes in a name collapse to one folder",
       [&](test::TempDir& d) { WriteRawZip(d.file("in.zip"), {{deepName, "deep"}}); },
       unzipAndList, "true true 65002:150:4:6",
       {"in.zip", "out/", "out/a/", "out/a/b"},
       [](test::TempDir& d) { EXPECT_EQ(test::ReadFile(d.file("out/a/b")), "deep"); }},
      {"a link planted in the folder leads nowhere",
       [](test::TempDir& d) {
         // out/lnk points at the sibling folder outside. Entries under lnk must not be written
         // through it, so outside stays empty and the result is False.
         WriteRawZip(d.file("in.zip"), {{"lnk/x", "through"}, {"lnk/deeper/y", "through"}, {"ok.txt", "ok"}});
         std::filesystem::create_directories(d.file("out"));
         std::filesystem::create_directories(d.file("outside"));
         std::filesystem::create_directory_symlink("../outside", d.file("out/lnk"));
       },
       "document.writeln(z.unzipallto(OUT));", "False",
       {"in.zip", "out/", "out/lnk", "out/ok.txt", "outside/"}, nullptr},
      {"an entry whose Unix mode has no type bits is a file",
       [&](test::TempDir& d) {
         // The S_IFMT bits of 0600 and 0755 are zero, so both entries must be written as regular
         // files, byte for byte.
         WriteRawZip(d.file("in.zip"), {{"py/data.bin", pythonBytes, 0600}, {"py/exec", "#!", 0755}});
       },
       "document.writeln(z.unzipallto(OUT));", "True",
       {"in.zip", "out/", "out/py/", "out/py/data.bin", "out/py/exec"},
       [&](test::TempDir& d) {
         EXPECT_EQ(test::ReadFile(d.file("out/py/data.bin")), pythonBytes);
         EXPECT_EQ(test::ReadFile(d.file("out/py/exec")), "#!");
       }},
      {"links, devices and pipes are left out, and said so",
       [](test::TempDir& d) {
         // Only the S_IFREG entry lands. Leaving out the others makes the result False.
         WriteRawZip(d.file("in.zip"), {{"link", "/etc/passwd", S_IFLNK | 0777},
                                        {"pipe", "", S_IFIFO | 0644},
                                        {"device", "", S_IFCHR | 0644},
                                        {"file", "f", S_IFREG | 0644}});
       },
       "document.writeln(z.unzipallto(OUT));", "False", {"in.zip", "out/", "out/file"}, nullptr},
      {"a zip64 size of 2^63 and more is a damaged entry",
       [](test::TempDir& d) { test::WriteFile(d.file("in.zip"), Zip64Archive("big", "data", 1ull << 63)); },
       unzipAndList, "false false ", {"in.zip"}, nullptr},
      {"a zip64 size beyond the archive is a damaged entry",
       [](test::TempDir& d) { test::WriteFile(d.file("in.zip"), Zip64Archive("big", "data", 1ull << 32)); },
       unzipAndList, "false false ", {"in.zip"}, nullptr},
      {"a cut gzip stream is an error",
       [&](test::TempDir& d) { test::WriteFile(d.file("in.gz"), gz.substr(0, gz.size() - 9)); },
       "document.writeln(z.gzip_uncompress(IN, OUT + '.bin'));", "",
       {"in.gz", "out.bin"}, nullptr},
      {"a gzip stream without its trailer is an error",
       [&](test::TempDir& d) { test::WriteFile(d.file("in.gz"), gz.substr(0, gz.size() - 4)); },
       "document.writeln(z.gzip_uncompress(IN, OUT + '.bin'));", "",
       {"in.gz", "out.bin"}, nullptr},
  };
  // Each case gets a fresh folder. The script reads in.gz when the maker wrote one, and in.zip
  // otherwise.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    c.make(dir);
    std::string archive = std::filesystem::exists(dir.file("in.gz")) ? dir.file("in.gz") : dir.file("in.zip");
    std::string script = "var z = myutil.newzip(); var IN = " + Q(archive) + ", OUT = " + Q(dir.file("out")) +
                         "; z.unzipfile = IN;" + c.script;
    auto out = RunScript(script);
    ASSERT_EQ(out.size(), 1u);
    // An empty expected line means the output must carry zlib's 'unexpected end of file' message.
    // The tree shows that out.bin has been created by then.
    if (c.seen.empty())
      EXPECT_NE(out[0].find("unexpected end of file"), std::string::npos) << out[0];
    else
      EXPECT_EQ(out[0], c.seen);
    EXPECT_EQ(Tree(dir.path()), c.tree);
    if (c.check) c.check(dir);
  }
}

TEST(TJSzip, ACorruptedEntryGivesFalse) {
  test::TempDir dir;
  std::string data = RandomBytes(50000, 2);
  WriteRawZip(dir.file("c.zip"), {{"a.bin", data}});
  std::string bytes = test::ReadFile(dir.file("c.zip"));
  // 20,000 bytes past the name lies within the packed form of 50,000 random bytes, which deflate
  // barely shrinks. The flipped bits must fail both the extraction to disk and the one to memory.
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
  // The hook returns 1 for each entry it is asked about, and asked records the size of each such
  // entry.
  auto out = RunScript("var z = myutil.newzip(); z.unzipfile = " + Q(dir.file("o.zip")) + "; z.uzoverwrite = false;"
                 "document.writeln(z.unzipallto(" + Q(dir.file("out")) + "));"
                 "z.uzoverwrite = true; var asked = [];"
                 "z.ZipOnUnzipFile = function(time, size, csize, target) { asked.push(size); return 1; };"
                 "document.writeln(z.unzipallto(" + Q(dir.file("out")) + ") + ' ' + asked.join());");
  EXPECT_EQ(out, (std::vector<std::string>{"True", "true 4"}));
  EXPECT_EQ(Tree(dir.file("out")), (std::set<std::string>{"first.txt"}));
  EXPECT_EQ(test::ReadFile(dir.file("out/first.txt")), "old");
}

// A file that appears at the target after the hook, while the entry is being
// opened, is kept as it is: the open itself refuses an existing file.
TEST(TJSzip, OverwriteOffKeepsAFileThatAppearsDuringTheWalk) {
  test::TempDir dir;
  WriteRawZip(dir.file("o.zip"), {{"first.txt", "new1"}, {"second.txt", "new2"}});
  // 20,000 random bytes keep the planted file easy to tell apart from the 4-byte entry.
  const std::string planted = RandomBytes(20000, 6);
  test::WriteFile(dir.file("planted"), planted);
  // Two set-ups: overwrite off with a hook that answers 0, and overwrite left as it is with a hook
  // that answers 1.
  for (const char* how : {"z.uzoverwrite = false; var answer = 0;", "var answer = 1;"}) {
    SCOPED_TRACE(how);
    std::filesystem::remove_all(dir.file("out"));
    auto out = RunScript("var z = myutil.newzip(); z.unzipfile = " + Q(dir.file("o.zip")) + ";" + how +
                         "z.ZipOnUnzipFile = function(time, size, csize, target) {"
                         "  myutil.copyfile(" + Q(dir.file("planted")) + ", target); return answer; };"
                         "document.writeln(z.unzipallto(" + Q(dir.file("out")) + "));");
    EXPECT_EQ(out, (std::vector<std::string>{"True"}));
    EXPECT_EQ(Tree(dir.file("out")), (std::set<std::string>{"first.txt"}));
    EXPECT_EQ(test::ReadFile(dir.file("out/first.txt")), planted);
  }
}

TEST(TJSzip, ProgressHookAbortsAndHookErrorsReachTheScript) {
  test::TempDir dir;
  WriteRawZip(dir.file("p.zip"), {{"a.bin", RandomBytes(40000, 3)}, {"b.bin", "b"}});
  // A non-zero return from the progress hook stops the extraction after its first call, so n is 1
  // and the result false. A throwing hook's error reaches the script's catch.
  auto out = RunScript("var z = myutil.newzip(); z.unzipfile = " + Q(dir.file("p.zip")) + "; var n = 0;"
                 "z.ZipOnProgress = function(kind, count, file) { n++; return 1; };"
                 "document.writeln(z.unzipallto(" + Q(dir.file("out")) + ") + ',' + n);"
                 "z.ZipOnProgress = function() { throw new Error('hook broke'); };"
                 "try { z.unzipallto(" + Q(dir.file("out")) + "); } catch (e) { document.writeln('caught ' + e.message); }");
  EXPECT_EQ(out, (std::vector<std::string>{"false,1", "caught hook broke"}));
  // b.bin follows a.bin in the archive, so neither the abort nor the throw may let it be written.
  EXPECT_FALSE(std::filesystem::exists(dir.file("out/b.bin")));
}

TEST(TJSzip, RatioOfALargeEntryIsRight) {
  test::TempDir dir;
  // 30 MiB is 31,457,280 bytes, so csize * 100 is about 3.1 billion for the random entry, beyond
  // the signed 32-bit range. Zeros floor to a ratio of 0, and random data to 100.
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
  // r holds four compress results, two uncompress results, a compress onto its own source and a
  // compress of a missing file. The first five succeed with empty text, so the joined line starts
  // with five empty fields.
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
  // Levels 0 and 12 are outside the range and must give the same bytes as 6. Level 1 must give
  // different bytes, which shows that the level is actually applied.
  EXPECT_EQ(test::ReadFile(dir.file("t0.gz")), test::ReadFile(dir.file("t6.gz")));
  EXPECT_EQ(test::ReadFile(dir.file("t12.gz")), test::ReadFile(dir.file("t6.gz")));
  EXPECT_NE(test::ReadFile(dir.file("t1.gz")), test::ReadFile(dir.file("t6.gz")));
  EXPECT_EQ(test::ReadFile(dir.file("back.txt")), text);
  // Compressing t.txt onto itself must fail without harming the source.
  EXPECT_EQ(test::ReadFile(dir.file("t.txt")), text);
  EXPECT_FALSE(std::filesystem::exists(dir.file("none.txt")));
}

TEST(TJSzip, SizesKeptInTheZip64FieldAreRead) {
  test::TempDir dir;
  // 70,000 random bytes plus 50,000 'z' give 120,000, a size readable only from the zip64 field
  // because both 32-bit sizes are 0xFFFFFFFF.
  std::string data = RandomBytes(70000, 5) + std::string(50000, 'z');
  test::WriteFile(dir.file("z64.zip"), Zip64Archive("big.bin", data));
  std::string broken = Zip64Archive("big.bin", data);
  // Halfway through the archive lies the packed data, so flipping one byte there must make the
  // extraction to memory fail.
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
  // Climbing, absolute, backslash-rooted and drive-letter names are hostile, as are the empty name
  // and any name with a NUL in it.
  for (const std::string& name : {"../x"s, "/x"s, "\\x"s, "..\\x"s, "C:\\x"s, "c:x"s, "a/../../x"s, "a\\..\\x"s, ".."s,
                                  ""s, "..\0/x"s, "x\0.txt"s, "\0"s})
    EXPECT_TRUE(TSkinZip::IsHostileName(name)) << name;
  // Dots count only as a whole '..' part, so 'a..b', '...' and '.x' are ordinary names.
  for (const char* name : {"x", "a/b", "a..b/c", "...", "a/.../b", ".x"}) EXPECT_FALSE(TSkinZip::IsHostileName(name)) << name;
}

}  // namespace

namespace {

// The folder walk takes only single names that stay where they are, whatever
// a check before it let through: nothing is made or opened for the others.
TEST(TargetFolder, WalkTakesOnlyNamesThatStayInside) {
  // Each list is a name split into parts. Any part that is '..', '.' or empty, or that holds a NUL
  // or a slash, must be refused, even after a valid part such as 'a'.
  const std::vector<std::string> refused[] = {
      {".."}, {"a", ".."}, {"a", "..", "b"}, {"."}, {""}, {"a", ""}, {"..\0"s}, {"a", "..\0"s, "b"}, {"a/b"},
      {"x\0y"s},
  };
  for (const auto& parts : refused) {
    SCOPED_TRACE(::testing::PrintToString(parts));
    test::TempDir dir;
    std::filesystem::create_directories(dir.file("out"));
    TargetFolder target(dir.file("out"));
    EXPECT_EQ(target.openFolder(parts, parts.size()), -1);
    // Only out may exist afterwards, so with {a, "..", b} the walk must not leave out/a behind.
    EXPECT_EQ(Tree(dir.path()), (std::set<std::string>{"out/"}));
  }
  test::TempDir dir;
  // out does not exist yet here and is created by the walk itself.
  TargetFolder target(dir.file("out"));
  // '...' is an ordinary name, so the walk makes out/a/b/... and returns a descriptor that the
  // caller must close.
  int fd = target.openFolder({"a", "b", "..."}, 3);
  EXPECT_GE(fd, 0);
  if (fd >= 0) ::close(fd);
  EXPECT_EQ(Tree(dir.path()), (std::set<std::string>{"out/", "out/a/", "out/a/b/", "out/a/b/.../"}));
}

}  // namespace

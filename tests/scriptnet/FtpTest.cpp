// The FTP object against a loopback pyftpdlib server: every function in one
// session, a file stored and retrieved byte for byte, the status hook's
// lines, and names or commands that would smuggle a command refused.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "common/net/TcpSocket.h"
#include "plugin/javascript/core/Tjob.h"
#include "tests/scriptnet/ScriptRun.h"
#include "tests/support/TestSupport.h"

// Drives the script FTP object against a pyftpdlib server spawned on loopback, serving a temporary
// folder. FtpServer starts the server and reads the port it prints. Each test builds a script,
// runs it through ScriptRun with the test factories, and compares the lines it writes. One test
// walks a single session from login to logout and checks that uploaded bytes come back unchanged
// and the served folder ends empty. Another feeds names and commands containing CR, LF or NUL and
// checks that none reaches the server; the last checks that Stop ends a login left waiting on a
// server that never greets.
extern char** environ;

using namespace mirvanel;
using test::InitScript;
using test::kDone;
using test::kStopped;
using test::Quoted;
using test::ScriptRun;

namespace {

// pyftpdlib serving a folder; it stops when its input pipe closes.
class FtpServer {
public:
  // The child's stdin is the read end of one pipe and its stdout the write end of another. The
  // parent keeps the first pipe's write end open as the server's lifeline and reads the port from
  // the second; if anything fails, port_ stays 0, which each test asserts against.
  explicit FtpServer(const std::string& root) {
    int in[2], out[2];
    // On failure both pid_ and port_ keep their defaults, so the destructor neither waits nor
    // closes anything.
    if (pipe(in) != 0 || pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // The child must not hold the write end of its own input, or it would never see end of file
    // when the parent closes it.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string script = std::string(MIRVANEL_SOURCE_DIR) + "/tests/scriptnet/ftpserver.py";
    const char* argv[] = {"/usr/bin/python3", script.c_str(), root.c_str(), nullptr};
    // A failed spawn sets pid_ to -1 so the destructor skips waitpid.
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its copies of the child's ends; otherwise reading the port could block
    // forever after the child exits, since a write end would still be open.
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    std::FILE* f = fdopen(out[0], "r");
    // Blocks until the server prints its port as the first integer; a read that fails, or a server
    // that exits first, leaves 0.
    if (f && std::fscanf(f, "%d", &port_) != 1) port_ = 0;
    if (f) std::fclose(f);
  }
  // Closing input_ first tells the server to stop; calling waitpid before that would wait forever.
  ~FtpServer() {
    if (input_ >= 0) close(input_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  int port() const { return port_; }

private:
  pid_t pid_ = -1;
  int input_ = -1;
  int port_ = 0;
};

// root is the folder the server serves; local holds the file to upload and receives the download.
class Ftp : public ::testing::Test {
protected:
  test::TempDir root;
  test::TempDir local;

  // Runs body inside the init script with the test factories. It expects the run to reach kDone
  // and returns only the lines the script wrote.
  std::vector<std::string> Written(const std::string& body) {
    ScriptRun run;
    run.setup.addGlobals = [](TJSEngine& engine) { return test::AddTestFactories(engine); };
    auto lines = run.Run(InitScript(body));
    EXPECT_EQ(lines.back().text, kDone);
    return ScriptRun::Written(lines);
  }
};

TEST_F(Ftp, EveryFunctionInOneSession) {
  FtpServer server(root.path());
  ASSERT_GT(server.port(), 0) << "pyftpdlib did not start";
  std::string bytes(200000, '\0');
  // A byte pattern that does not repeat within a block. For example, i = 512 gives 512·37 + 1 =
  // 18945, whose low byte is 1.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 37 + (i >> 9));
  test::WriteFile(local.file("up.bin"), bytes);
  auto out = Written(
      "var ftp = myutil.newftp(); var status = [];\n"
      "ftp.ftpOnStatus = function(response, text) { status.push((response ? 'R ' : 'C ') + text); };\n"
      "ftp.targethost = '127.0.0.1'; ftp.targetport = '" + std::to_string(server.port()) + "';\n"
      "ftp.username = 'user'; ftp.password = 'pass'; ftp.timeout = 10000;\n"
      "document.writeln(ftp.targethost + ',' + ftp.targetport + ',' + ftp.passive + ',' + ftp.timeout);\n"
      "document.writeln(ftp.login() + ',' + ftp.getcurrentdir());\n"
      "document.writeln(ftp.createdir('폴더 하나') + ',' + ftp.changeworkingdir('폴더 하나') + ',' + ftp.getcurrentdir());\n"
      "ftp.set_directfilename(" + Quoted(local.file("up.bin")) + ");\n"
      "document.writeln(ftp.storefile('자료 #1.bin') + ',' + ftp.filesize('자료 #1.bin'));\n"
      "document.writeln(/자료 #1\\.bin/.test(ftp.list('')) + ',' + /폴더 하나/.test(ftp.list('/')));\n"
      "document.writeln(ftp.renamefile('자료 #1.bin', 'b.bin') + ',' + ftp.filesize('자료 #1.bin'));\n"
      "ftp.set_directfilename(" + Quoted(local.file("down.bin")) + ");\n"
      "document.writeln(ftp.retrievefile('b.bin') + ',' + ftp.retrievefile('none.bin'));\n"
      "document.writeln(ftp.ftpcommand('NOOP') + ',' + ftp.ftpcommand('BOGUS'));\n"
      "document.writeln(ftp.deletefile('b.bin') + ',' + ftp.deletefile('b.bin'));\n"
      "document.writeln(ftp.changetorootdir() + ',' + ftp.getcurrentdir() + ',' + ftp.deletedir('폴더 하나'));\n"
      "document.writeln(ftp.changeworkingdir('없는 폴더') + ',' + ftp.getcurrentdir());\n"
      "document.writeln(ftp.logout());\n"
      "document.writeln(status.indexOf('C USER user') >= 0 && status.indexOf('C PASS ****') >= 0);\n"
      "document.writeln(status.filter(function(s) { return /^R 230/.test(s); }).length > 0);\n"
      "document.writeln(status.indexOf('C MKD /폴더 하나') >= 0 && status.indexOf('C RNTO /폴더 하나/b.bin') >= 0);\n"
      "document.writeln(status.join('|').indexOf('PASS pass') < 0);\n");
  // A bare boolean passed to writeln comes out as "True", while one joined into a string stays
  // "true". The renamed-away name reports size -1. Retrieving a missing file gives false.
  // ftpcommand returns the reply code: 200 for NOOP, 500 for BOGUS. The second delete of b.bin
  // fails, and changing to a missing folder fails and leaves the directory at "/".
  EXPECT_EQ(out, (std::vector<std::string>{"127.0.0.1," + std::to_string(server.port()) + ",true,10000", "true,/",
                                           "true,true,/폴더 하나", "true,200000", "true,true", "true,-1", "true,false",
                                           "200,500", "true,false", "true,/,true", "false,/", "True", "True", "True",
                                           "True", "True"}));
  // The retrieved file must match the 200000 stored bytes exactly.
  EXPECT_TRUE(test::ReadFile(local.file("down.bin")) == bytes);
  // An empty root shows that deletefile and deletedir removed everything the session made.
  EXPECT_TRUE(std::filesystem::is_empty(root.path()));
}

// ftpcommand answers 0 instead of a reply code, the file calls answer false, filesize -1 and list
// an empty string, and sent must hold no DELE, MKD, RNFR or RNTO command.
TEST_F(Ftp, NamesAndCommandsWithLineBreaksAreRefused) {
  FtpServer server(root.path());
  ASSERT_GT(server.port(), 0);
  // If any smuggled DELE reached the server, this file would be gone by the last check.
  test::WriteFile(root.file("keep"), "k");
  auto out = Written(
      "var ftp = myutil.newftp(); var sent = [];\n"
      "ftp.ftpOnStatus = function(response, text) { if (!response) sent.push(text); };\n"
      "ftp.targethost = '127.0.0.1'; ftp.targetport = '" + std::to_string(server.port()) + "';\n"
      "ftp.username = 'user'; ftp.password = 'pass'; ftp.login();\n"
      "document.writeln([ftp.ftpcommand('NOOP\\r\\nDELE keep'), ftp.ftpcommand('NOOP\\nDELE keep'),\n"
      "  ftp.deletefile('x\\r\\nDELE keep'), ftp.createdir('a\\u0000b'), ftp.renamefile('keep', 'k\\rRNFR keep'),\n"
      "  ftp.changeworkingdir('a\\nb'), ftp.filesize('keep\\n'), ftp.list('\\r\\n')].join(','));\n"
      "document.writeln(sent.filter(function(s) { return /DELE|MKD|RNFR|RNTO/.test(s); }).length);\n");
  EXPECT_EQ(out, (std::vector<std::string>{"0,0,false,false,false,false,-1,", "0"}));
  EXPECT_EQ(test::ReadFile(root.file("keep")), "k");
}

TEST_F(Ftp, StopEndsAWaitForASilentServer) {
  net::TcpSocket silent;
  // Port "0" lets the system pick a free port, read back through LocalPort.
  ASSERT_TRUE(silent.Listen("127.0.0.1", "0"));
  ScriptRun run;
  run.setup.addGlobals = [](TJSEngine& engine) { return test::AddTestFactories(engine); };
  std::chrono::steady_clock::time_point stoppedAt;
  net::TcpSocket connection;
  run.whileRunning = [&](Tjob& job) {
    // Stop once the client waits for the greeting that never comes.
    ASSERT_TRUE(silent.Accept(connection, 30000));
    stoppedAt = std::chrono::steady_clock::now();
    job.Stop();
    EXPECT_TRUE(job.waitFinished(std::chrono::seconds(2)));
  };
  auto lines = run.Run(InitScript("var ftp = myutil.newftp(); ftp.targethost = '127.0.0.1'; ftp.targetport = '" +
                                  std::to_string(silent.LocalPort()) + "'; ftp.login();"));
  // The run must return within a second of Stop, well before any FTP timeout would end the wait.
  EXPECT_LT(std::chrono::steady_clock::now() - stoppedAt, std::chrono::seconds(1));
  EXPECT_EQ(lines.back().text, kStopped);
}

}  // namespace

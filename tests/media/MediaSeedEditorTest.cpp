// The seed editor against the engine's reader behind the fake host: opening,
// copying, deleting, moving, sorting, saving and its settings.
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QtTest>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "common/SeedFormat.h"
#include "engine/Tseedread.h"
#include "platform/FileIO.h"
#include "plugin/media/windows/FennimoContext.h"
#include "plugin/media/windows/Tfrmseed.h"
#include "plugin/media/windows/Tfrmseedinfo.h"
#include "plugin/media/windows/Tpluginimpl.h"
#include "tests/media/FakeMediaHost.h"
#include "tests/media/ModalAnswer.h"
#include "tests/media/QueuedPrompts.h"
#include "tests/media/RecordingDesktop.h"
#include "tests/seeds/SeedFixture.h"
#include "tests/support/QuestionKeys.h"
#include "tests/support/TestSupport.h"

using namespace mirvanel;
using namespace mirvanel::fennimo;

namespace {

// Sizes in the seeds are built from this, so 3 * GB is past 32 bits and the size column must show
// 3,221,225,472 with thousands separators.
constexpr std::int64_t GB = 1024LL * 1024 * 1024;

// One editor under test: a temp folder for seed files, a fake host, queued prompt answers and a
// recording desktop, all wired into the context the window is built from. Members are destroyed in
// reverse order, so window goes first while the host and prompts it points at still live.
struct Editor {
  test::TempDir dir;
  test::FakeMediaHost host;
  test::QueuedPrompts prompts;
  test::RecordingDesktop desktop;
  FennimoContext context;
  std::unique_ptr<Tfrmseed> window;

  // The context keeps raw pointers to these members, so an Editor must stay where it was built; a
  // test may swap context.prompts before Open to use other prompts.
  Editor() {
    context.host = &host;
    context.prompts = &prompts;
    context.desktop = &desktop;
  }
  // Each call builds a fresh window and destroys any earlier one held in window; resetting window
  // is how tests make the editor write its geometry settings.
  Tfrmseed& Open() {
    window = std::make_unique<Tfrmseed>(context, nullptr);
    window->show();
    return *window;
  }
  std::string Path(const std::string& name) const { return dir.path() + "/" + name; }
  // The engine's seed of a few files, saved as name.
  std::string WriteSeed(const std::string& name) {
    // Three files as name, size, part count, date and part addresses: 3 GB over two parts, 1 GB
    // with an emoji name over one part, and 10 bytes with no parts, covering non-ASCII names,
    // 64-bit sizes and a zero-part row.
    SeedImage image("http://site.example/", "설명", 3);
    image.AddFile({"한글 파일.avi", 3 * GB, 2, 45000.5, {"http://b.example/1", "http://b.example/2"}});
    image.AddFile({test::kEmojiUtf8, 1 * GB, 1, 44000.25, {"http://b.example/3"}});
    image.AddFile({"b.txt", 10, 0, 46000, {}});
    // An empty string tells the caller the write failed.
    if (!WriteFileAtomic(Path(name), image.Bytes())) return {};
    return Path(name);
  }
};

// Reads one column of every top-level row in display order, so a comparison checks content and
// order after a sort or move.
QStringList Column(QTreeWidget* list, int column) {
  QStringList out;
  for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(column);
  return out;
}

// Clears first so the selection is exactly the listed rows; each row must be in range, as
// topLevelItem returns null otherwise.
void SelectRows(QTreeWidget* list, std::initializer_list<int> rows) {
  list->clearSelection();
  for (int r : rows) list->topLevelItem(r)->setSelected(true);
}

// The queued answers, but the real question box.
class RealQuestions final : public PromptSeam {
public:
  // Passes every prompt through to the queued answers except Confirm, which goes to the real Qt
  // question box so the keys under test decide it; the queued object must outlive this one.
  explicit RealQuestions(test::QueuedPrompts& queued) : queued_(queued) {}
  void ShowError(QWidget* owner, const QString& text) override { queued_.ShowError(owner, text); }
  void ShowInformation(QWidget* owner, const QString& text) override { queued_.ShowInformation(owner, text); }
  QString ChooseProgram(QWidget* owner, const QString& folder) override { return queued_.ChooseProgram(owner, folder); }
  QString ChooseSaveFile(QWidget* owner, const QString& folder, const QString& name, const QString& filter) override {
    return queued_.ChooseSaveFile(owner, folder, name, filter);
  }
  QString ChooseOpenFile(QWidget* owner, const QString& filter) override { return queued_.ChooseOpenFile(owner, filter); }
  // Going through QtPrompts lets AnswerNextQuestion read the box's text, buttons, default and
  // focused button and press the keys.
  bool Confirm(QWidget* owner, const QString& text, DefaultAnswer defaultAnswer) override {
    return QtPrompts().Confirm(owner, text, defaultAnswer);
  }

private:
  // Not owned; only a reference is held.
  test::QueuedPrompts& queued_;
};

}  // namespace

// Each slot builds its own Editor or plug-in, so no state carries from one test to the next.
class MediaSeedEditorTest : public QObject {
  Q_OBJECT

private slots:
  void opensSeedsTheEngineWrote() {
    Editor e;
    Tfrmseed& w = e.Open();
    QCOMPARE(w.windowTitle(), QString("알맹이파일 편집"));
    QCOMPARE(w.ListView1->headerItem()->text(0), QString("(새로운 알맹이) 파일이름"));
    QCOMPARE(w.ListView2->headerItem()->text(0), QString("(기존 알맹이) 파일이름"));
    QCOMPARE(w.ListView2->headerItem()->text(2), QString("분할파일수"));
    // With no seed open, the three menu actions start disabled.
    QVERIFY(!w.N3->isEnabled() && !w.N2->isEnabled() && !w.N5->isEnabled());

    w.OpenSeedFile(QString::fromStdString(e.WriteSeed("a.mirvanel")));
    QVERIFY(e.prompts.errors.isEmpty());
    QCOMPARE(Column(w.ListView2, 0), (QStringList{"한글 파일.avi", QString::fromStdString(test::kEmojiUtf8), "b.txt"}));
    QCOMPARE(Column(w.ListView2, 1), (QStringList{"3,221,225,472", "1,073,741,824", "10"}));
    QCOMPARE(Column(w.ListView2, 2), (QStringList{"2", "1", "0"}));
    // Dates are compared through DateText rather than a fixed string, so the check follows
    // whatever format DateText produces.
    QCOMPARE(w.ListView2->topLevelItem(0)->text(3), Tfrmseed::DateText(45000.5));
    QVERIFY(!w.ListView2->topLevelItem(0)->icon(0).isNull());
    // Rows are TseedRow items carrying the parsed record, so the part addresses can be read back
    // exactly.
    auto* first = static_cast<TseedRow*>(w.ListView2->topLevelItem(0));
    QCOMPARE(first->record.parts, (std::vector<std::string>{"http://b.example/1", "http://b.example/2"}));
    QVERIFY(w.N3->isEnabled());
    test::SaveWindowPicture(&w, "seed-editor");

    // A version-1 seed: no title, no dates.
    std::string v1 = test::MakeSeed(1, "", "", {{test::kKoreanCp949, 5000, 0, {"http://b.example/9"}}});
    // A version-1 name is stored as CP949 and must be listed after conversion: kKoreanCp949 in,
    // kKoreanUtf8 out.
    QVERIFY(WriteFileAtomic(e.Path("old.mirvanel"), v1));
    w.OpenSeedFile(QString::fromStdString(e.Path("old.mirvanel")));
    QCOMPARE(Column(w.ListView2, 0), QStringList{QString::fromStdString(test::kKoreanUtf8)});
    QCOMPARE(Column(w.ListView2, 3), QStringList{Tfrmseed::DateText(0)});
    // A date of 0 must render as the base date, whichever of the two year forms the format gives.
    QVERIFY(Tfrmseed::DateText(0).contains("99") || Tfrmseed::DateText(0).contains("1899"));
    QVERIFY(!w.N3->isEnabled());
  }

  // A file that is not a seed, and a host that offers no seed reader, each give one error and
  // leave the three rows already listed.
  void openFailuresLeaveTheLists() {
    Editor e;
    Tfrmseed& w = e.Open();
    w.OpenSeedFile(QString::fromStdString(e.WriteSeed("a.mirvanel")));
    QVERIFY(WriteFileAtomic(e.Path("bad.mirvanel"), "not a seed at all"));
    w.OpenSeedFile(QString::fromStdString(e.Path("bad.mirvanel")));
    // The error constant is built with its explicit size, not read up to a terminator.
    QCOMPARE(e.prompts.errors, QStringList{QString::fromUtf8(kSeedNotSeedText.data(), kSeedNotSeedText.size())});
    QCOMPARE(w.ListView2->topLevelItemCount(), 3);
    e.host.offerSeedReader = false;
    w.OpenSeedFile(QString::fromStdString(e.Path("a.mirvanel")));
    QCOMPARE(e.prompts.errors.last(), QString(kSeedReaderMissingText));
    QCOMPARE(w.ListView2->topLevelItemCount(), 3);
  }

  void copyDeleteAndMove() {
    Editor e;
    Tfrmseed& w = e.Open();
    w.OpenSeedFile(QString::fromStdString(e.WriteSeed("a.mirvanel")));
    // Copying two selected rows, then three more after N8, gives five rows in the upper list.
    SelectRows(w.ListView2, {0, 2});
    w.N2Click();
    w.N8Click();
    w.N2Click();
    QCOMPARE(Column(w.ListView1, 0).size(), 5);
    // The copies are the upper list's own.
    static_cast<TseedRow*>(w.ListView1->topLevelItem(0))->record.parts.clear();
    QCOMPARE(static_cast<TseedRow*>(w.ListView2->topLevelItem(0))->record.parts.size(), std::size_t(2));
    SelectRows(w.ListView1, {0, 1});
    // With two rows selected only delete is on; the move actions N6 and N7 stay off.
    QVERIFY(w.N4->isEnabled() && !w.N6->isEnabled() && !w.N7->isEnabled());
    // Deleting rows 0 and 1 of the five (part counts 2,0,2,1,0) leaves 2,1,0.
    w.N4Click();
    QCOMPARE(Column(w.ListView1, 2), (QStringList{"2", "1", "0"}));

    // Each case selects one row and moves it by step, N6 up and N7 down. Moves past either end
    // change nothing; row 1 down swaps counts 1 and 0 to give 2,0,1, and row 2 up restores 2,1,0.
    struct Case {
      int row, step;
      QStringList parts;  // the part counts afterwards
    } cases[] = {
        {2, 1, {"2", "1", "0"}},   // last down: nothing
        {0, -1, {"2", "1", "0"}},  // first up: nothing
        {1, 1, {"2", "0", "1"}},   // second-to-last down: now the last
        {2, -1, {"2", "1", "0"}},
    };
    for (const Case& c : cases) {
      SelectRows(w.ListView1, {c.row});
      QVERIFY(w.N6->isEnabled() && w.N7->isEnabled());
      c.step < 0 ? w.N6Click() : w.N7Click();
      QCOMPARE(Column(w.ListView1, 2), c.parts);
      // The moved row stays the only selection, so the next case starts from a single selected
      // row.
      QCOMPARE(w.ListView1->selectedItems().size(), 1);
    }
  }

  // A second click on the same column reverses the order; a newly clicked column starts
  // descending. Column 1 descending is beta (3 GB), gamma (2 GB + 5), Alpha (1 GB); column 3
  // descending by date is 300, 200, 100.
  void sortsByEachColumnFirstDescending() {
    Editor e;
    Tfrmseed& w = e.Open();
    SeedImage image("", "", 3);
    image.AddFile({"beta.avi", 3 * GB, 1, 300, {"x"}});
    image.AddFile({"Alpha.avi", 1 * GB, 3, 100, {"x", "y", "z"}});
    image.AddFile({"gamma.avi", 2 * GB + 5, 2, 200, {"x", "y"}});
    QVERIFY(WriteFileAtomic(e.Path("s.mirvanel"), image.Bytes()));
    w.OpenSeedFile(QString::fromStdString(e.Path("s.mirvanel")));
    struct Case {
      int column;
      QStringList names;
    } cases[] = {
        {0, {"gamma.avi", "beta.avi", "Alpha.avi"}},  // first click: descending, case ignored
        {0, {"Alpha.avi", "beta.avi", "gamma.avi"}},
        {1, {"beta.avi", "gamma.avi", "Alpha.avi"}},  // 64-bit sizes
        {1, {"Alpha.avi", "gamma.avi", "beta.avi"}},
        {2, {"Alpha.avi", "gamma.avi", "beta.avi"}},
        {3, {"beta.avi", "gamma.avi", "Alpha.avi"}},
    };
    for (const Case& c : cases) {
      // Emitting the header's sectionClicked signal drives the same sort slot a mouse click would.
      w.ListView2->header()->sectionClicked(c.column);
      QCOMPARE(Column(w.ListView2, 0), c.names);
    }
  }

  void savesWhatTheEngineReadsBack() {
    Editor e;
    Tfrmseed& w = e.Open();
    w.OpenSeedFile(QString::fromStdString(e.WriteSeed("a.mirvanel")));
    w.N8Click();
    w.N2Click();
    // Saving needs both rows in the upper list and a selection among them.
    QVERIFY(!w.N5->isEnabled());  // rows, but none selected
    SelectRows(w.ListView1, {1});
    QVERIFY(w.N5->isEnabled());

    // new.seed is written as new.mirvanel, which exists: asked, refused, then accepted.
    QVERIFY(WriteFileAtomic(e.Path("new.mirvanel"), "old"));
    // The first pass refuses the replacement: one question, and the old file stays. The second
    // pass accepts: a second question, the write, and one information message.
    for (bool yes : {false, true}) {
      e.prompts.saves << QString::fromStdString(e.Path("new.seed"));
      e.prompts.confirms << yes;
      // The info dialog is modal; the answer clears title and description and presses BitBtn1, so
      // the seed is saved with both empty.
      test::AnswerNextModal([](QWidget* dialog) {
        auto* info = dynamic_cast<Tfrmseedinfo*>(dialog);
        QVERIFY(info);
        QCOMPARE(info->windowTitle(), QString("생성하는 알맹이파일 정보를 입력해주세요."));
        QVERIFY(info->Memo1->toPlainText().startsWith("이 알맹이파일은 미르바넬(mirvanel)"));
        test::SaveWindowPicture(info, "seed-info-edit");
        info->Edit1->clear();
        info->Memo1->clear();
        info->BitBtn1->click();
      });
      w.N5Click();
      QCOMPARE(e.prompts.questions.size(), yes ? 2 : 1);
      QVERIFY(e.prompts.questions.last().contains("new.mirvanel"));
    }
    QCOMPARE(e.prompts.informations, QStringList{"저장했습니다."});
    // The chosen .seed name is never created; the save goes to the .mirvanel name.
    QVERIFY(!std::filesystem::exists(e.Path("new.seed")));

    std::string bytes;
    QVERIFY(ReadWholeFile(e.Path("new.mirvanel"), bytes));
    SeedImage expected("", "", 3);
    // Expected bytes come from every upper-list row in order, so the save writes all rows, not
    // only the one selected.
    for (TseedRow* row : Tfrmseed::Rows(w.ListView1))
      expected.AddFile({row->record.name, row->record.size, row->record.partCount, row->record.date, row->record.parts});
    QCOMPARE(bytes, expected.Bytes());
    // Empty title and description: a length of 0 each, right after the header.
    QCOMPARE(bytes.substr(8, 8), std::string(8, '\0'));
    // Reading the saved bytes back with the engine's Tseedread checks the writer against the real
    // reader as well as against SeedImage.
    ComPtr<Tseedread> reader = Tseedread::Create();
    QCOMPARE(reader->ReadSeed(bytes), 0);
    QCOMPARE(reader->Content().files.size(), std::size_t(3));
    QCOMPARE(reader->Content().files[0].name, std::string("한글 파일.avi"));
    QCOMPARE(reader->Content().files[0].size, 3 * GB);
    QCOMPARE(reader->Content().files[1].name, test::kEmojiUtf8);
    QCOMPARE(reader->Content().files[0].parts, (std::vector<std::string>{"http://b.example/1", "http://b.example/2"}));
    // An exact compare holds because 45000.5 is exactly representable as a double.
    QCOMPARE(reader->Content().files[0].date, 45000.5);
  }

  // Replacing another seed file is asked with "아니오(&N)" the default, as a
  // replace question is: only Y replaces it.
  void replaceQuestionAnswersToItsKeys_data() {
    test::AddReplaceQuestionRows();
  }

  // Each data row gives the keys pressed in the real question box and whether new.mirvanel's "old"
  // content is then replaced.
  void replaceQuestionAnswersToItsKeys() {
    QFETCH(QKeySequence, keys);
    QFETCH(bool, replaced);
    Editor e;
    RealQuestions questions(e.prompts);
    // Set before Open so the window is built with these prompts.
    e.context.prompts = &questions;
    Tfrmseed& w = e.Open();
    w.OpenSeedFile(QString::fromStdString(e.WriteSeed("a.mirvanel")));
    w.N8Click();
    w.N2Click();
    SelectRows(w.ListView1, {0});
    QVERIFY(WriteFileAtomic(e.Path("new.mirvanel"), "old"));
    e.prompts.saves << QString::fromStdString(e.Path("new.seed"));
    test::AnswerNextModal([](QWidget* dialog) { static_cast<Tfrmseedinfo*>(dialog)->BitBtn1->click(); });
    auto seen = test::AnswerNextQuestion(keys);
    w.N5Click();
    QVERIFY(seen->closed);
    QCOMPARE(seen->text, QString("\"%1\" 파일이 이미 있습니다. 바꾸시겠습니까?").arg(QString::fromStdString(e.Path("new.mirvanel"))));
    QCOMPARE(seen->buttons, (QStringList{"예(&Y)", "아니오(&N)"}));
    QCOMPARE(seen->defaultButton, QString("아니오(&N)"));
    QCOMPARE(seen->focused, seen->defaultButton);
    std::string bytes;
    QVERIFY(ReadWholeFile(e.Path("new.mirvanel"), bytes));
    QCOMPARE(bytes != "old", replaced);
    QCOMPARE(e.prompts.informations, replaced ? QStringList{"저장했습니다."} : QStringList());
  }

  void aFailedSaveKeepsTheOldFile() {
    Editor e;
    Tfrmseed& w = e.Open();
    w.OpenSeedFile(QString::fromStdString(e.WriteSeed("a.mirvanel")));
    w.N8Click();
    w.N2Click();
    w.N9Click();
    QVERIFY(WriteFileAtomic(e.Path("keep.mirvanel"), "old"));
    e.prompts.saves << QString::fromStdString(e.Path("keep.mirvanel"));
    test::AnswerNextModal([](QWidget* dialog) { static_cast<Tfrmseedinfo*>(dialog)->BitBtn1->click(); });
    // Writes past 64 bytes fail, as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 64;
    // The seed is larger than 64 bytes, so its write fails partway through.
    setrlimit(RLIMIT_FSIZE, &small);
    w.N5Click();
    // Restored straight after the save so the reads and checks below work normally.
    setrlimit(RLIMIT_FSIZE, &old);
    QVERIFY(e.prompts.informations.isEmpty());
    QCOMPARE(e.prompts.errors.size(), 1);
    QVERIFY(e.prompts.errors[0].startsWith("알맹이파일을 저장할수 없습니다."));
    std::string bytes;
    QVERIFY(ReadWholeFile(e.Path("keep.mirvanel"), bytes));
    QCOMPARE(bytes, std::string("old"));
    // Only a.mirvanel and keep.mirvanel remain in the folder: the failed save left no other file
    // behind.
    QCOMPARE(std::distance(std::filesystem::directory_iterator(e.dir.path()), {}), 2);
  }

  // Label1Click opens the site only for http and https addresses; a file URL, a javascript URL and
  // a bare path are never opened.
  void viewModeOpensOnlyWebAddresses() {
    test::RecordingDesktop desktop;
    struct Case {
      QString site;
      bool opened;
    } cases[] = {
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"/usr/bin/xterm", false},
        {"https://site.example/a?b=1", true},
        {"http://site.example/", true},
    };
    for (const Case& c : cases) {
      desktop.opened.clear();
      // Built with false, the dialog is in view mode: as checked next, Edit1 and BitBtn2 are
      // hidden and the memo is read-only.
      Tfrmseedinfo info(nullptr, false, &desktop, c.site, "설명\r\n둘째 줄");
      QVERIFY(!info.Edit1->isVisible() && !info.BitBtn2->isVisibleTo(&info));
      QVERIFY(info.Memo1->isReadOnly());
      info.Label1Click();
      QCOMPARE(desktop.opened.size(), std::size_t(c.opened ? 1 : 0));
      if (c.site.startsWith("https")) {
        info.show();
        test::SaveWindowPicture(&info, "seed-info-view");
      }
    }
  }

  void commandFourOpensTheEditorModally() {
    test::TempDir work;
    test::FakeMediaHost host;
    TpluginimplOptions options;
    options.workFolder = work.path();
    options.prompts = std::make_shared<test::QueuedPrompts>();
    options.desktop = std::make_shared<test::RecordingDesktop>();
    Tpluginimpl* plugin = Tpluginimpl::Create(options);
    host.plugin = static_cast<IMenuPlugin_V1*>(plugin);
    // The host must be set and the plug-in menu built before command 4 can run.
    plugin->SetHost(&host);
    plugin->InitMenu(host.pluginMenu, kMenuKindPlugin);
    bool seen = false;
    test::AnswerNextModal([&](QWidget* dialog) {
      seen = dynamic_cast<Tfrmseed*>(dialog) != nullptr;
      dialog->close();
    });
    // Command 4 shows the editor modally; the answer confirms it is a Tfrmseed and closes it,
    // after which the command returns 0.
    QCOMPARE(plugin->ExecuteCommand(4), 0);
    QVERIFY(seen);
    // Detached from the host before Release, in the reverse order of setup.
    plugin->SetHost(nullptr);
    plugin->Release();
  }

  // Settings are read when the window opens and written when it is destroyed; a stored splitter
  // height of 10 comes out as 30.
  void geometrySettings() {
    Editor e;
    e.host.settings["listview1height"] = "10";
    e.host.settings["frmseedwidth"] = "800";
    {
      Tfrmseed& w = e.Open();
      QCOMPARE(w.Splitter1->sizes().front(), 30);
      w.move(70, 80);
      // Resetting destroys the window, which writes its geometry to the host settings.
      e.window.reset();
    }
    QCOMPARE(e.host.settings["frmseedwidth"], std::string("800"));
    QCOMPARE(e.host.settings["frmseedmax"], std::string("0"));
    QCOMPARE(e.host.settings["listview1height"], std::string("30"));
    const std::string left = e.host.settings["frmseedleft"];
    {
      Tfrmseed& w = e.Open();
      w.showMaximized();
      QTRY_VERIFY(w.isMaximized());
      e.window.reset();
    }
    // Closed maximized, the max flag is 1 while width and left keep the values from the
    // normal-state window.
    QCOMPARE(e.host.settings["frmseedmax"], std::string("1"));
    QCOMPARE(e.host.settings["frmseedwidth"], std::string("800"));
    QCOMPARE(e.host.settings["frmseedleft"], left);
  }
};

QTEST_MAIN(MediaSeedEditorTest)
#include "MediaSeedEditorTest.moc"

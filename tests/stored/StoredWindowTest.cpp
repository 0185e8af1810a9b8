// The stored folder tree and file list in the real main window, against the
// in-process test blog: the tree after login, the list's three modes, the
// search column's width, the pop-up menus' states.
#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTreeView>
#include <QtTest>

#include "client/dialogs/MessageBoxes.h"
#include "client/main/FileListModel.h"
#include "common/SeedFormat.h"
#include "engine/TSimpleConfig.h"
#include "engine/Tseedread.h"
#include "engine/Ttistory.h"
#include "client/widgets/FileItemDelegate.h"
#include "client/widgets/Tadvlistview2.h"
#include "tests/stored/StoredWindowSupport.h"
#include "tests/support/WidgetArtifacts.h"

using namespace mirvanel;
using mirvanel::test::AnswerInputBox;
using mirvanel::test::LogIn;
using mirvanel::test::Node;

namespace {

// Collects each row's filename in the order the list shows them, from RowAt(0) to
// RowAt(FileCount()-1), so comparing against a QStringList checks both which rows are present and
// how they are sorted.
QStringList Names(Tfrmmain& window) {
  QStringList names;
  for (int i = 0; i < window.FileCount(); ++i) names << QString::fromStdString(window.RowAt(i)->file.filename);
  return names;
}

// Every record gets the same wdate of 46000.5 and an rcount of 1, so rows differ only in name,
// size, category id and post id.
Tfilerec File(const std::string& name, std::int64_t size, const std::string& category, const std::string& post) {
  Tfilerec rec;
  rec.filename = name;
  rec.size = size;
  rec.wdate = 46000.5;
  rec.categoryid = category;
  rec.postid = post;
  rec.rcount = 1;
  return rec;
}

}  // namespace

// Each slot builds its own TestBlog and real Tfrmmain. init() records every message box's text in
// boxes_, and cleanup() removes that responder.
class StoredWindowTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() { test::UseOwnWindowTestHome(); }
  // boxes_ is emptied before each slot, so boxes_.value(0) is always the first box the current
  // slot raised.
  void init() {
    boxes_.clear();
    // The responder returns true for every box and keeps its text, so the test can check refusal
    // messages by their order.
    MessageBoxes::SetResponder([this](MessageBoxes::Kind, const QString& text) {
      boxes_ << text;
      return true;
    });
  }
  // Dropping the responder after each slot keeps a lambda that captures this from outliving the
  // slot that set it.
  void cleanup() { MessageBoxes::SetResponder(nullptr); }

  // After login the tree shows the blog's folders; a folder shows its
  // catalogue rows, a search its hits with the fourth column, a seed its
  // entries; leaving seed mode lets the seed go.
  void treeAndTheThreeModes() {
    testblog::TestBlog blog;
    blog.WithState([](testblog::BlogState& s) {
      s.AddCategory("문서");
      // The check below looks this child up as "문서/OLD", so the test expects the path lookup to
      // find it despite the different case.
      s.AddCategory("문서/old");  // a child, as the blog names it
      s.AddCategory("사진");
    });
    QVERIFY(blog.Start());
    auto window = test::MakeWindow();
    // Set before login so the first listing already sorts by name, ascending. That is why "a
    // 여름.txt" comes before "b 여름.avi" even though the b row is added first.
    TSimpleConfig::Instance().c_SortColumn = 0;  // by name, ascending
    TSimpleConfig::Instance().c_SortColumnorder = false;
    QCOMPARE(window->FolderTree()->topLevelItemCount(), 0);
    // LogIn fills the login dialog from a zero-delay timer, then triggers TBItem3. It fails if no
    // dialog came up or the tree did not load within 10 s.
    QVERIFY(LogIn(*window, blog));
    QTreeWidgetItem* root = window->FolderTree()->topLevelItem(0);
    QCOMPARE(root->text(0), QString::fromStdString(blog.options().blogName));
    QCOMPARE(window->FolderTree()->currentItem(), root);
    QVERIFY(root->isExpanded());
    QVERIFY(Node(*window, "문서/OLD"));
    // The root carries category id "0", the same id c.zip is given below, so that row appears only
    // under the root.
    QCOMPARE(window->SelectedCategoryId(), std::string("0"));
    for (const char* name : {"TBItem1", "TBItem9", "TBItem4", "TBItem26"})
      QVERIFY2(window->Command(name)->isEnabled(), name);

    Ttistory& account = *window->Account();
    QTreeWidgetItem* docs = Node(*window, "문서");
    // A folder's category id is kept in column 0's UserRole data; the rows added next use it to
    // land in 문서.
    const std::string docsId = docs->data(0, Qt::UserRole).toString().toStdString();
    // The sizes are 3LL<<30 = 3,221,225,472 bytes here and 1LL<<30 = 1,073,741,824 on the next
    // row; the hint check later reads the second figure from the a-file, row 0 of the search.
    QVERIFY(account.AddFileRow(account.ApiUrl(), account.UserId(), File("b 여름.avi", 3LL << 30, docsId, "11")));
    QVERIFY(account.AddFileRow(account.ApiUrl(), account.UserId(), File("a 여름.txt", 1LL << 30, docsId, "12")));
    QVERIFY(account.AddFileRow(account.ApiUrl(), account.UserId(), File("c.zip", 5, "0", "13")));
    window->FolderTree()->setCurrentItem(docs);
    QCOMPARE(window->Mode(), Tfrmmain::ListMode::Folder);
    QCOMPARE(Names(*window), (QStringList{"a 여름.txt", "b 여름.avi"}));
    QCOMPARE(window->SelectedCategoryName(), QString("문서"));
    // Folder mode has three columns; search mode adds a fourth for the saved folder.
    QCOMPARE(window->FileModel()->columnCount(), 3);
    window->SelectRow(1);
    QCOMPARE(window->SelectedRows(), std::vector<int>{1});
    QCOMPARE(window->CurrentRow(), 1);
    test::SaveWidgetPicture(window.get(), "stored-folder");

    // A search: the fourth column, at its remembered width once the user changed it.
    QHeaderView* header = window->FileList()->ReportView()->header();
    const QString words = "여름";
    // The answer must be armed before triggering, because the input box is modal. The timer polls
    // every 20 ms, types "여름" into the box and accepts it.
    AnswerInputBox(window.get(), &words);
    window->Command("TBItem26")->trigger();
    QCOMPARE(window->Mode(), Tfrmmain::ListMode::Search);
    QCOMPARE(window->FileModel()->columnCount(), 4);
    // Both 여름 files match; c.zip does not.
    QCOMPARE(Names(*window).size(), 2);
    QCOMPARE(QString::fromStdString(window->RowAt(0)->folderPath), QString("문서"));
    // 130 is the fourth column's starting width. After the user resizes it to 177, a later search
    // must come back at 177, not 130.
    QCOMPARE(header->sectionSize(3), 130);
    header->resizeSection(3, 177);
    test::SaveWidgetPicture(window.get(), "stored-search");
    Tadvlistview2* list = window->FileList();
    emit list->OnHint(list, list->Hint(), window->FileModel()->index(0, 0));
    QCOMPARE(list->Hint()->Lines().size(), 4);
    QCOMPARE(list->Hint()->Lines().value(1), QString("파일크기: 1,073,741,824"));
    QCOMPARE(list->Hint()->Lines().value(3), QString("저장된 폴더: 문서"));
    list->HideHint();
    // The list style shows the same rows and selection.
    window->SelectRow(1);
    // Changing the style keeps the selected row, and it writes the style into TSimpleConfig (2 for
    // the list style).
    window->Command("TBItem22")->trigger();
    QCOMPARE(list->ViewStyle(), TViewStyle::vsList);
    QCOMPARE(TSimpleConfig::Instance().filesviewstyle.load(), 2);
    QCOMPARE(window->SelectedRows(), std::vector<int>{1});
    window->Command("TBItem21")->trigger();
    QCOMPARE(list->ViewStyle(), TViewStyle::vsReport);
    window->FolderTree()->setCurrentItem(root);
    // Leaving search for a folder drops the fourth column again.
    QCOMPARE(window->FileModel()->columnCount(), 3);
    QCOMPARE(Names(*window), QStringList{"c.zip"});
    AnswerInputBox(window.get(), &words);
    window->Command("TBItem26")->trigger();
    // The second search reuses the width the user set during the first one.
    QCOMPARE(header->sectionSize(3), 177);
    // Up is refused with the search's text.
    window->Command("TBItem9")->trigger();
    QCOMPARE(boxes_.value(0), QString("검색결과 상태입니다. 폴더를 직접 선택해주세요."));

    // A seed: its entries, with one reference kept until the list leaves it.
    ComPtr<Tseedread> seed = Tseedread::Create();
    SeedImage image("site", "desc", 2);
    image.AddFile(SeedEntry{"노래.mp3", 300, 1, 46000.0, {"http://127.0.0.1:1/a"}});
    image.AddFile(SeedEntry{"그림.png", 20, 1, 46000.0, {"http://127.0.0.1:1/b"}});
    // The test expects 0 from ReadSeed for a well-formed two-entry image.
    QCOMPARE(seed->ReadSeed(image.Bytes()), 0);
    window->ShowSeedList(seed.get());
    QCOMPARE(window->Mode(), Tfrmmain::ListMode::Seed);
    QCOMPARE(window->OpenedSeed(), seed.get());
    QCOMPARE(window->FileModel()->columnCount(), 3);
    // Sorting by name puts 그림.png first, although it was added second. Its seedIndex of 1 shows
    // that a row keeps its position inside the seed.
    QCOMPARE(Names(*window), (QStringList{"그림.png", "노래.mp3"}));
    QCOMPARE(window->RowAt(0)->seedIndex, 1);
    // The hint's lines are cleared first, so the count covers only this seed row: three lines,
    // because an entry has no folder.
    list->Hint()->Lines().clear();
    emit list->OnHint(list, list->Hint(), window->FileModel()->index(0, 0));
    QCOMPARE(list->Hint()->Lines().size(), 3);  // a seed entry has no folder
    list->HideHint();
    // AddRef's result is the probe: 3 while the window holds the seed, 2 after it lets go. Each
    // probe is undone by the Release that follows it.
    QCOMPARE(seed->AddRef(), 3);
    seed->Release();
    // In seed mode TBItem1 is refused too, and its text becomes the second recorded box.
    window->Command("TBItem1")->trigger();
    QCOMPARE(boxes_.value(1), QString("알맹이파일 보기상태입니다. 폴더를 직접 선택해주세요."));
    // Clicking the folder that stayed selected goes back to it.
    window->FolderTree()->setCurrentItem(docs);
    // Selecting a folder ends seed mode and clears OpenedSeed, which the reference count below
    // confirms.
    QCOMPARE(window->Mode(), Tfrmmain::ListMode::Folder);
    QCOMPARE(window->OpenedSeed(), nullptr);
    QCOMPARE(seed->AddRef(), 2);
    seed->Release();
    // Closing without questions keeps the slot from blocking on a confirmation at the end.
    window->CloseWithoutQuestions();
  }

  // Which commands pmfiles and pmfolders offer, by mode and selection.
  void popupMenuStates() {
    testblog::TestBlog blog;
    blog.WithState([](testblog::BlogState& s) { s.AddCategory("문서"); });
    QVERIFY(blog.Start());
    auto window = test::MakeWindow();
    QVERIFY(LogIn(*window, blog));
    Ttistory& account = *window->Account();
    QVERIFY(account.AddFileRow(account.ApiUrl(), account.UserId(), File("one.txt", 5, "0", "1")));
    QVERIFY(account.AddFileRow(account.ApiUrl(), account.UserId(), File("two.txt", 5, "0", "2")));
    // The root is already current after login, so setting it again changes nothing. Passing
    // through 문서 makes the root current once more, and its list then includes the two rows just
    // added.
    window->FolderTree()->setCurrentItem(Node(*window, "문서"));
    window->FolderTree()->setCurrentItem(Node(*window, ""));
    QCOMPARE(window->FileCount(), 2);
    auto* pmfiles = window->findChild<QMenu*>("pmfiles");
    // Two letters per action: "v" or "-" for visible, then "e" or "-" for enabled. For example,
    // "v-" means shown but disabled.
    auto state = [&](const char* name) {
      QAction* a = window->Command(name);
      return QString("%1%2").arg(a->isVisible() ? "v" : "-").arg(a->isEnabled() ? "e" : "-");
    };
    // Emitting aboutToShow runs the menu's state update without opening the menu.
    emit pmfiles->aboutToShow();
    QCOMPARE(state("N2"), QString("v-"));
    QCOMPARE(state("N4"), QString("ve"));
    QCOMPARE(state("N28"), QString("--"));
    window->SelectRow(0);
    emit pmfiles->aboutToShow();
    // With one row selected, each of these commands is shown and enabled.
    for (const char* name : {"N2", "N3", "N12", "N11", "N35", "N1"}) QVERIFY2(state(name) == "ve", name);
    QCOMPARE(state("N24"), QString("v-"));  // no local folder frame
    // N30 leaves both rows selected; N11 and N1 then turn disabled, because they were enabled only
    // for a single selected row.
    window->findChild<QAction*>("N30")->trigger();
    QCOMPARE(window->SelectedRows().size(), 2u);
    emit pmfiles->aboutToShow();
    QCOMPARE(state("N11"), QString("v-"));
    QCOMPARE(state("N1"), QString("v-"));

    auto* pmfolders = window->findChild<QMenu*>("pmfolders");
    // On the root only N7 is enabled; on a child folder every listed command is enabled.
    emit pmfolders->aboutToShow();
    QVERIFY(window->Command("N7")->isEnabled());
    for (const char* name : {"N14", "N23", "N25", "N8"}) QVERIFY2(!window->Command(name)->isEnabled(), name);
    window->FolderTree()->setCurrentItem(Node(*window, "문서"));
    emit pmfolders->aboutToShow();
    for (const char* name : {"N7", "N14", "N23", "N25", "N8", "N18"})
      QVERIFY2(window->Command(name)->isEnabled(), name);
    window->CloseWithoutQuestions();
  }

  // How the four styles lay the rows out as a user sees them: the list
  // style's columns as wide as the longest name, large icons in rows with at
  // most two lines of name, the whole date in the details view at the
  // window's default size and wide, the sorted column's arrow.
  void listStylesLayOut() {
    testblog::TestBlog blog;
    blog.WithState([](testblog::BlogState& s) { s.AddCategory("짧은"); });
    QVERIFY(blog.Start());
    auto window = std::make_unique<Tfrmmain>(nullptr, std::make_unique<test::FakeTrayBackend>());
    // The window keeps its default size, and the wait for exposure makes the later geometry checks
    // measure laid-out widgets.
    window->show();  // at the default size
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Sort by date, descending, which the header's arrow must show as section 2 with
    // Qt::DescendingOrder.
    TSimpleConfig::Instance().c_SortColumn = 2;  // by date, descending
    TSimpleConfig::Instance().c_SortColumnorder = true;
    QVERIFY(LogIn(*window, blog));
    Ttistory& account = *window->Account();
    const std::string longName = "아주 긴 한국어 이름이 두 줄을 넘어가도록 길게 지은 여름 휴가 사진 묶음 파일입니다.zip";
    QVERIFY(account.AddFileRow(account.ApiUrl(), account.UserId(), File(longName, 10, "0", "1")));
    // Thirty more root rows named f0.txt to f29.txt, with sizes 10 to 39, so the root lists 31
    // rows.
    for (int i = 0; i < 30; ++i)
      QVERIFY(account.AddFileRow(account.ApiUrl(), account.UserId(),
                                 File(QStringLiteral("f%1.txt").arg(i).toStdString(), 10 + i, "0", std::to_string(100 + i))));
    const std::string shortsId = Node(*window, "짧은")->data(0, Qt::UserRole).toString().toStdString();
    QVERIFY(account.AddFileRow(account.ApiUrl(), account.UserId(), File("ab.txt", 1, shortsId, "2")));
    // Switching away and back reloads the root so it lists the rows added after login.
    window->FolderTree()->setCurrentItem(Node(*window, "짧은"));
    window->FolderTree()->setCurrentItem(Node(*window, ""));
    QCOMPARE(window->FileCount(), 31);
    Tadvlistview2* list = window->FileList();
    // Finds a row's index by filename, or -1 if absent. Positions change with the sort, so they
    // are looked up rather than assumed.
    const auto rowOf = [&](const std::string& name) {
      for (int i = 0; i < window->FileCount(); ++i)
        if (window->RowAt(i)->file.filename == name) return i;
      return -1;
    };

    // Details: the arrow on the saved sort's column; every date whole.
    window->Command("TBItem21")->trigger();
    QTreeView* report = list->ReportView();
    QHeaderView* header = report->header();
    QVERIFY(header->isSortIndicatorShown());
    QCOMPARE(header->sortIndicatorSection(), 2);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // Emitting sectionClicked stands in for a click on the size column, and the arrow moves to
    // section 1.
    header->sectionClicked(1);
    QCOMPARE(header->sortIndicatorSection(), 1);
    const QFontMetrics fm = report->fontMetrics();
    // Every row shares the same wdate, so one date text holds for every row's date cell.
    const QString date = FileListModel::DateText(window->RowAt(0)->file.wdate);
    // Width 0 keeps the default size; 1280 widens the window. Each pass checks that the date cell
    // is at least the text's width plus 8 pixels and ends inside the viewport.
    for (int width : {0, 1280}) {
      if (width) window->resize(width, window->height());
      QTest::qWait(50);
      const QRect cell = report->visualRect(window->FileModel()->index(0, 2));
      QVERIFY(cell.width() >= fm.horizontalAdvance(date) + 8);
      QVERIFY(cell.right() <= report->viewport()->width());
    }
    test::SaveWidgetPicture(window.get(), "stored-report");

    // List: the longest name whole beside its icon; short names, narrow columns.
    window->Command("TBItem22")->trigger();
    QListView* icons = list->IconView();
    const QModelIndex longRow = window->FileModel()->index(rowOf(longName), 0);
    icons->scrollTo(longRow);
    const int nameWidth = icons->fontMetrics().horizontalAdvance(QString::fromStdString(longName));
    // The long name's cell must be at least the name's advance plus 24 pixels, so the whole name
    // fits.
    QVERIFY2(icons->visualRect(longRow).width() >= nameWidth + 16 + 8,
             qPrintable(QString("%1 %2").arg(icons->visualRect(longRow).width()).arg(nameWidth)));
    test::SaveWidgetPicture(window.get(), "stored-list");
    const int longColumn = icons->visualRect(longRow).width();
    window->FolderTree()->setCurrentItem(Node(*window, "짧은"));
    QCOMPARE(window->FileCount(), 1);
    // In 짧은, with only "ab.txt", the column must be under half the long-name column, so column
    // width follows the longest name listed.
    QVERIFY(icons->visualRect(window->FileModel()->index(0, 0)).width() < longColumn / 2);
    window->FolderTree()->setCurrentItem(Node(*window, ""));

    // Large icons: rows of icons; a long name on two lines at most, cut.
    window->Command("TBItem24")->trigger();
    QCOMPARE(list->ViewStyle(), TViewStyle::vsIcon);
    icons->scrollToTop();
    QTest::qWait(50);
    const QRect first = icons->visualRect(window->FileModel()->index(0, 0));
    const QRect second = icons->visualRect(window->FileModel()->index(1, 0));
    // Same top, with the second item to the right of the first: the icons form a row.
    QCOMPARE(second.top(), first.top());
    QVERIFY(second.left() > first.right() - 1);
    // Measured at the cell width minus 6. The long name breaks into two lines, the second ending
    // in an ellipsis (U+2026).
    const QStringList lines = FileItemDelegate::NameLines(QString::fromStdString(longName), icons->font(),
                                                          first.width() - 6);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[1].endsWith(QChar(0x2026)));
    // The cell is shorter than room for a third text line would need.
    QVERIFY(first.height() < 32 + 3 * icons->fontMetrics().lineSpacing() + 6);
    QCOMPARE(FileItemDelegate::NameLines("f1.txt", icons->font(), first.width() - 6), QStringList{"f1.txt"});
    test::SaveWidgetPicture(window.get(), "stored-icons");
    // Going back to report style leaves the shared config's view style on report when the window
    // closes.
    window->Command("TBItem21")->trigger();
    window->CloseWithoutQuestions();
  }

private:
  // The texts of the message boxes raised in the current slot, in the order they appeared.
  QStringList boxes_;
};

// The .moc include is needed because Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(StoredWindowTest)
#include "StoredWindowTest.moc"

// The options dialog: every settings control stores its key on OK and
// nothing on Cancel, the colour defaults, the seed cache on a change of the
// part-address check, the plug-in page (details read apart from the running
// plug-ins, the switched-off list written only when the page was shown), the
// preferred previews, and the main window's command.
#include <dlfcn.h>

#include <functional>
#include <map>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

#include "client/dialogs/ColorPicker.h"
#include "client/dialogs/MessageBoxes.h"
#include "client/dialogs/Tfrmoption.h"
#include "client/main/MainFiles.h"
#include "client/main/Tfrmmain.h"
#include "client/transfer/BgrColor.h"
#include "engine/TPluginManager.h"
#include "engine/TSimpleConfig.h"
#include "tests/support/EventCounter.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetArtifacts.h"

using namespace mirvanel;

namespace {

using Read = std::function<QVariant(const TSimpleConfig&)>;

// One row per control. The control's object name is the settings member's name, so one string both
// finds the widget with findChild and names the field that read loads. changed is used for spin
// boxes, lists, line edits and colour pickers; Boolean rows ignore it because SetControl flips the
// box instead.
struct Key {
  const char* key;
  QVariant changed;  // a value other than the default, within the control's range
  Read read;
};

// #k names both the control and the member, and the lambda loads c.k. The result is wrapped as a
// bool QVariant so it compares equal to what Held returns for a QCheckBox.
#define BOOL_KEY(k) Key{#k, QVariant(true), [](const TSimpleConfig& c) { return QVariant(bool(c.k.load())); }}
// The value is cast to int so the QVariant matches Held's result in type as well as number,
// whether that comes from a spin box value, a list index or a colour picker's Value cast to int.
#define INT_KEY(k, v) Key{#k, QVariant(v), [](const TSimpleConfig& c) { return QVariant(int(c.k.load())); }}
// Text keys are read with get() and turned into a QString so they compare with QLineEdit::text().
#define TEXT_KEY(k, v) \
  Key{#k, QVariant(QString(v)), [](const TSimpleConfig& c) { return QVariant(QString::fromStdString(c.k.get())); }}

// Every key on the dialog. Booleans are flipped from their default by the test.
const std::vector<Key>& Keys() {
  // Built on first call and shared by every test. Spin box values must lie within the ranges
  // controlsAndRanges checks: c_serveruserport 65535 is the top of 1..65535 and c_servercachetime
  // 100 the top of 6..100. List values are indices: c_download_existmethod 3 is the fourth of its
  // four entries.
  static const std::vector<Key> keys = {
      BOOL_KEY(c_closeprompt),        BOOL_KEY(c_minimizetotray),        BOOL_KEY(c_rename_fixdate),
      BOOL_KEY(c_backup_alert),       BOOL_KEY(c_backup_autodelete),     BOOL_KEY(c_dblclick_preview),
      BOOL_KEY(c_shellvisible),       INT_KEY(c_viewfilesize, 2),        BOOL_KEY(c_enablelog),
      INT_KEY(c_upload_fragretry, 10), INT_KEY(c_upload_retrytime, 1),   BOOL_KEY(c_transtrayballoon),
      BOOL_KEY(c_enablesound),        INT_KEY(c_download_existmethod, 3), BOOL_KEY(c_download_existnoalert),
      INT_KEY(c_throttledownload, 20), INT_KEY(c_throttleupload, 1),     BOOL_KEY(c_checkfilelink),
      BOOL_KEY(c_previewcancel),      INT_KEY(c_transuploadcolor, 0x123456), INT_KEY(c_transdowncolor, 0x010203),
      INT_KEY(c_transerrorcolor, 0xFFFFFF), INT_KEY(c_transprogresscolor, 0), INT_KEY(c_transheaderstyle, 3),
      TEXT_KEY(c_preview_image, ".webp"), TEXT_KEY(c_preview_music, ".flac;.opus"), TEXT_KEY(c_preview_movie, ""),
      BOOL_KEY(c_serverautostart),    INT_KEY(c_servercachetime, 100),   BOOL_KEY(c_autoseedinfo),
      BOOL_KEY(c_servercacheenable),  BOOL_KEY(c_serverenableuserport),  INT_KEY(c_serveruserport, 65535),
  };
  return keys;
}

// Sets the control named key to value (a Boolean flips the control).
void SetControl(QWidget* dialog, const Key& k) {
  // findChild<QObject*> matches any widget type, so one lookup serves all five control kinds. The
  // failure message is the key's name.
  QObject* control = dialog->findChild<QObject*>(k.key);
  QVERIFY2(control, k.key);
  // The first matching type wins, and a control of none of these types fails with its key. A check
  // box is flipped from its current state, so a box that starts at its default ends up holding the
  // opposite.
  if (auto* box = qobject_cast<QCheckBox*>(control)) box->setChecked(!box->isChecked());
  else if (auto* spin = qobject_cast<QSpinBox*>(control)) spin->setValue(k.changed.toInt());
  else if (auto* list = qobject_cast<QComboBox*>(control)) list->setCurrentIndex(k.changed.toInt());
  else if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->setText(k.changed.toString());
  else if (auto* picker = qobject_cast<ColorPicker*>(control)) picker->SetValue(k.changed.toInt());
  else QFAIL(k.key);
}

// What the control holds, as the settings keep it.
QVariant Held(QWidget* dialog, const Key& k) {
  // Tries the same types in the same order as SetControl and returns bool, int or QString, the
  // types the Key read lambdas yield. A missing control or an unknown type gives an invalid
  // QVariant, which compares unequal to any read value.
  QObject* control = dialog->findChild<QObject*>(k.key);
  if (auto* box = qobject_cast<QCheckBox*>(control)) return box->isChecked();
  if (auto* spin = qobject_cast<QSpinBox*>(control)) return spin->value();
  if (auto* list = qobject_cast<QComboBox*>(control)) return list->currentIndex();
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text();
  if (auto* picker = qobject_cast<ColorPicker*>(control)) return int(picker->Value());
  return {};
}

// The tests use Button1 as OK, Button2 as Cancel and Button3 as the colour defaults, as their
// checks on result() and the stored values show.
void Click(QWidget* dialog, const char* name) { dialog->findChild<QPushButton*>(name)->click(); }

QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  // A file that cannot be opened reads as the "<missing>" marker rather than as an empty array, so
  // a comparison tells a missing file apart from an empty one.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  // Truncate replaces the whole of a file written earlier in the same folder.
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

void CopyPlugin(const QString& kind, const QString& to) {
  // For example, kind "good" copies testplug_good.so from MIRVANEL_TEST_PLUGIN_DIR. QFile::copy
  // fails when the target exists, so each test copies into its own fresh folder_.
  QVERIFY(QFile::copy(QStringLiteral(MIRVANEL_TEST_PLUGIN_DIR "/testplug_%1.so").arg(kind), to));
}

// The test plug-in's record of what was done to this copy of the library.
QStringList PluginLog(const QString& path, int* live = nullptr) {
  // With RTLD_NOLOAD, dlopen returns a handle only if the library at this path is already loaded
  // in this process, and never loads it. "<not loaded>" therefore shows that nothing loaded the
  // copy here.
  void* library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (!library) return {"<not loaded>"};
  QStringList log;
  using Sink = void (*)(void*, const char*);
  // TestPluginReadLog calls the sink once per entry. The captureless lambda converts to the Sink
  // function pointer, and &log comes back to it as context.
  auto readLog = reinterpret_cast<void (*)(Sink, void*)>(dlsym(library, "TestPluginReadLog"));
  readLog([](void* context, const char* entry) { *static_cast<QStringList*>(context) << entry; }, &log);
  // live is optional. When given, it receives the count that TestPluginLiveObjects reports.
  if (live) *live = reinterpret_cast<int (*)()>(dlsym(library, "TestPluginLiveObjects"))();
  // Drops only the reference that this dlopen added.
  dlclose(library);
  return log;
}

}  // namespace

// Each test gets fresh data and plug-in folders and a plug-in manager built on them. Message boxes
// are answered by a responder that records their texts and returns answer_.
class OptionsDialogTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() {
    QVERIFY(home_.isValid());
    // MIRVANEL_HOME is set before any dialog or window is built, so settings files and the seed
    // cache land in a temporary folder.
    qputenv("MIRVANEL_HOME", QFile::encodeName(home_.path()));
    // The dialog reads plug-in details by running this helper program rather than by loading the
    // libraries itself.
    Tfrmoption::SetDetailsProgram(PLUGDETAILS_PATH);
  }
  void init() {
    boxes_.clear();
    answer_ = true;
    // Replaces every message box for the test: its text is stored in boxes_, and answer_ decides
    // the reply. init resets both before each test.
    MessageBoxes::SetResponder([this](MessageBoxes::Kind, const QString& text) {
      boxes_ << text;
      return answer_;
    });
    QVERIFY(work_.isValid());
    // Drops the previous test's manager before this test's folders are chosen.
    plugins_.reset();
    // round_ grows with each test, giving data1/plugin1, data2/plugin2 and so on under the one
    // work_ folder, so no test sees another's files.
    data_ = work_.path() + "/data" + QString::number(++round_);
    folder_ = work_.path() + "/plugin" + QString::number(round_);
    QVERIFY(QDir().mkpath(data_) && QDir().mkpath(folder_));
  }
  void cleanup() {
    // The manager is destroyed before the responder is removed.
    plugins_.reset();
    MessageBoxes::SetResponder(nullptr);
  }

  void controlsAndRanges() {
    TSimpleConfig settings;
    Tfrmoption dialog(settings, Manager());
    // Expects six pages in this order, with the first page current.
    auto* pages = dialog.findChild<QTabWidget*>("PageControl1");
    QStringList captions;
    for (int i = 0; i < pages->count(); ++i) captions << pages->tabText(i);
    QCOMPARE(captions, (QStringList{"기본 설정", "파일전송,업로드", "전송리스트", "파일 바로보기", "알맹이,알맹이 서버",
                                    "플러그인"}));
    QCOMPARE(pages->currentIndex(), 0);
    // Each control starts with its key's value.
    for (const Key& k : Keys()) QCOMPARE(Held(&dialog, k), k.read(settings));
    // Each spin box's minimum and maximum. The Key values set in okStoresEveryKeyCancelNothing lie
    // inside these ranges.
    const std::map<QString, std::pair<int, int>> ranges = {
        {"c_upload_fragretry", {1, 10}},  {"c_upload_retrytime", {1, 30}}, {"c_throttledownload", {1, 20}},
        {"c_throttleupload", {1, 20}},    {"c_servercachetime", {6, 100}}, {"c_serveruserport", {1, 65535}}};
    for (const auto& [key, range] : ranges) {
      auto* spin = dialog.findChild<QSpinBox*>(key);
      QVERIFY2(spin, qPrintable(key));
      QCOMPARE(std::make_pair(spin->minimum(), spin->maximum()), range);
    }
    // The list entries in order. The settings keep the chosen entry's index into these lists.
    const std::map<QString, QStringList> lists = {
        {"c_viewfilesize", {"전체크기 표시", "읽기 편한 크기로 표시(1G,1M..)", "양쪽 다 표시"}},
        {"c_download_existmethod", {"그냥 덮어쓰기", "적절한 이름을 변경", "취소하고 건너띄기", "이어서 받기"}},
        {"c_transheaderstyle", {"평평한 버튼", "납작한 형태", "두꺼운 버튼", "XP스타일"}}};
    for (const auto& [key, entries] : lists) {
      auto* list = dialog.findChild<QComboBox*>(key);
      QStringList shown;
      for (int i = 0; i < list->count(); ++i) shown << list->itemText(i);
      QCOMPARE(shown, entries);
    }
    QCOMPARE(dialog.findChild<QCheckBox*>("c_closeprompt")->text(), QString("종료전 확인 하기"));
    // Saves a picture of every page.
    for (int i = 0; i < pages->count(); ++i) {
      pages->setCurrentIndex(i);
      test::SaveWidgetPicture(&dialog, QStringLiteral("options_page%1").arg(i));
    }
  }

  // Round trip through the details text: a line break, CR LF, bytes that are not UTF-8,
  // surrounding spaces and a zero-alpha pixel must all come back unchanged.
  void detailsTextKeepsEveryByte() {
    TPluginListInfo info;
    info.Title = "제목\nwith a line break";
    info.FileName = "a.so";
    info.Version = "1.2.3.4";
    info.Description = "\xff\xfe not UTF-8\r\n";  // Author stays empty
    info.Company = std::string(1, 'c');  // a plain literal trips a false -Wrestrict in GCC 12
    info.MinVersion = " 1.0.0.0 ";
    info.iconWidth = 2;
    info.iconHeight = 1;
    // Two pixels for a 2×1 icon.
    info.iconPixels = {0xFF102030u, 0x00000001u};
    const std::string text = PluginListInfoText(info);
    const auto back = ParsePluginListInfoText(text);
    QVERIFY(back);
    QCOMPARE(back->Title, info.Title);
    QCOMPARE(back->Description, info.Description);
    QCOMPARE(back->MinVersion, info.MinVersion);
    QCOMPARE(back->Author, info.Author);
    QCOMPARE(back->iconPixels, info.iconPixels);
    QCOMPARE(back->iconWidth, 2);
    // A helper cut short gives nothing rather than half a row.
    QVERIFY(!ParsePluginListInfoText(text.substr(0, text.size() / 2)));
    // Empty text also gives nothing.
    QVERIFY(!ParsePluginListInfoText(""));
  }

  // The picked colour is stored as the settings file keeps it ($00BBGGRR).
  void colourStoredBlueGreenRed() {
    // Red 0x12, green 0x34, blue 0x56 give 0x563412: blue in the high byte and red in the low
    // byte.
    QCOMPARE(BgrValue(QColor(0x12, 0x34, 0x56)), 0x563412);
    // Converting back gives the same colour.
    QCOMPARE(BgrColor(BgrValue(QColor(0xDD, 0xFF, 0xFF))), QColor(0xDD, 0xFF, 0xFF));
  }

  // OK stores every control as it holds it; Cancel stores nothing.
  void okStoresEveryKeyCancelNothing_data() {
    QTest::addColumn<bool>("ok");
    QTest::newRow("ok") << true;
    QTest::newRow("cancel") << false;
  }
  // Changes every control, then presses OK or Cancel.
  void okStoresEveryKeyCancelNothing() {
    QFETCH(bool, ok);
    TSimpleConfig settings;
    // A fresh TSimpleConfig holds the defaults that the Cancel row expects to be unchanged.
    const TSimpleConfig defaults;
    Tfrmoption dialog(settings, Manager());
    for (const Key& k : Keys()) SetControl(&dialog, k);
    std::map<std::string, QVariant> held;
    // The expected OK values are read back from the controls rather than taken from Key::changed,
    // so the check is that OK stores exactly what each control holds.
    for (const Key& k : Keys()) held[k.key] = Held(&dialog, k);
    Click(&dialog, ok ? "Button1" : "Button2");
    QCOMPARE(dialog.result(), ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
    for (const Key& k : Keys()) {
      const QVariant expected = ok ? held[k.key] : k.read(defaults);
      // Compared by hand so that the failure message names the key and both values.
      if (k.read(settings) != expected)
        QFAIL(qPrintable(QString("%1: %2 instead of %3").arg(k.key, k.read(settings).toString(), expected.toString())));
    }
    // Keys that the dialog does not show are never touched.
    QCOMPARE(settings.c_music_repeat.load(), defaults.c_music_repeat.load());
    // A second key that the dialog does not show, also left at its default.
    QCOMPARE(settings.c_transautodelete.load(), defaults.c_transautodelete.load());
  }

  void colourDefaults_data() {
    QTest::addColumn<bool>("ok");
    QTest::newRow("then ok") << true;
    QTest::newRow("then cancel") << false;
  }
  // The four colours start at 1..4 so that the defaults button's effect can be told from the
  // starting values.
  void colourDefaults() {
    QFETCH(bool, ok);
    TSimpleConfig settings;
    settings.c_transuploadcolor = 1;
    settings.c_transdowncolor = 2;
    settings.c_transerrorcolor = 3;
    settings.c_transprogresscolor = 4;
    Tfrmoption dialog(settings, Manager());
    Click(&dialog, "Button3");
    // Button3 changes only the pickers; the settings still hold 1..4 until OK.
    QCOMPARE(dialog.findChild<ColorPicker*>("c_transuploadcolor")->Value(), 0xDDFFFF);
    Click(&dialog, ok ? "Button1" : "Button2");
    const std::vector<int> stored = {settings.c_transuploadcolor, settings.c_transdowncolor, settings.c_transerrorcolor,
                                     settings.c_transprogresscolor};
    // Cancel discards the defaults already shown in the pickers.
    QCOMPARE(stored, ok ? (std::vector<int>{0xDDFFFF, 0xFFD1D1, 0xDCD8F6, 0xEAE5D8}) : (std::vector<int>{1, 2, 3, 4}));
  }

  void seedCacheEmptiedOnlyWhenTheCheckChanges_data() {
    QTest::addColumn<bool>("flip");
    QTest::newRow("same value") << false;
    QTest::newRow("changed") << true;
  }
  // A seed file is placed in the seed cache. OK with c_checkfilelink unchanged keeps it, and OK
  // after a change deletes it.
  void seedCacheEmptiedOnlyWhenTheCheckChanges() {
    QFETCH(bool, flip);
    const QString cache = QString::fromStdString(SeedCacheFolder());
    QVERIFY(QDir().mkpath(cache));
    WriteBytes(cache + "/12-3-a.mirvanel", "seed");
    TSimpleConfig settings;
    Tfrmoption dialog(settings, Manager());
    if (flip) dialog.findChild<QCheckBox*>("c_checkfilelink")->toggle();
    Click(&dialog, "Button1");
    // The box starts off here, so after OK the stored value equals flip.
    QCOMPARE(settings.c_checkfilelink.load(), flip);
    QCOMPARE(QFile::exists(cache + "/12-3-a.mirvanel"), !flip);
  }

  // Shows a page other than the plug-in page (index 5), then presses OK.
  void switchedOffListUntouchedUnlessThePageWasShown() {
    WriteBytes(data_ + "/unuseplugin.dat", "good.so\r\nghost.so\r\n");
    CopyPlugin("good", folder_ + "/plug_good.so");
    TSimpleConfig settings;
    Tfrmoption dialog(settings, Manager());
    dialog.findChild<QTabWidget*>("PageControl1")->setCurrentIndex(4);
    Click(&dialog, "Button1");
    // The plug-in page was never filled, so the file keeps every byte, ghost.so included, and the
    // library was not loaded here.
    QVERIFY(!dialog.PluginPageFilled());
    QCOMPARE(ReadBytes(data_ + "/unuseplugin.dat"), QByteArray("good.so\r\nghost.so\r\n"));
    QCOMPARE(PluginLog(folder_ + "/plug_good.so"), QStringList{"<not loaded>"});
  }

  void pluginPage() {
    // Switched off in an earlier run; "ghost.so" is no longer in the folder.
    WriteBytes(data_ + "/unuseplugin.dat", "good.so\r\nghost.so\r\n");
    CopyPlugin("good", folder_ + "/plug_good.so");
    CopyPlugin("extra", folder_ + "/plug_Zed.so");  // GetName "Extra"
    CopyPlugin("throws", folder_ + "/plug_throws.so");
    CopyPlugin("noexport", folder_ + "/plug_noexport.so");
    CopyPlugin("null", folder_ + "/plug_null.so");
    // The probe libraries from ProbePlugin.cpp: probe1 ends its process when handed a host or a
    // window, and probe2 crashes when asked for its title.
    QVERIFY(QFile::copy(OPTIONS_PROBE_DIR "/options_probe1.so", folder_ + "/plug_careful.so"));
    QVERIFY(QFile::copy(OPTIONS_PROBE_DIR "/options_probe2.so", folder_ + "/plug_crash.so"));
    // A folder and a non-library that match the file pattern; neither may appear as a row.
    QVERIFY(QDir().mkpath(folder_ + "/plug_folder.so"));
    WriteBytes(folder_ + "/plug_text.so", "not a library");
    TSimpleConfig settings;
    Tfrmoption dialog(settings, Manager());
    auto* list = dialog.findChild<QTreeWidget*>("ListView1");
    QCOMPARE(list->topLevelItemCount(), 0);  // filled when first shown
    dialog.findChild<QTabWidget*>("PageControl1")->setCurrentIndex(5);
    // The libraries are read while the dialog keeps running, so the test waits up to 30 s for the
    // reading to end.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.PluginPageReading(), 30000);
    // Left out: the one that throws, the one without RegisterPlugin, the one
    // that hands back nothing, the one that crashes, a folder and a text file.
    QCOMPARE(list->topLevelItemCount(), 3);
    auto row = [&](int i) {
      QStringList texts;
      for (int c = 0; c < 5; ++c) texts << list->topLevelItem(i)->text(c);
      return texts;
    };
    const QString version = MIRVANEL_PROJECT_VERSION;
    // The file name column shows extra.so for plug_Zed.so, as it does careful.so for
    // plug_careful.so. Column 3 is O when switched on and X when listed in unuseplugin.dat. The
    // last column keeps the minimum version's spaces.
    QCOMPARE(row(0), (QStringList{"Extra title", "extra.so", version, "O", "1.0.0.0"}));
    // Never handed a host or a window: it would have ended its process.
    QCOMPARE(row(1), (QStringList{"careful title", "careful.so", "9.8.7.6", "O", "1.0.0.0"}));
    QCOMPARE(row(2), (QStringList{"good title", "good.so", version, "X", "  1.0.0.0 "}));
    // Only the first row has an icon; the careful probe's GetIcon returns nullptr.
    QVERIFY(!list->topLevelItem(0)->icon(0).isNull());
    QVERIFY(list->topLevelItem(1)->icon(0).isNull());
    test::SaveWidgetPicture(&dialog, "options_plugins");

    // Asked apart: none of them was loaded into this process.
    QCOMPARE(PluginLog(folder_ + "/plug_good.so"), QStringList{"<not loaded>"});

    // The menu follows the selection.
    auto* n1 = dialog.findChild<QAction*>("N1");
    auto* n2 = dialog.findChild<QAction*>("N2");
    // With no current item, both commands are disabled.
    dialog.PopupMenu1Popup();
    QVERIFY(!n1->isEnabled() && !n2->isEnabled());
    list->setCurrentItem(list->topLevelItem(2));
    dialog.PopupMenu1Popup();
    // N2 is unchecked for good because good starts switched off.
    QVERIFY(n1->isEnabled() && n2->isEnabled() && !n2->isChecked());

    // N1 shows the selected row's details in one message box, with each field separated by CR LF
    // CR LF and the minimum version keeping its spaces.
    n1->trigger();
    QCOMPARE(boxes_.size(), 1);
    QCOMPARE(boxes_[0], "이름: good title\r\n\r\n아이디: good.so\r\n\r\n제작자: tests\r\n\r\n저작권: mirvanel\r\n\r\n설명: logs "
                        "its calls\r\n\r\n플러그인 버젼: " + version + "\r\n\r\n최소 미르바넬 버젼:   1.0.0.0 ");

    // Switch both: good back on, extra off.
    n2->trigger();
    QCOMPARE(row(2)[3], QString("O"));
    list->setCurrentItem(list->topLevelItem(0));
    n2->trigger();
    QCOMPARE(row(0)[3], QString("X"));
    // Two more switches on extra turn it on and then off again, so it ends switched off.
    n2->trigger();
    n2->trigger();
    Click(&dialog, "Button1");
    // The rewritten file lists only extra.so. good.so was switched on, and ghost.so, which has no
    // library in the folder, is dropped once the page was read.
    QCOMPARE(ReadBytes(data_ + "/unuseplugin.dat"), QByteArray("extra.so\r\n"));
    // The manager's own list is updated too.
    QCOMPARE(plugins_->SwitchedOff(), std::vector<std::string>{"extra.so"});
  }

  // A library that never answers: the page shows what it has read, repaints
  // and takes clicks while the helper waits, and the library is left out
  // once its time is up.
  void aHangingLibraryHoldsNothing() {
    CopyPlugin("good", folder_ + "/plug_a_good.so");
    QVERIFY(QFile::copy(OPTIONS_PROBE_DIR "/options_probe3.so", folder_ + "/plug_hang.so"));
    QVERIFY(QFile::copy(OPTIONS_PROBE_DIR "/options_probe1.so", folder_ + "/plug_careful.so"));
    // The helper gets 3 s per library.
    Tfrmoption::SetDetailsTimeLimit(3000);
    TSimpleConfig settings;
    Tfrmoption dialog(settings, Manager());
    dialog.show();
    // The dialog is shown, so the paint and mouse-click checks below run on a window that is on
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* list = dialog.findChild<QTreeWidget*>("ListView1");
    dialog.findChild<QTabWidget*>("PageControl1")->setCurrentIndex(5);
    // Reading is still running right after the page is switched to.
    QVERIFY(dialog.PluginPageReading());
    // While reading, the last row is a placeholder with this caption.
    QCOMPARE(list->topLevelItem(list->topLevelItemCount() - 1)->text(0), QString("읽는 중"));
    // The placeholder's second column names the library being read; the test waits until it names
    // the hanging one.
    QTRY_COMPARE_WITH_TIMEOUT(list->topLevelItem(list->topLevelItemCount() - 1)->text(1), QString("plug_hang.so"), 10000);

    // Waiting on the hanging one: paints come and a click selects.
    test::EventCounter paints(list->viewport(), QEvent::Paint);
    // Asks for a repaint while the helper is blocked. Counting Paint events shows that the event
    // loop keeps running.
    list->viewport()->update();
    QTRY_VERIFY(paints.count > 0);
    QVERIFY(dialog.PluginPageReading());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
    QCOMPARE(list->currentItem(), list->topLevelItem(0));
    // A row can be switched off while the helper still waits.
    dialog.N2Click();  // good: off
    QCOMPARE(list->topLevelItem(0)->text(3), QString("X"));
    QVERIFY(dialog.PluginPageReading());

    // Left out, and the one after it still read.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.PluginPageReading(), 20000);
    // Only the hanging library is missing.
    QCOMPARE(list->topLevelItemCount(), 2);
    QCOMPARE(list->topLevelItem(0)->text(1), QString("good.so"));
    QCOMPARE(list->topLevelItem(1)->text(1), QString("careful.so"));
    // Restores the time limit for the tests that follow.
    Tfrmoption::SetDetailsTimeLimit(10000);
  }

  // OK before every library was read keeps the choices of the unread ones.
  void okWhileReadingKeepsTheUnreadChoices() {
    // careful.so was switched off earlier.
    WriteBytes(data_ + "/unuseplugin.dat", "careful.so\r\n");
    CopyPlugin("good", folder_ + "/plug_a_good.so");
    QVERIFY(QFile::copy(OPTIONS_PROBE_DIR "/options_probe3.so", folder_ + "/plug_hang.so"));
    QVERIFY(QFile::copy(OPTIONS_PROBE_DIR "/options_probe1.so", folder_ + "/plug_careful.so"));
    TSimpleConfig settings;
    Tfrmoption dialog(settings, Manager());
    auto* list = dialog.findChild<QTreeWidget*>("ListView1");
    dialog.findChild<QTabWidget*>("PageControl1")->setCurrentIndex(5);
    // Waits only until reading reaches the hanging library, then presses OK without waiting for
    // it.
    QTRY_COMPARE_WITH_TIMEOUT(list->topLevelItem(list->topLevelItemCount() - 1)->text(1), QString("plug_hang.so"), 10000);
    list->setCurrentItem(list->topLevelItem(0));
    dialog.N2Click();  // good: off
    Click(&dialog, "Button1");
    // The earlier entry comes first and good.so is added after it.
    QCOMPARE(ReadBytes(data_ + "/unuseplugin.dat"), QByteArray("careful.so\r\ngood.so\r\n"));
  }

  // The plug-in page is read and then left for page 0 before OK.
  void earlierSwitchedOffKeptWhenThePageIsShown() {
    WriteBytes(data_ + "/unuseplugin.dat", "good.so\r\nghost.so\r\n");
    CopyPlugin("good", folder_ + "/plug_good.so");
    CopyPlugin("extra", folder_ + "/plug_extra.so");
    TSimpleConfig settings;
    Tfrmoption dialog(settings, Manager());
    dialog.findChild<QTabWidget*>("PageControl1")->setCurrentIndex(5);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.PluginPageReading(), 30000);
    dialog.findChild<QTabWidget*>("PageControl1")->setCurrentIndex(0);
    Click(&dialog, "Button1");
    // The file is rewritten once the page was shown: good.so stays and ghost.so is dropped.
    QCOMPARE(ReadBytes(data_ + "/unuseplugin.dat"), QByteArray("good.so\r\n"));
  }

  void cancelAfterThePluginPageWritesNothing() {
    WriteBytes(data_ + "/unuseplugin.dat", "good.so\r\n");
    CopyPlugin("good", folder_ + "/plug_good.so");
    TSimpleConfig settings;
    Tfrmoption dialog(settings, Manager());
    dialog.findChild<QTabWidget*>("PageControl1")->setCurrentIndex(5);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.PluginPageReading(), 30000);
    auto* list = dialog.findChild<QTreeWidget*>("ListView1");
    list->setCurrentItem(list->topLevelItem(0));
    // Switches good on, and then Cancel is pressed.
    dialog.N2Click();
    Click(&dialog, "Button2");
    // Cancel leaves both the file and the manager's list as they were.
    QCOMPARE(ReadBytes(data_ + "/unuseplugin.dat"), QByteArray("good.so\r\n"));
    QCOMPARE(plugins_->SwitchedOff(), std::vector<std::string>{"good.so"});
  }

  // Deleting a row removes every record of its extension, so the list is rebuilt.
  void preferredPreviewDelete() {
    // Each record is extension, name and title, separated by tabs and ended by CR LF. .jpg and
    // .JPG are both present.
    WriteBytes(data_ + "/preferpreview.dat", ".jpg\tgood\tGood viewer\r\n.mp3\tplayer\tPlayer\r\n.JPG\tother\tOther\r\n");
    TSimpleConfig settings;
    Tfrmoption dialog(settings, Manager());
    auto* list = dialog.findChild<QTreeWidget*>("ListView2");
    QCOMPARE(list->topLevelItemCount(), 3);
    QCOMPARE(list->topLevelItem(0)->text(1), QString("good"));
    QCOMPARE(list->topLevelItem(0)->text(2), QString("Good viewer"));
    // Selects the .JPG row.
    list->setCurrentItem(list->topLevelItem(2));
    // The first delete is refused, and all three rows stay.
    answer_ = false;
    dialog.findChild<QAction*>("N3")->trigger();
    QCOMPARE(boxes_, QStringList{"삭제하시겠습니까?"});
    QCOMPARE(list->topLevelItemCount(), 3);
    answer_ = true;
    dialog.findChild<QAction*>("N3")->trigger();
    // Deleting .JPG also removed .jpg, so the extension is matched regardless of case, which
    // leaves only .mp3.
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->topLevelItem(0)->text(0), QString(".mp3"));
    Click(&dialog, "Button2");  // not undone by Cancel
    // The manager holds the one remaining record even after Cancel.
    QCOMPARE(plugins_->PreferPreviews().size(), 1u);
  }

  // The main window's command: after OK the transfer view takes the new header style.
  void mainWindowCommand() {
    // No seed server: its fixed port belongs to the window tests running beside.
    WriteBytes(QString::fromStdString(TSimpleConfig::DefaultFileName()), "[config]\nc_serverautostart=0\n");
    // The window reads the settings file written just above.
    Tfrmmain window;
    auto* header = window.findChild<QTreeView*>("vsttrans")->header();
    QVERIFY(!header->styleSheet().contains("outset"));
    bool seen = false;
    // Triggering the command runs the modal dialog in its own event loop, so a timer polls every
    // 10 ms for that dialog, sets the header style to 0 and presses OK.
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
      auto* dialog = qobject_cast<Tfrmoption*>(QApplication::activeModalWidget());
      if (!dialog) return;
      // Stops first so that the handler runs only once.
      poll.stop();
      seen = true;
      dialog->findChild<QComboBox*>("c_transheaderstyle")->setCurrentIndex(0);
      Click(dialog, "Button1");
    });
    poll.start(10);
    // Returns only after the dialog has closed.
    window.findChild<QAction*>("TBItem8")->trigger();
    QVERIFY(seen);
    // The shared settings instance holds the new style.
    QCOMPARE(TSimpleConfig::Instance().c_transheaderstyle.load(), 0);
    QVERIFY(header->styleSheet().contains("outset"));
    window.CloseWithoutQuestions();
  }

private:
  // Each call replaces plugins_ with a new manager on this test's folders. Any dialog built on an
  // earlier manager must be gone before this is called again.
  TPluginManager& Manager() {
    plugins_ = std::make_unique<TPluginManager>(data_.toStdString());
    plugins_->SetFolder(folder_.toStdString());
    return *plugins_;
  }

  // home_ and work_ last for the whole run; home_ is the MIRVANEL_HOME set in initTestCase.
  QTemporaryDir home_;
  QTemporaryDir work_;
  QString data_;
  QString folder_;
  int round_ = 0;
  std::unique_ptr<TPluginManager> plugins_;
  QStringList boxes_;
  bool answer_ = true;
};

QTEST_MAIN(OptionsDialogTest)
#include "OptionsDialogTest.moc"

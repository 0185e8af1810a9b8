#include "client/browser/Texternal.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebEnginePage>
#include <QUrl>
#include <QWebEngineScript>

#include "client/browser/PlayerPage.h"
#include "platform/ModuleVersion.h"

namespace mirvanel {

Texternal::Texternal(QWebEnginePage* page, std::function<void()> mediaEnded, QObject* parent)
    : QObject(parent), page_(page), mediaEnded_(std::move(mediaEnded)) {}

bool Texternal::FromPlayerPage() const { return page_ && IsPlayerPage(page_->url()); }

void Texternal::set_playstatechanged(int) {}

void Texternal::set_mediaended() {
  if (FromPlayerPage() && mediaEnded_) mediaEnded_();
}

QString Texternal::version() const { return ProgramVersion(); }

QString Texternal::ProgramVersion() {
  return QString::fromStdString(GetFileVersion(QApplication::applicationFilePath().toStdString()));
}

QWebEngineScript Texternal::PageScript() {
  QFile channelJs(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  QString channelSource;
  if (channelJs.open(QIODevice::ReadOnly)) channelSource = QString::fromUtf8(channelJs.readAll());
  const auto json = [](const QString& text) {
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)) + "[0]";
  };
  // Everything stays inside the function, so other pages get no new globals;
  // the host also offers the channel to the player page only. The version is
  // known here, so version() answers at once as the page expects; the two
  // notices go over the channel, queued until it is up (its transport may
  // arrive after the document is created).
  const QString head = QStringLiteral(R"JS(
(function () {
  if (location.href.split('?')[0] !== %1) return;
  var version = %2;
  var target = null, waiting = [];
  function call(name, args) {
    if (target) target[name].apply(target, args); else waiting.push([name, args]);
  }
  window.external = {
    set_playstatechanged: function (n) { call('set_playstatechanged', [n | 0]); },
    set_mediaended: function () { call('set_mediaended', []); },
    version: function () { return version; }
  };
)JS")
                           .arg(json(QUrl::fromLocalFile(PlayerPagePath()).toString(QUrl::FullyEncoded)),
                                json(ProgramVersion()));
  const QString tail = QStringLiteral(R"JS(
  function connect(tries) {
    if (typeof qt !== 'undefined' && qt.webChannelTransport) {
      new QWebChannel(qt.webChannelTransport, function (channel) {
        target = channel.objects.external;
        waiting.forEach(function (c) { target[c[0]].apply(target, c[1]); });
        waiting = [];
      });
    } else if (tries > 0) {
      setTimeout(function () { connect(tries - 1); }, 50);
    }
  }
  connect(200);
})();
)JS");
  QWebEngineScript script;
  script.setName(QStringLiteral("mirvanel-external"));
  script.setSourceCode(head + channelSource + tail);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  return script;
}

}  // namespace mirvanel

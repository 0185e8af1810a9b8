#include "client/browser/Texternal.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebEnginePage>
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
  // The version is known here, so version() answers at once as the page
  // expects; the two notices go over the channel, queued until it is up.
  // The channel's library goes inside the function, so a page without the
  // channel gets no new globals at all.
  QString source = QStringLiteral(R"JS(
  var target = null, waiting = [];
  function call(name, args) {
    if (target) target[name].apply(target, args); else waiting.push([name, args]);
  }
  new QWebChannel(qt.webChannelTransport, function (channel) {
    target = channel.objects.external;
    waiting.forEach(function (c) { target[c[0]].apply(target, c[1]); });
    waiting = [];
  });
  var version = %1[0];
  window.external = {
    set_playstatechanged: function (n) { call('set_playstatechanged', [n | 0]); },
    set_mediaended: function () { call('set_mediaended', []); },
    version: function () { return version; }
  };
})();
)JS")
                .arg(QString::fromUtf8(QJsonDocument(QJsonArray{ProgramVersion()}).toJson(QJsonDocument::Compact)));
  source = QStringLiteral("(function () {\n"
                          "  if (typeof qt === 'undefined' || !qt.webChannelTransport) return;\n") +
           channelSource + source;
  QWebEngineScript script;
  script.setName(QStringLiteral("mirvanel-external"));
  script.setSourceCode(source);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  return script;
}

}  // namespace mirvanel

// The page automation object: what the program's own player page reaches as
// window.external. It is published to the page over a QWebChannel and a small
// script that gives the page the plain synchronous calls it expects.
#pragma once

#include <functional>

#include <QObject>
#include <QPointer>
#include <QString>

class QWebEnginePage;
class QWebEngineScript;

namespace mirvanel {

// The identities this object had as an automation class elsewhere. Nothing on
// Linux looks them up; they are kept so the interface stays recognisable.
namespace externalids {
inline constexpr char kTypeLibrary[] = "{B7CE0F95-7709-4830-B55B-BA7C0B6F7F22}";  // "mirvanel" 1.0, locale 1033
inline constexpr char kIexternal[] = "{5B5A297D-238F-4224-85D1-6AD115ABB817}";
inline constexpr char kTexternal[] = "{B087E6E6-8436-481A-98D9-E705A555D139}";
inline constexpr int kDispidSetPlayStateChanged = 201;
inline constexpr int kDispidSetMediaEnded = 202;
inline constexpr int kDispidVersion = 203;
}  // namespace externalids

class Texternal : public QObject {
  Q_OBJECT
public:
  // page: the page it answers; calls arriving while that page shows anything
  // but the player page are ignored. mediaEnded: what the end of a piece of
  // music does (the frame's owner decides whether the next one plays).
  Texternal(QWebEnginePage* page, std::function<void()> mediaEnded, QObject* parent = nullptr);

  Q_INVOKABLE void set_playstatechanged(int newState);
  Q_INVOKABLE void set_mediaended();
  Q_INVOKABLE QString version() const;

  // The program file's version text, as the about box shows it.
  static QString ProgramVersion();
  // The script that makes window.external on the player page; it does
  // nothing on a page without the channel.
  static QWebEngineScript PageScript();

private:
  bool FromPlayerPage() const;

  QPointer<QWebEnginePage> page_;
  std::function<void()> mediaEnded_;
};

}  // namespace mirvanel

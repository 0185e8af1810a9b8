// What the program test needs around the real window: the files a user
// drops, answering modal windows, threads of our own, and the pictures the
// user's guide shows.
#pragma once

#include <functional>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QString>

#include "tests/support/WindowDrops.h"

class QObject;
class QTimer;
class QWidget;

namespace mirvanel::test {

// Bytes that differ everywhere, so a part out of place shows.
QByteArray PatternBytes(qint64 size, int seed);
// A picture whose every pixel differs from its neighbours.
QImage PatternPicture(int width, int height);
// Runs act on the next modal widget for which match is true, once it shows;
// deleting the timer returned gives up waiting.
QTimer* WhenModal(QObject* context, std::function<bool(QWidget*)> match, std::function<void(QWidget*)> act);

// Threads of this process still named as the test program is: the ones our
// code started from the main thread (the toolkit's and the web engine's own
// threads carry names of their own).
int OwnThreads();

// Saves a picture of widget under build/test-artifacts/ and, when
// MIRVANEL_SCREENSHOTS names a folder, a small copy there for the guide.
void GuidePicture(QWidget* widget, const QString& name);

}  // namespace mirvanel::test

// Answers the next modal window the code under test opens: the handler gets
// it once it is the active modal widget, and closes it.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace mirvanel::test {

void AnswerNextModal(std::function<void(QWidget*)> handler);
// A picture of the window for a reader, in the build's test-artifacts folder.
void SaveWindowPicture(QWidget* window, const QString& name);

}  // namespace mirvanel::test

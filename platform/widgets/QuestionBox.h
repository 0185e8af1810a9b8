// The Yes/No question box of the program and its plug-ins: "예(&Y)" and
// "아니오(&N)", answered with Y and N as well, Enter taking the default the
// caller names, Escape and closing the box answering No.
#pragma once

#include <QString>

class QWidget;

namespace mirvanel {

enum class DefaultAnswer { Yes, No };

// Modal, with the question icon and the title kept whole; true for Yes.
bool AskYesNo(QWidget* parent, const QString& title, const QString& text, DefaultAnswer defaultAnswer);

}  // namespace mirvanel

// In a question box the answer keys work without Alt, as dialog mnemonics do
// on the desktop users know: Y presses "예(&Y)", N presses "아니오(&N)".
#pragma once

class QDialog;

namespace mirvanel {

// A letter that no control of dialog took (the focus is on a button, not in
// an edit) presses the enabled button whose mnemonic it is.
void UsePlainMnemonicKeys(QDialog* dialog);

}  // namespace mirvanel

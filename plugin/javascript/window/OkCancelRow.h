// The centred "확인" / "취소" row of the script windows' small dialogs.
#pragma once

class QBoxLayout;
class QDialog;

namespace mirvanel::zentrava {

// OK (default) accepts, Cancel rejects; objectNames Button1 and Button2.
void AddOkCancelRow(QDialog* dialog, QBoxLayout* layout);

}  // namespace mirvanel::zentrava

#pragma once
// How the wizard pages open "Connection Props" for an FTP point. The pages hand the dialog a copy
// of the point's login record and take it back only when the dialog answers IDOK; tests (and the
// screenshots) put a scripted dialog in its place.

#include <functional>

class CFtpLoginInfo;
class QWidget;

namespace quillon {

// Runs the dialog modally over login (the form's record): IDOK with the record as the user left
// it, anything else when cancelled.
using FtpSiteDialogRunner = std::function<int(QWidget* parent, CFtpLoginInfo& login)>;

// Replaces the dialog; an empty function restores the program's own.
void SetFtpSiteDialogRunner(FtpSiteDialogRunner runner);
// The replacement when one is set, else "Connection Props" (CFtpConnectionDlg) over a copy of
// login, whose form's record comes back on OK.
int RunFtpSiteDialog(QWidget* parent, CFtpLoginInfo& login);
// TRUE when the program has "Connection Props"; without it the dialog answers Cancel at once.
bool HasFtpSiteDialog();

} // namespace quillon

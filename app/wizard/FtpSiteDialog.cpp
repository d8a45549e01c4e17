/*
 * Chooses how "Connection Props" runs for a wizard page. A runner set through
 * SetFtpSiteDialogRunner wins. Otherwise the built-in connection dialog is used when its headers
 * exist at build time, and otherwise the answer is an immediate Cancel.
 */
#include "app/wizard/FtpSiteDialog.h"

#include "model/app/FtpLoginInfo.h"
#include "platform/desktop/UiService.h"

// "Connection Props" comes with the FTP dialogs; a build without them answers Cancel, so a site
// stays as it was.
#if __has_include("app/ftp/FtpConnectionDlg.h")
#include "app/ftp/FtpConnectionDlg.h"
#include "app/ftp/FtpPropDlg.h"
#define QUILLON_HAS_FTP_DIALOGS 1
#endif

namespace quillon {
namespace {

FtpSiteDialogRunner& Runner()
{
    // Built on first use and empty until a runner is set.
    static FtpSiteDialogRunner runner;
    return runner;
}

int RunConnectionDialog([[maybe_unused]] QWidget* parent, [[maybe_unused]] CFtpLoginInfo& login)
{
#ifdef QUILLON_HAS_FTP_DIALOGS
    CFtpConnectionDlg dialog(parent);
    // The dialog edits its own record, loaded from login; login is overwritten only after the
    // dialog is accepted.
    dialog.GetPropDlg()->GetLoginInfo().Copy(login);
    if (dialog.DoModal() != QDialog::Accepted)
        return kIdCancel;
    login.Copy(dialog.GetPropDlg()->GetLoginInfo());
    return kIdOk;
#else
    return kIdCancel;
#endif
}

} // namespace

bool HasFtpSiteDialog()
{
#ifdef QUILLON_HAS_FTP_DIALOGS
    return true;
#else
    return false;
#endif
}

void SetFtpSiteDialogRunner(FtpSiteDialogRunner runner)
{
    Runner() = std::move(runner);
}

int RunFtpSiteDialog(QWidget* parent, CFtpLoginInfo& login)
{
    if (Runner())
        return Runner()(parent, login);
    return RunConnectionDialog(parent, login);
}

} // namespace quillon

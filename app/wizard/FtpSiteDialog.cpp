#include "app/wizard/FtpSiteDialog.h"

#include "model/app/FtpLoginInfo.h"
#include "platform/UiService.h"

namespace quillon {
namespace {

FtpSiteDialogRunner& Runner()
{
    static FtpSiteDialogRunner runner;
    return runner;
}

int RunConnectionDialog(QWidget*, CFtpLoginInfo&)
{
    // "Connection Props" is not part of this build yet: the site stays as it was.
    return kIdCancel;
}

} // namespace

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

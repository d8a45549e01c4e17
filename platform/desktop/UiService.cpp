/*
 * Keeps the installed UI service in an atomic pointer and answers through a console implementation
 * when none is installed. Ui() reads the pointer on each call, so a service swapped by
 * SetUiService takes effect at the next call. The reference handed out points at the service
 * itself, which SetUiService does not own. The console version prints every box to standard error
 * and answers questions by UnattendedAnswer.
 */
#include "platform/desktop/UiService.h"

#include <atomic>
#include <cstdio>

namespace quillon {
namespace {

std::atomic<IUiService*> g_service{nullptr};

// Made on first use, so code that runs during static initialisation may already show a box.
IUiService& ConsoleUi()
{
    static CConsoleUi console;
    return console;
}

} // namespace

IUiService& Ui()
{
    IUiService* service = g_service.load();
    return service ? *service : ConsoleUi();
}

void SetUiService(IUiService* service)
{
    g_service.store(service);
}

int UnattendedAnswer(BoxButtons buttons)
{
    // Values outside the listed button sets fall through to kIdOk, like kBoxOk.
    switch (buttons) {
    case kBoxOkCancel:
    case kBoxYesNoCancel:
        return kIdCancel;
    case kBoxYesNo:
        return kIdNo;
    case kBoxOk:
        break;
    }
    return kIdOk;
}

void CConsoleUi::ErrorBox(const std::string& text, const std::string& caption)
{
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

int CConsoleUi::ConfirmBox(const std::string& text, const std::string& caption)
{
    std::fprintf(stderr, "%s: %s (no one to answer: Cancel)\n", caption.c_str(), text.c_str());
    return kIdCancel;
}

void CConsoleUi::WarningBox(void*, const std::string& text, const std::string& caption)
{
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

void CConsoleUi::InfoBox(void*, const std::string& text, const std::string& caption)
{
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

void CConsoleUi::ErrorBox(void*, const std::string& text, const std::string& caption)
{
    ErrorBox(text, caption);
}

int CConsoleUi::MessageBox(void*, const std::string& text, const std::string& caption,
    BoxButtons buttons, BoxIcon)
{
    const int answer = UnattendedAnswer(buttons);
    // A plain OK box asks nothing, so it prints without the note of an unattended answer.
    if (buttons == kBoxOk)
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    else
        std::fprintf(stderr, "%s: %s (no one to answer: %s)\n", caption.c_str(), text.c_str(),
            answer == kIdCancel ? "Cancel" : "No");
    return answer;
}

} // namespace quillon

#include "platform/UiService.h"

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

} // namespace quillon

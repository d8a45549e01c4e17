/*
 * Answers the run's question Yes, whether it comes as a confirmation or a message box, and notes
 * the text of every other box so the bench can report it. It also reads this process's processor
 * seconds and peak resident size from getrusage.
 */
#include "WindowBenchSupport.h"

#include <sys/resource.h>

#include <cstdio>

int CAnsweringUi::ConfirmBox(const std::string& text, const std::string&)
{
    if (text == m_strRunQuestion)
        return quillon::kIdYes;
    Note(text);
    // Any other confirmation is noted and refused.
    return quillon::kIdCancel;
}

int CAnsweringUi::MessageBox(void*, const std::string& text, const std::string&, quillon::BoxButtons buttons,
    quillon::BoxIcon)
{
    if (text == m_strRunQuestion)
        return quillon::kIdYes;
    Note(text);
    return quillon::UnattendedAnswer(buttons);
}

double CpuSeconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long PeakKiB()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    // On Linux, getrusage gives ru_maxrss in KiB.
    return usage.ru_maxrss;
}

int FailWith(const char* program, const std::string& text)
{
    std::fprintf(stderr, "%s: %s\n", program, text.c_str());
    return 1;
}

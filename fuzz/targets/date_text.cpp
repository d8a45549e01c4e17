// The database's date text reader. A text it reads names a time that writes to a text reading
// back to the same time.

#include "FuzzSupport.h"
#include "database/sqlite/SqlText.h"

#include <ctime>

using quillon::fuzz::Printable;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quillon::fuzz::UseDaylightSavingZone();

    const std::string text = quillon::fuzz::AsText(data, size);
    const time_t when = ParseSqlTime(text);
    if (when == 0)
        return 0;
    const std::string written = FormatSqlTime(when);
    FUZZ_CHECK(ParseSqlTime(written) == when,
        "input: " + Printable(text) + "\nwritten: " + Printable(written) + " (time "
            + std::to_string(when) + ", read back " + std::to_string(ParseSqlTime(written)) + ")");
    return 0;
}

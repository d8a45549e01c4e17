// The exclusion list file (Exclude.txt) as another program may have left it, read from a real
// file. Its records hold no record end and no name with "=", and the text of the templates read
// parses again to the same templates. (The write itself, a synced whole-file replacement, is left
// to the unit tests: here it would cost most of the time.)

#include "FuzzSupport.h"
#include "model/location/ExcludeFile.h"

#include <fstream>
#include <map>

using quillon::fuzz::Printable;

namespace {

using TemplateMap = std::map<std::string, std::string>;

TemplateMap AsMap(const std::vector<CExcludeFile::Template>& records)
{
    // A later record of the same name wins, as when the dialog fills its list.
    TemplateMap templates;
    for (const auto& [name, list] : records)
        templates[name] = list;
    return templates;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = quillon::fuzz::PrivateHome() + "/Exclude.txt";
    const std::string bytes = quillon::fuzz::AsText(data, size);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        FUZZ_CHECK(out.good(), "cannot write " + path);
    }

    std::string text;
    std::string error;
    FUZZ_CHECK(CExcludeFile::Read(path, text, &error), error);
    FUZZ_CHECK(text == bytes.substr(0, bytes.find('\0')), "input: " + Printable(bytes));

    const TemplateMap templates = AsMap(CExcludeFile::Parse(text));
    for (const auto& [name, list] : templates)
        FUZZ_CHECK(name.find_first_of("=>") == std::string::npos &&
                       list.find('>') == std::string::npos,
            "input: " + Printable(bytes) + "\nname: " + Printable(name) + "\nlist: " +
                Printable(list));

    const std::string again = CExcludeFile::Format(templates);
    const std::vector<CExcludeFile::Template> reread = CExcludeFile::Parse(again);
    // Written in the map's order with one record per name, so the records come back one by one.
    FUZZ_CHECK(reread.size() == templates.size() && AsMap(reread) == templates,
        "input: " + Printable(bytes) + "\nwritten: " + Printable(again));
    return 0;
}

// What the programs take for a display before they make their QApplication: a display named by the
// environment, or a platform plug-in chosen there or among the arguments.

#include "GuiTest.h"

#include "ui/app/GuiStartup.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// `KeptEnvironment` stores its values in the order of this array and restores them by index.
constexpr const char* kVariables[] = {"WAYLAND_DISPLAY", "DISPLAY", "QT_QPA_PLATFORM"};

// The three variables as the test found them, back when it ends.
struct KeptEnvironment {
    // An unset variable is kept as `nullopt`, distinct from one set to an empty value.
    KeptEnvironment()
    {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            kept.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    // Each variable gets back its kept value, or is unset again if it was unset at the start.
    ~KeptEnvironment()
    {
        for (size_t i = 0; i < kept.size(); ++i) {
            if (kept[i])
                setenv(kVariables[i], kept[i]->c_str(), 1);
            else
                unsetenv(kVariables[i]);
        }
    }
    std::vector<std::optional<std::string>> kept;
};

} // namespace

class DisplayGivenTest : public QObject {
    Q_OBJECT

private slots:
    void aDisplayOrAPlatformIsNeeded()
    {
        KeptEnvironment keep;
        // Only a non-empty display, a platform variable, or a platform option followed by a name
        // count as given. An empty `DISPLAY`, a bare "-platform", or other arguments do not.
        const struct {
            const char* name;
            const char* variable; // set to value, the others unset
            const char* value;
            std::vector<std::string> arguments;
            bool given;
        } cases[] = {
            {"nothing", nullptr, nullptr, {}, false},
            {"Wayland", "WAYLAND_DISPLAY", "wayland-0", {}, true},
            {"X11", "DISPLAY", ":0", {}, true},
            {"an empty DISPLAY", "DISPLAY", "", {}, false},
            {"offscreen", "QT_QPA_PLATFORM", "offscreen", {}, true},
            {"-platform", nullptr, nullptr, {"-platform", "offscreen"}, true},
            {"--platform", nullptr, nullptr, {"--platform", "offscreen"}, true},
            {"-platform without its name", nullptr, nullptr, {"-platform"}, false},
            {"other arguments", nullptr, nullptr, {"/tmp/x.dat"}, false},
        };
        for (const auto& c : cases) {
            // All three variables are cleared before each case, so no case inherits a variable
            // from an earlier one.
            for (const char* name : kVariables)
                unsetenv(name);
            if (c.variable)
                setenv(c.variable, c.value, 1);
            // The program name comes first, as in a real `argv`, so the case's arguments start at
            // index 1.
            std::vector<std::string> words = {"parvelle"};
            words.insert(words.end(), c.arguments.begin(), c.arguments.end());
            std::vector<char*> argv;
            // The pointers point into the strings of `words`, which must stay unchanged until the
            // call returns.
            for (std::string& word : words)
                argv.push_back(word.data());
            // A null entry ends `argv` as `main` receives it; the count passed excludes it.
            argv.push_back(nullptr);
            QVERIFY2(quillon::DisplayGiven(int(words.size()), argv.data()) == c.given, c.name);
        }
    }
};

QUILLON_GUI_TEST(DisplayGivenTest)
#include "DisplayGivenTest.moc"

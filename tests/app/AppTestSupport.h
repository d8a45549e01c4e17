#pragma once
// Shared pieces of Parvelle's window tests: a view and pages that record the change codes they
// hear, and a fresh home with the user's folders and a database file made from the schema.

#include "app/doc/ZemDoc.h"
#include "app/pages/FrmRoot.h"
#include "app/sdi/View.h"
#include "database/setup/DatabaseSetup.h"
#include "model/app/AppSettings.h"
#include "platform/desktop/SettingsStore.h"

#include <QPainter>
#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

namespace apptest {

struct Heard {
    std::string who;
    int code;
    CObj* object;
    bool operator==(const Heard& other) const
    {
        return who == other.who && code == other.code && object == other.object;
    }
};

using HeardLog = std::vector<Heard>;

class CRecordingView : public CView {
public:
    CRecordingView(CDocument* document, HeardLog& log, std::string name = "view")
        : CView(document), m_log(log), m_name(std::move(name))
    {
    }
    void OnUpdate(CView*, int hint, CObj* object) override { m_log.push_back({m_name, hint, object}); }

private:
    HeardLog& m_log;
    std::string m_name;
};

class CRecordingPage : public CFrmRoot {
public:
    CRecordingPage(HeardLog& log, std::string name, CZemDoc* document = nullptr,
        QColor colour = QColor())
        : CFrmRoot(900, nullptr, "Recording", document), m_log(log), m_name(std::move(name)),
          m_colour(colour)
    {
        resize(40, 30);
    }
    void OnChange(QObject*, int code, CObj* object) override { m_log.push_back({m_name, code, object}); }
    void OnActivatePage(int* id) override
    {
        CFrmRoot::OnActivatePage(id);
        ++activations;
    }
    int activations = 0;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    HeardLog& m_log;
    std::string m_name;
    QColor m_colour;
};

// The codes the named receiver heard, in order.
inline std::vector<int> CodesOf(const HeardLog& log, const std::string& who)
{
    std::vector<int> codes;
    for (const Heard& heard : log)
        if (heard.who == who)
            codes.push_back(heard.code);
    return codes;
}

// Every code in order, each once for the three receivers (view, right, left), as one list of
// codes; FALSE when a code did not reach the view, then the right set, then the left set.
inline bool EachCodeInOrder(const HeardLog& log, std::vector<int>& codes)
{
    codes.clear();
    if (log.size() % 3 != 0)
        return false;
    for (size_t i = 0; i < log.size(); i += 3) {
        if (log[i].who != "view" || log[i + 1].who != "right" || log[i + 2].who != "left")
            return false;
        if (log[i].code != log[i + 1].code || log[i].code != log[i + 2].code ||
            log[i].object != log[i + 1].object || log[i].object != log[i + 2].object)
            return false;
        codes.push_back(log[i].code);
    }
    return true;
}

// A fresh start for one test: no settings, empty projects folder, the user's folders and a
// database file from the schema.
inline void FreshHome()
{
    std::error_code ignored;
    std::filesystem::remove(quillon::CSettingsStore(CAppSettings::kProgramKey).FilePath(), ignored);
    CAppSettings::ResetCacheForTesting();
    std::filesystem::remove_all(CAppSettings::GetProjectsFolder(), ignored);
    std::string error;
    QVERIFY2(PrepareUserData(error), error.c_str());
    CAppSettings::LoadSettings();
}

} // namespace apptest

inline void apptest::CRecordingPage::paintEvent(QPaintEvent*)
{
    if (!m_colour.isValid())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_colour);
}

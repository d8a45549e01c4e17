#pragma once
// What the runner's tests build their operations from: points, operations, and a run's bus lines
// cut down to the parts a test looks at.

#include "engine/job/TansPoint.h"
#include "engine/job/Tansform.h"
#include "engine/job/ZemItem.h"
#include "engine/job/ZemItems.h"
#include "engine/sources/Mover.h"
#include "tests/engine/RunRecorder.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using Lines = std::vector<std::string>;

inline CTansPoint Point(int kind, const std::string& path)
{
    CTansPoint point;
    point.SetType(kind);
    point.SetPath(path);
    return point;
}

inline CTansPoint FtpPoint(const std::string& host, const std::string& remote)
{
    CTansPoint point;
    point.SetType(CTansPoint::kFtpSite);
    point.GetLogin().SetHostAddress(host);
    point.GetLogin().SetRemotePath(CFtpPath(remote));
    return point;
}

// A Simple Copy with sub-folders and the given extra kind bits.
inline CZemItem Operation(const CTansPoint& from, const CTansPoint& to, int extraBits = 0)
{
    CTansform transform;
    transform.SetDefaults();
    transform.SetBits(extraBits);
    return CZemItem(from, transform, to);
}

// The runner of a manual run of the operations.
inline std::unique_ptr<CMover> ManualRun(const std::vector<CZemItem>& items)
{
    CZemItems list;
    for (const CZemItem& item : items)
        list.AddTail(new CZemItem(item));
    return std::make_unique<CMover>(list);
}

// A recorder that also acts once, at the first line that starts with the prefix (it may throw, or
// send a message of its own).
class CActOnce : public CBusRecorder {
public:
    CActOnce(std::string prefix, std::function<void()> action)
        : m_prefix(std::move(prefix)), m_action(std::move(action))
    {
    }
    void OnMsg(CMsg* msg) override
    {
        CBusRecorder::OnMsg(msg);
        if (!done && lines.back().rfind(m_prefix, 0) == 0) {
            done = true;
            m_action();
        }
    }
    bool done = false;

private:
    std::string m_prefix;
    std::function<void()> m_action;
};

// The lines of the bus between the first line that starts with begin and the next that starts
// with end, both left out.
inline Lines Between(const Lines& lines, const std::string& begin, const std::string& end)
{
    Lines kept;
    bool inside = false;
    for (const std::string& line : lines) {
        if (!inside) {
            inside = line.rfind(begin, 0) == 0;
            continue;
        }
        if (line.rfind(end, 0) == 0)
            break;
        kept.push_back(line);
    }
    return kept;
}

// The lines without those that start with any of the prefixes.
inline Lines Without(const Lines& lines, const std::vector<std::string>& prefixes)
{
    Lines kept;
    for (const std::string& line : lines) {
        bool drop = false;
        for (const std::string& prefix : prefixes)
            drop = drop || line.rfind(prefix, 0) == 0;
        if (!drop)
            kept.push_back(line);
    }
    return kept;
}

inline std::string Statistics(int errors, int skipped, int processed)
{
    return "record STATUS TR:  | Errors: " + std::to_string(errors) + ", Skipped: " + std::to_string(skipped)
        + ", Processed: " + std::to_string(processed) + ", Total: " + std::to_string(errors + skipped + processed)
        + "\r\n";
}

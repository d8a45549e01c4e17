#include "engine/run/Statistic.h"

#include "engine/run/RunState.h"
#include "model/bus/Msg.h"
#include "model/bus/MsgBox.h"
#include "model/bus/MsgIds.h"

namespace {

// Hears the bus for every statistics object alive.
class CStopListener : public CListener {
public:
    void OnMsg(CMsg* msg) override
    {
        if (msg)
            ApplyStopMessage(*msg);
    }
};

CListener& StopDelegate()
{
    // Never destroyed: statistics objects may outlive static destruction order.
    static CStopListener* const delegate = new CStopListener();
    return *delegate;
}

} // namespace

void ApplyStopMessage(const CMsg& msg)
{
    if (msg.GetId() != MSG_STOP)
        return;
    const bool stop = msg.GetA().IsInt() && msg.GetA().GetInt() == 1;
    // The reason first: a run that finds the request finds whose it is.
    RunState::StopEndsProgram.store(stop && msg.GetB().IsInt() && msg.GetB().GetInt() == 1);
    RunState::StopRequested.store(stop);
}

CStatistic::CStatistic(IRunEngine* engine)
{
    RunState::BindEngine(engine);
    m_strNumber = std::to_string(RunState::ListenerCounter.fetch_add(1) + 1);
    CMsgBox::Instance().RegisterListener(m_strNumber, this, &StopDelegate());
}

CStatistic::CStatistic(const CStatistic& other)
    : CObj(other), CListener(other), m_strNumber(other.m_strNumber)
{
}

CStatistic::~CStatistic()
{
    CMsgBox::Instance().Remove(this);
}

std::string CStatistic::GetTitle() const
{
    return std::string();
}

void CStatistic::OnMsg(CMsg* msg)
{
    if (msg)
        ApplyStopMessage(*msg);
}

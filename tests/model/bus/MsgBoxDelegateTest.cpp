#include "model/bus/Listener.h"
#include "model/bus/Msg.h"
#include "model/bus/MsgBox.h"
#include "model/bus/MsgIds.h"
#include "model/bus/MsgSend.h"
#include "model/bus/ProgressMessages.h"
#include "support/Timing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Journal = std::vector<std::string>;

// Writes its tag into a journal for every message it receives.
class Tagged : public CListener {
public:
    Tagged(std::string tag, Journal* journal) : m_tag(std::move(tag)), m_journal(journal) {}
    ~Tagged() override { CMsgBox::Instance().Remove(this); }
    void RegisterAt(CMsgBox& box) { box.RegisterListener(m_tag, this); }
    void OnMsg(CMsg*) override
    {
        ++count;
        if (m_journal)
            m_journal->push_back(m_tag);
    }
    int count = 0;

private:
    std::string m_tag;
    Journal* m_journal;
};

// A listener that is heard only through its delegate; being called directly is a fault here.
class Member : public CListener {
public:
    ~Member() override { CMsgBox::Instance().Remove(this); }
    void OnMsg(CMsg*) override { ADD_FAILURE() << "a member was called past its delegate"; }
};

void Send(int id)
{
    CMsgSend send(id, 0);
}

TEST(MsgBoxDelegateTest, DelegateHearsOnceInThePlaceOfItsFirstListener)
{
    CMsgBox& box = CMsgBox::Instance();
    Journal journal;
    Tagged a("A", &journal);
    Tagged delegate("D", &journal);
    Tagged b("B", &journal);
    a.RegisterAt(box);
    Member first;
    Member second;
    box.RegisterListener("1", &first, &delegate);
    box.RegisterListener("2", &second, &delegate);
    box.RegisterListener("B", &b);
    box.RegisterListener("again", &first, &delegate); // already registered: ignored, name kept
    box.RegisterListener("3", &second, nullptr);      // no delegate: ignored

    EXPECT_EQ(box.GetCount(), 4u);
    EXPECT_EQ(box.FindListener(&first), &first);
    EXPECT_EQ(box.FindListener(&delegate), nullptr); // it only stands in
    EXPECT_EQ(first.GetListenerName(), "1");
    EXPECT_EQ(second.GetListenerName(), "2");

    Send(MSG_STOP);
    EXPECT_EQ(journal, (Journal{"A", "D", "B"}));

    // The delegate stays while one of its listeners is left, and goes with the last.
    box.Remove(&first);
    journal.clear();
    Send(MSG_STOP);
    EXPECT_EQ(journal, (Journal{"A", "D", "B"}));
    box.Remove(&second);
    journal.clear();
    Send(MSG_STOP);
    EXPECT_EQ(journal, (Journal{"A", "B"}));
    EXPECT_EQ(box.GetCount(), 2u);

    // A new first listener brings the delegate back, now at the end.
    box.RegisterListener("4", &first, &delegate);
    journal.clear();
    Send(MSG_STOP);
    EXPECT_EQ(journal, (Journal{"A", "B", "D"}));
    box.Remove(&first);
}

TEST(MsgBoxDelegateTest, ChangesDuringAWalk)
{
    CMsgBox& box = CMsgBox::Instance();
    Journal journal;
    Tagged delegate("D", &journal);
    Tagged b("B", &journal);
    auto member = std::make_unique<Member>();
    Member late;

    // A listener ahead of the delegate removes (and destroys) its last listener: the delegate is
    // skipped in this walk and gone for the next.
    class Acting : public Tagged {
    public:
        using Tagged::Tagged;
        void OnMsg(CMsg* msg) override
        {
            Tagged::OnMsg(msg);
            // A copy runs, so the action may clear itself.
            if (std::function<void()> run = act)
                run();
        }
        std::function<void()> act;
    } a("A", &journal);
    a.RegisterAt(box);
    box.RegisterListener("m", member.get(), &delegate);
    b.RegisterAt(box);
    a.act = [&] {
        a.act = nullptr;
        member.reset();
    };
    Send(MSG_STOP);
    EXPECT_EQ(journal, (Journal{"A", "B"}));

    // A first listener registered during a walk brings the delegate in behind the walk, and it
    // gets the same message.
    a.act = [&] {
        a.act = nullptr;
        box.RegisterListener("late", &late, &delegate);
    };
    journal.clear();
    Send(MSG_STOP);
    EXPECT_EQ(journal, (Journal{"A", "B", "D"}));
    box.Remove(&late);
    EXPECT_EQ(box.GetCount(), 2u);
}

struct Costs {
    double registerRemove;
    double broadcast;
};

Costs Measure(size_t members)
{
    CMsgBox& box = CMsgBox::Instance();
    Tagged window("window", nullptr);
    Tagged delegate("delegate", nullptr);
    window.RegisterAt(box);
    std::vector<Member> crowd(members);
    for (Member& m : crowd)
        box.RegisterListener("n", &m, &delegate);

    constexpr int kMessages = 2000;
    Costs costs{};
    costs.broadcast = QuickestThreadSecondsPerOp(5, kMessages, [] {
        for (int i = 0; i < kMessages; ++i)
            SetFileProgress(i, "");
    });
    // One more file of the run comes and goes while the crowd stays.
    constexpr int kChurn = 2000;
    std::vector<Member> passing(kChurn);
    costs.registerRemove = QuickestThreadSecondsPerOp(5, kChurn, [&] {
        for (Member& m : passing)
            box.RegisterListener("p", &m, &delegate);
        for (Member& m : passing)
            box.Remove(&m);
    });
    for (Member& m : crowd)
        box.Remove(&m);
    EXPECT_EQ(box.GetCount(), 1u);
    return costs;
}

TEST(MsgBoxDelegateTest, CostStaysFlatWithTheNumberOfListeners)
{
    const Costs small = Measure(1000);
    const Costs large = Measure(100000);
    const double broadcastRatio = large.broadcast / small.broadcast;
    const double registerRatio = large.registerRemove / small.registerRemove;
    std::printf("broadcast %.0f ns vs %.0f ns (x%.2f); register+remove %.0f ns vs %.0f ns (x%.2f)\n",
        small.broadcast * 1e9, large.broadcast * 1e9, broadcastRatio, small.registerRemove * 1e9,
        large.registerRemove * 1e9, registerRatio);
    // A walk over every listener would make these a hundred times dearer.
    EXPECT_LT(broadcastRatio, 5.0);
    EXPECT_LT(registerRatio, 5.0);
}

} // namespace

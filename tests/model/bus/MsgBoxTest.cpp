/*
 * Tests the process-wide message box that CMsgSend, CMsgProgress, CMsgWait and CMsgRun broadcast
 * through, and the CLockDialog guard. TestListener stores every message it gets in its own seen
 * list. When it has a journal, it also appends its tag there, so a test can check both the order
 * of delivery and the arguments. Its optional action runs inside OnMsg, which lets a test
 * register, remove, destroy, nest a broadcast or throw in the middle of a walk. Each listener
 * removes itself from the box in its destructor, so listeners that go out of scope leave the box.
 */
#include "model/bus/Listener.h"
#include "model/bus/LockDialog.h"
#include "model/bus/Msg.h"
#include "model/bus/MsgBox.h"
#include "model/bus/MsgIds.h"
#include "model/bus/MsgProgress.h"
#include "model/bus/MsgRun.h"
#include "model/bus/MsgSend.h"
#include "model/bus/MsgWait.h"
#include "model/bus/ProgressMessages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// One delivered message as OnMsg copied it: the id, the code and the three arguments, compared
// field by field by the tests.
struct Seen {
    int id;
    int code;
    CMsgArg a;
    CMsgArg b;
    CMsgArg c;
};

// Records what it receives in a shared journal and runs an optional action inside OnMsg.
class TestListener : public CListener {
public:
    explicit TestListener(std::string tag, std::vector<std::string>* journal = nullptr)
        : m_tag(std::move(tag)), m_journal(journal)
    {
    }
    // Removing in the destructor keeps the singleton from pointing at a dead listener; removing
    // one that is not in the box finds nothing, as RegistrationRules shows.
    ~TestListener() override { CMsgBox::Instance().Remove(this); }

    // Registers under the tag given to the constructor, the same tag that is written to the
    // journal.
    void Register() { CMsgBox::Instance().RegisterListener(m_tag, this); }

    void OnMsg(CMsg* msg) override
    {
        // The record and the journal entry are taken before the action runs, so they remain even
        // when the action throws, which ListenerExceptionLeavesTheBoxUsable relies on.
        seen.push_back({msg->GetId(), msg->GetCode(), msg->GetA(), msg->GetB(), msg->GetC()});
        if (m_journal)
            m_journal->push_back(m_tag);
        // A copy runs, so the action may destroy this listener.
        if (std::function<void(CMsg*)> run = action)
            run(msg);
    }

    // Set by a test to act inside OnMsg; an action that sets itself to nullptr fires only once.
    std::function<void(CMsg*)> action;
    std::vector<Seen> seen;

private:
    std::string m_tag;
    // Not owned; null means no journal entries are written.
    std::vector<std::string>* m_journal;
};

using Journal = std::vector<std::string>;

// Delivery happens while the sender is being constructed, as the result checks in
// SenderReadsTheResultWrittenByAListener show, so a temporary with argument 0 is enough to
// broadcast a bare id.
void SendPlain(int id)
{
    CMsgSend send(id, 0);
}

TEST(MsgBoxTest, RegistrationRules)
{
    CMsgBox& box = CMsgBox::Instance();
    TestListener a("A");
    TestListener b("B");
    box.RegisterListener("A", &a);
    box.RegisterListener("second name", &a); // already in the box: ignored, name kept
    box.RegisterListener("", &b);            // empty name: ignored
    box.RegisterListener("X", nullptr);      // nothing to register
    EXPECT_EQ(box.GetCount(), 1u);
    EXPECT_EQ(box.FindListener(&a), &a);
    EXPECT_EQ(box.FindListener(&b), nullptr);
    EXPECT_EQ(a.GetListenerName(), "A");
    // B was never accepted, so it never got a name.
    EXPECT_TRUE(b.GetListenerName().empty());

    SendPlain(MSG_STOP);
    EXPECT_EQ(a.seen.size(), 1u);
    EXPECT_TRUE(b.seen.empty());

    box.Remove(&a);
    box.Remove(&a); // a second removal finds nothing
    EXPECT_EQ(box.GetCount(), 0u);
    SendPlain(MSG_STOP); // no listeners: nothing happens
    EXPECT_EQ(a.seen.size(), 1u);
}

TEST(MsgBoxTest, RegistrationOrderAndAdditionsDuringABroadcast)
{
    Journal journal;
    TestListener a("A", &journal);
    TestListener b("B", &journal);
    TestListener c("C", &journal);
    TestListener late("D", &journal);
    // Registration order, not construction order, sets the delivery order, so C is first.
    c.Register();
    a.Register();
    b.Register();
    // The one registered during the walk is appended and gets the same message.
    a.action = [&](CMsg*) { late.Register(); };
    SendPlain(MSG_STOP);
    EXPECT_EQ(journal, (Journal{"C", "A", "B", "D"}));
    journal.clear();
    // A's action registers D again here, and D still appears once, so a duplicate registration
    // adds no second entry and D keeps its place at the end.
    SendPlain(MSG_STOP);
    EXPECT_EQ(journal, (Journal{"C", "A", "B", "D"}));
}

TEST(MsgBoxTest, RemovalsDuringABroadcast)
{
    struct Case {
        const char* name;
        // Which listener the first one (A) removes while it handles the message.
        int removedByA; // 0 itself, 1 the next one (B), 2 the last one (C)
        bool deleteIt;  // also destroy it at once (the walk must not touch it again)
        Journal first;  // who got the message during the removal
        Journal second; // who gets the next message
    };
    const Case cases[] = {
        {"self-removal", 0, false, {"A", "B", "C"}, {"B", "C"}},
        {"self-removal and destruction", 0, true, {"A", "B", "C"}, {"B", "C"}},
        {"removal of the next", 1, false, {"A", "C"}, {"A", "C"}},
        {"removal and destruction of the next", 1, true, {"A", "C"}, {"A", "C"}},
        {"removal of the last", 2, true, {"A", "B"}, {"A", "B"}},
    };
    for (const Case& c : cases) {
        Journal journal;
        auto a = std::make_unique<TestListener>("A", &journal);
        auto b = std::make_unique<TestListener>("B", &journal);
        auto last = std::make_unique<TestListener>("C", &journal);
        a->Register();
        b->Register();
        last->Register();
        // Indexed by removedByA, so each case picks which owning pointer the action resets or
        // removes.
        std::unique_ptr<TestListener>* victims[] = {&a, &b, &last};
        std::unique_ptr<TestListener>& victim = *victims[c.removedByA];
        TestListener* raw = a.get();
        // Clearing raw->action inside the running action is allowed because OnMsg runs a copy; it
        // limits the removal to the first broadcast.
        raw->action = [&](CMsg*) {
            raw->action = nullptr;
            if (c.deleteIt)
                victim.reset(); // the destructor removes it from the box
            else
                CMsgBox::Instance().Remove(victim.get());
        };
        SendPlain(MSG_STOP);
        EXPECT_EQ(journal, c.first) << c.name;
        // Two listeners remain in every case, whether the third was only removed or also
        // destroyed.
        EXPECT_EQ(CMsgBox::Instance().GetCount(), 2u) << c.name;
        journal.clear();
        SendPlain(MSG_STOP);
        EXPECT_EQ(journal, c.second) << c.name;
    }
    // Each iteration's unique_ptrs are destroyed at its end, and their destructors take them out
    // of the box.
    EXPECT_EQ(CMsgBox::Instance().GetCount(), 0u);
}

TEST(MsgBoxTest, NestedBroadcastAndReRegistrationDuringAWalk)
{
    Journal journal;
    TestListener a("A", &journal);
    TestListener b("B", &journal);
    TestListener c("C", &journal);
    a.Register();
    b.Register();
    c.Register();
    // A answers message 18 with message 23, as a dialog does; inside that, B removes itself and
    // registers again (it goes to the end), and C removes itself.
    a.action = [&](CMsg* msg) {
        if (msg->GetId() == MSG_FTP_TEMPLATE_SELECTED)
            SendPlain(MSG_FTP_SITE_LOADED);
    };
    // B's action clears itself before Register, so B's later deliveries in both walks only record.
    b.action = [&](CMsg* msg) {
        if (msg->GetId() == MSG_FTP_SITE_LOADED) {
            b.action = nullptr;
            CMsgBox::Instance().Remove(&b);
            b.Register();
            CMsgBox::Instance().Remove(&c);
        }
    };
    // A receives MSG_FTP_TEMPLATE_SELECTED first, and its nested send runs a whole inner walk
    // before the outer walk moves on past A.
    SendPlain(MSG_FTP_TEMPLATE_SELECTED);
    // Inner walk: A, B (re-registers at the end), C removed, B again at its new place. Outer walk
    // goes on after A: B's old entry is gone, C is gone, B's new entry gets message 18.
    EXPECT_EQ(journal, (Journal{"A", "A", "B", "B", "B"}));
    // A and the new entry of B remain.
    EXPECT_EQ(CMsgBox::Instance().GetCount(), 2u);
    journal.clear();
    SendPlain(MSG_STOP);
    EXPECT_EQ(journal, (Journal{"A", "B"}));
}

TEST(MsgBoxTest, ListenerExceptionLeavesTheBoxUsable)
{
    Journal journal;
    TestListener a("A", &journal);
    TestListener b("B", &journal);
    TestListener c("C", &journal);
    a.Register();
    b.Register();
    c.Register();
    b.action = [&](CMsg*) {
        CMsgBox::Instance().Remove(&a);
        throw std::runtime_error("listener failed");
    };
    // The exception propagates out of the send after B, so C does not get this message.
    EXPECT_THROW(SendPlain(MSG_STOP), std::runtime_error);
    EXPECT_EQ(journal, (Journal{"A", "B"}));
    b.action = nullptr;
    journal.clear();
    SendPlain(MSG_STOP); // the removal made during the failed walk has taken effect
    EXPECT_EQ(journal, (Journal{"B", "C"}));
}

// One listener that must never be entered by two threads at once.
class SerialListener : public CListener {
public:
    ~SerialListener() override { CMsgBox::Instance().Remove(this); }
    void OnMsg(CMsg* msg) override
    {
        // exchange returns the previous flag, so true means another thread was already inside
        // OnMsg and counts as an overlap.
        if (m_inside.exchange(true))
            overlaps.fetch_add(1);
        // Only progress messages are counted, which the test compares with the number of
        // SetTransferProgress calls.
        if (msg->GetId() == MSG_PROGRESS)
            received.fetch_add(1);
        m_inside.store(false);
    }
    std::atomic<int> received{0};
    std::atomic<int> overlaps{0};

private:
    std::atomic<bool> m_inside{false};
};

TEST(MsgBoxTest, TwoThreadsBroadcastingAtOnce)
{
    constexpr int kPerThread = 2000;
    SerialListener listener;
    CMsgBox::Instance().RegisterListener("Serial", &listener);
    std::atomic<bool> go{false};
    auto sender = [&] {
        // Every thread spins until go is set, so the two senders and the churn start together.
        while (!go.load()) {
        }
        for (int i = 0; i < kPerThread; ++i)
            SetTransferProgress(i, "item");
    };
    // A third thread registers and removes listeners all the while, as the executer thread does.
    auto churn = [&] {
        while (!go.load()) {
        }
        for (int i = 0; i < kPerThread; ++i) {
            // Each passing listener registers, and its destructor removes it at the end of the
            // iteration, so the box changes while the senders walk it.
            TestListener passing("passing");
            passing.Register();
        }
    };
    std::thread first(sender);
    std::thread second(sender);
    std::thread third(churn);
    go.store(true);
    first.join();
    second.join();
    third.join();
    // 2 × 2000 = 4000 progress calls, each delivered exactly once and never two at a time.
    EXPECT_EQ(listener.received.load(), 2 * kPerThread);
    EXPECT_EQ(listener.overlaps.load(), 0);
    // Only Serial is left once the churn thread is done.
    EXPECT_EQ(CMsgBox::Instance().GetCount(), 1u);
}

TEST(MsgBoxTest, WaitAndRunSendTheirClosingMessageOnAnException)
{
    TestListener listener("L");
    listener.Register();
    // CMsgWait sends MSG_WAIT with a = 1 and its text when constructed, and MSG_WAIT with a = 0
    // and empty text when destroyed. CMsgRun pairs MSG_RUN_START with MSG_RUN_END in the same way,
    // so unwinding through the throw still sends each closing message.
    try {
        CMsgWait wait("Loading from ftp.example.test/pub");
        ASSERT_EQ(listener.seen.size(), 1u);
        throw std::runtime_error("listing failed");
    } catch (const std::runtime_error&) {
    }
    try {
        CMsgRun run;
        throw std::runtime_error("run failed");
    } catch (const std::runtime_error&) {
    }
    // Two messages per object: its opening and its closing one.
    ASSERT_EQ(listener.seen.size(), 4u);
    EXPECT_EQ(listener.seen[0].id, MSG_WAIT);
    EXPECT_EQ(listener.seen[0].a, CMsgArg(1));
    EXPECT_EQ(listener.seen[0].b, CMsgArg("Loading from ftp.example.test/pub"));
    EXPECT_EQ(listener.seen[1].id, MSG_WAIT);
    EXPECT_EQ(listener.seen[1].a, CMsgArg(0));
    EXPECT_EQ(listener.seen[1].b, CMsgArg(""));
    EXPECT_EQ(listener.seen[2].id, MSG_RUN_START);
    EXPECT_EQ(listener.seen[2].a, CMsgArg(0));
    EXPECT_EQ(listener.seen[3].id, MSG_RUN_END);
    EXPECT_EQ(listener.seen[3].a, CMsgArg(0));
}

TEST(MsgBoxTest, ClosingMessagesNeverThrowOutOfADestructor)
{
    TestListener listener("L");
    listener.Register();
    listener.action = [](CMsg* msg) {
        if ((msg->GetId() == MSG_WAIT && msg->GetA().GetInt() == 0) || msg->GetId() == MSG_RUN_END)
            throw std::runtime_error("closing failed");
    };
    // The listener throws on both closing messages. The destructors have to keep that exception
    // in, since an exception leaving a destructor ends the program.
    EXPECT_NO_THROW({
        CMsgWait wait("x");
        CMsgRun run;
    });
    // All four messages still arrive despite the throws.
    EXPECT_EQ(listener.seen.size(), 4u);

    // A failing opening message still closes for those that saw it, then reaches the sender.
    Journal journal;
    TestListener first("first", &journal);
    TestListener failing("failing", &journal);
    // The earlier listener is taken out so its throwing action does not run for these messages.
    CMsgBox::Instance().Remove(&listener);
    first.Register();
    failing.Register();
    failing.action = [](CMsg* msg) {
        if (msg->GetId() == MSG_WAIT && msg->GetA().GetInt() == 1)
            throw std::runtime_error("opening failed");
    };
    EXPECT_THROW(CMsgWait("y"), std::runtime_error);
    // first got the opening message and then the closing one, its second record having a = 0,
    // before the exception reached the caller.
    ASSERT_EQ(first.seen.size(), 2u);
    EXPECT_EQ(first.seen[1].a, CMsgArg(0));
}

TEST(MsgBoxTest, SenderReadsTheResultWrittenByAListener)
{
    TestListener idle("idle");
    TestListener other("other");
    idle.Register();
    other.Register();
    // SetResult written inside OnMsg is what the sender's GetResult returns afterwards. Only the
    // relabelled message and the PROGRESS_PUMP code get 1, and MSG_STOP keeps 0.
    idle.action = [](CMsg* msg) {
        if (msg->GetId() == MSG_FTP_TEMPLATE_RELABELLED || msg->GetCode() == PROGRESS_PUMP)
            msg->SetResult(1);
    };
    CMsgSend relabelled(MSG_FTP_TEMPLATE_RELABELLED, 0);
    EXPECT_EQ(relabelled.GetResult(), 1);
    CMsgSend stop(MSG_STOP, 1);
    EXPECT_EQ(stop.GetResult(), 0);
    CMsgProgress pump(0, PROGRESS_BAR_TRANSFER, PROGRESS_PUMP, 0);
    EXPECT_EQ(pump.GetResult(), 1);
}

TEST(MsgBoxTest, MessageShapes)
{
    TestListener listener("L");
    listener.Register();
    CObj node;
    struct Expected {
        const char* name;
        std::function<void()> send;
        int id;
        int code;
        CMsgArg a;
        CMsgArg b;
        CMsgArg c;
    };
    // For CMsgProgress the integer code comes third: {0, 1, PROGRESS_RANGE, 250} puts 0 in a, 250
    // in b and 1 in c. The file helpers leave c at 0, and the transfer helpers set it to 1.
    const Expected cases[] = {
        {"send id, a", [] { CMsgSend{MSG_STOP, 1}; }, MSG_STOP, 0, 1, 0, 0},
        {"send id, a, b", [] { CMsgSend{MSG_STOP, 1, 1}; }, MSG_STOP, 0, 1, 1, 0},
        {"send a, text", [] { CMsgSend{1, std::string("wait")}; }, MSG_WAIT, 0, 1, "wait", 0},
        {"send node", [&] { CMsgSend send(MSG_FTP_NODE_CHOSEN, &node); }, MSG_FTP_NODE_CHOSEN, 0,
            &node, 0, 0},
        {"send no node", [&] { CMsgSend send(MSG_FTP_NODE_CHOSEN, nullptr); },
            MSG_FTP_NODE_CHOSEN, 0, static_cast<CObj*>(nullptr), 0, 0},
        {"progress integers", [] { CMsgProgress{0, 1, PROGRESS_RANGE, 250}; }, MSG_PROGRESS,
            PROGRESS_RANGE, 0, 250, 1},
        {"progress position", [] { CMsgProgress{2, 17, std::string("op")}; }, MSG_PROGRESS,
            PROGRESS_POSITION, 17, "op", 2},
        {"progress text", [] { CMsgProgress{std::string("note")}; }, MSG_PROGRESS, PROGRESS_TEXT,
            "note", 0, 2},
        {"ShowFileProgress", [] { ShowFileProgress(); }, MSG_PROGRESS, PROGRESS_SHOW, 1, 0, 0},
        {"SetFileProgress", [] { SetFileProgress(5, "f"); }, MSG_PROGRESS, PROGRESS_POSITION, 5,
            "f", 0},
        {"ShowTransferProgress", [] { ShowTransferProgress(); }, MSG_PROGRESS, PROGRESS_SHOW, 1, 0,
            1},
        {"HideTransferProgress", [] { HideTransferProgress(); }, MSG_PROGRESS, PROGRESS_HIDE, 0, 0,
            1},
        {"SetTransferProgress", [] { SetTransferProgress(9, "t"); }, MSG_PROGRESS,
            PROGRESS_POSITION, 9, "t", 1},
    };
    for (const Expected& e : cases) {
        listener.seen.clear();
        e.send();
        ASSERT_EQ(listener.seen.size(), 1u) << e.name;
        const Seen& s = listener.seen[0];
        EXPECT_EQ(s.id, e.id) << e.name;
        EXPECT_EQ(s.code, e.code) << e.name;
        EXPECT_EQ(s.a, e.a) << e.name;
        EXPECT_EQ(s.b, e.b) << e.name;
        EXPECT_EQ(s.c, e.c) << e.name;
    }
}

TEST(MsgBoxTest, ObjectArgumentsAndCopies)
{
    CObj node;
    CMsg original(MSG_FTP_TEMPLATE_SELECTED, 0, 0);
    original.GetSubMessages().AddTail(new CSingleMsg(MSG_STOP, 1, 0));
    CMsg withNode(MSG_FTP_NODE_CHOSEN, 0, 0);
    EXPECT_TRUE(CMsgArg(&node).IsObject());
    EXPECT_EQ(CMsgArg(&node).GetObject(), &node);
    // An object argument reads as integer 0.
    EXPECT_EQ(CMsgArg(&node).GetInt(), 0);
    EXPECT_EQ(CMsgArg(static_cast<CObj*>(nullptr)).GetObject(), nullptr);

    // The copy is taken before Reset and keeps its own sub-message, so clearing the original
    // leaves the copy whole.
    auto copy = std::make_unique<CMsg>(original);
    original.Reset();
    EXPECT_EQ(original.GetSubMessages().GetCount(), 0u);
    EXPECT_EQ(original.GetId(), 0);
    EXPECT_TRUE(original.GetA().IsEmpty());
    ASSERT_EQ(copy->GetSubMessages().GetCount(), 1u);
    EXPECT_EQ(copy->GetSubMessages().GetHead()->GetId(), MSG_STOP);
    EXPECT_EQ(copy->GetId(), MSG_FTP_TEMPLATE_SELECTED);

    // Clone returns a CObj pointer to a new message that the unique_ptr owns; the dynamic_cast
    // confirms that its dynamic type is CMsg.
    std::unique_ptr<CObj> clone(copy->Clone());
    ASSERT_NE(dynamic_cast<CMsg*>(clone.get()), nullptr);
    EXPECT_EQ(static_cast<CMsg*>(clone.get())->GetSubMessages().GetCount(), 1u);
}

// Empty subclass; the test uses only the inherited lock counter.
class Page : public CLockDialog {};

TEST(LockDialogTest, GuardLowersTheCounterOnEveryWayOut)
{
    Page page;
    EXPECT_FALSE(page.IsLocked());
    {
        // Guards nest. Each raises the counter on construction and lowers it on destruction, so
        // two give 2 and leaving the block gives 0 again.
        CLockDialogGuard outer(&page);
        CLockDialogGuard inner(&page);
        EXPECT_EQ(page.GetLockCount(), 2);
    }
    EXPECT_EQ(page.GetLockCount(), 0);
    try {
        // Unwinding through the throw destroys the guard, so the lock is released on the exception
        // path too.
        CLockDialogGuard guard(&page);
        EXPECT_TRUE(page.IsLocked());
        throw std::runtime_error("refill failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(page.IsLocked());
    CLockDialogGuard none(nullptr); // allowed, does nothing
}

} // namespace

// Posted calls and messages: they run later, in the order posted, and not
// after their receiver is gone.
#include "platform/ui/posted.h"

#include "test_app.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zolva::ui {
namespace {

// Records the messages it receives and accepts those it is told to.
class Receiver : public QObject {
public:
    std::vector<std::pair<unsigned, QString>> got;
    // The default of 0 matches none of the numbers sent in these tests, so a receiver accepts
    // nothing until told to.
    unsigned accepts = 0;

protected:
    void customEvent(QEvent* event) override
    {
        // The cast lets custom events of other kinds pass unrecorded.
        auto* message = dynamic_cast<PostedEvent*>(event);
        if (message == nullptr)
            return;
        got.emplace_back(message->message(), message->text());
        // Accepting the event is what makes sendMessage answer true for it.
        if (message->message() == accepts)
            event->accept();
    }
};

TEST(PostedCalls, RunLaterInTheOrderPosted)
{
    testing::testApp();
    QObject context;
    std::vector<int> ran;
    postCall(&context, [&] { ran.push_back(1); });
    // The queue holds 1, 2 and 3 when the loop starts. Call 2 then posts 4, which goes behind 3,
    // so the result is 1, 2, 3, 4. Run on the spot, it would come straight after 2.
    postCall(&context, [&] {
        ran.push_back(2);
        // A call posted by a call runs after those already queued.
        postCall(&context, [&] { ran.push_back(4); });
    });
    postCall(&context, [&] { ran.push_back(3); });
    EXPECT_TRUE(ran.empty()) << "nothing runs at the time of posting";
    QCoreApplication::processEvents();
    // The second pass gives the nested call its turn in case the first handles just what was
    // queued when it began.
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
}

TEST(PostedCalls, ACallWhoseContextIsGoneIsDropped)
{
    testing::testApp();
    bool ran = false;
    auto context = std::make_unique<QObject>();
    postCall(context.get(), [&] { ran = true; });
    // The context dies between posting and running, so the call must be discarded with it. A null
    // context is dropped as well, and both calls set the same flag, so either one running fails
    // the test.
    context.reset();
    postCall(nullptr, [&] { ran = true; });
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

TEST(PostedMessages, CarryTheirNumberInTheEventTypeAndArriveInOrder)
{
    testing::testApp();
    constexpr unsigned WM_SHELLCOMMAND = WM_USER + 0x70;
    constexpr unsigned WM_ENGINESTATE = WM_USER + 0x6f;
    // The event type is the message number added to QEvent::User. WM_USER is 0x400, so adding 0x70
    // gives 0x470.
    EXPECT_EQ(PostedEvent::typeOf(WM_SHELLCOMMAND), static_cast<QEvent::Type>(QEvent::User + 0x470));

    Receiver receiver;
    postMessage(&receiver, WM_SHELLCOMMAND, 0, 0, QStringLiteral("SHELL STATBAR one"));
    // This message has another number and stands between two of the first kind, which shows that
    // the order holds across numbers.
    postMessage(&receiver, WM_ENGINESTATE, 1);
    postMessage(&receiver, WM_SHELLCOMMAND, 0, 0, QStringLiteral("SHELL STATBAR two"));
    EXPECT_TRUE(receiver.got.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(receiver.got.size(), 3u);
    EXPECT_EQ(receiver.got[0], std::make_pair(WM_SHELLCOMMAND, QStringLiteral("SHELL STATBAR one")));
    EXPECT_EQ(receiver.got[1].first, WM_ENGINESTATE);
    EXPECT_EQ(receiver.got[2].second, QStringLiteral("SHELL STATBAR two"));

    // Built directly and not posted: the number check and both parameters work without an event
    // loop.
    PostedEvent state(WM_ENGINESTATE, 1, 2);
    EXPECT_TRUE(PostedEvent::is(&state, WM_ENGINESTATE));
    EXPECT_FALSE(PostedEvent::is(&state, WM_SHELLCOMMAND));
    EXPECT_EQ(state.wParam(), 1);
    EXPECT_EQ(state.lParam(), 2);
}

TEST(PostedMessages, SendDeliversAtOnceAndTellsWhetherItWasAccepted)
{
    testing::testApp();
    constexpr unsigned WM_SHELLSTARTUP = WM_USER + 1;
    Receiver receiver;
    receiver.accepts = WM_SHELLSTARTUP;
    EXPECT_TRUE(sendMessage(&receiver, WM_SHELLSTARTUP));
    // The refused message is delivered all the same, as the count of two shows; the answer tells
    // of acceptance, not of arrival. No event processing takes place in between, so both were
    // handled inside the calls.
    EXPECT_FALSE(sendMessage(&receiver, WM_USER + 2));
    EXPECT_EQ(receiver.got.size(), 2u);
    EXPECT_FALSE(sendMessage(nullptr, WM_SHELLSTARTUP));
}

}  // namespace
}  // namespace zolva::ui

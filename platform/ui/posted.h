// Posted calls and posted messages: what the system posted to a window runs
// later from the event loop, in the order posted.
#pragma once

#include <QEvent>
#include <QString>

#include <cstdint>
#include <functional>

class QObject;

namespace zolva::ui {

// Window message numbers as Windows has them: WM_CLOSE asks a window to end;
// the system's private messages are WM_USER + n.
inline constexpr unsigned WM_CLOSE = 0x0010;
inline constexpr unsigned WM_USER = 0x0400;

// Runs call from the event loop after what is already queued, in the order
// posted, as long as context still exists then (a call whose context was
// destroyed is dropped). A null context is refused (nothing runs).
void postCall(QObject* context, std::function<void()> call);

// A posted window message. Its event type is QEvent::User + the message
// number, so a handler can tell messages apart by type; the two parameters
// and an optional text (a command line) travel with it.
class PostedEvent : public QEvent {
public:
    PostedEvent(unsigned message, std::intptr_t wParam = 0, std::intptr_t lParam = 0, QString text = {});
    ~PostedEvent() override;

    // The event type of a message number (QEvent::User + message); message
    // numbers must be below QEvent::MaxUser - QEvent::User.
    static QEvent::Type typeOf(unsigned message);
    // True when the event is a PostedEvent of that message.
    static bool is(const QEvent* event, unsigned message);

    unsigned message() const { return message_; }
    std::intptr_t wParam() const { return wParam_; }
    std::intptr_t lParam() const { return lParam_; }
    const QString& text() const { return text_; }

private:
    unsigned message_;
    std::intptr_t wParam_;
    std::intptr_t lParam_;
    QString text_;
};

// Queues the message to the receiver (PostMessage): it arrives through the
// receiver's event() / customEvent() after what is already queued.
void postMessage(QObject* receiver, unsigned message, std::intptr_t wParam = 0, std::intptr_t lParam = 0,
                 const QString& text = {});
// Delivers the message at once (SendMessage). The event arrives not accepted;
// the answer is true when the receiver accepted it (event->accept()).
bool sendMessage(QObject* receiver, unsigned message, std::intptr_t wParam = 0, std::intptr_t lParam = 0,
                 const QString& text = {});

}  // namespace zolva::ui

// Posted calls and messages over Qt's event queue.
#include "platform/ui/posted.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

namespace zolva::ui {

void postCall(QObject* context, std::function<void()> call)
{
    if (context == nullptr || !call)
        return;
    // A queued call is dropped by Qt when its context is destroyed first.
    QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
}

PostedEvent::PostedEvent(unsigned message, std::intptr_t wParam, std::intptr_t lParam, QString text)
    : QEvent(typeOf(message)),
      message_(message),
      wParam_(wParam),
      lParam_(lParam),
      text_(std::move(text))
{
}

PostedEvent::~PostedEvent() = default;

QEvent::Type PostedEvent::typeOf(unsigned message)
{
    return static_cast<QEvent::Type>(QEvent::User + static_cast<int>(message));
}

bool PostedEvent::is(const QEvent* event, unsigned message)
{
    return event != nullptr && event->type() == typeOf(message) && dynamic_cast<const PostedEvent*>(event) != nullptr;
}

void postMessage(QObject* receiver, unsigned message, std::intptr_t wParam, std::intptr_t lParam, const QString& text)
{
    if (receiver == nullptr)
        return;
    // The queue takes the event and deletes it after delivery.
    QCoreApplication::postEvent(receiver, new PostedEvent(message, wParam, lParam, text));
}

bool sendMessage(QObject* receiver, unsigned message, std::intptr_t wParam, std::intptr_t lParam, const QString& text)
{
    if (receiver == nullptr)
        return false;
    PostedEvent event(message, wParam, lParam, text);
    event.setAccepted(false);
    QCoreApplication::sendEvent(receiver, &event);
    return event.isAccepted();
}

}  // namespace zolva::ui

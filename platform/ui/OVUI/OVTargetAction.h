#pragma once
// Target and action: what a control performs when it is used.
// The control holds an OVAction; it never owns the object the action talks to.
// An empty action is "no target or no action": nothing is sent.
#include <QObject>
#include <QPointer>

#include <functional>
#include <type_traits>

// The action receives the control that sends it (the old "sender" argument).
using OVAction = std::function<void(QObject* sender)>;

// Binds a member of a QObject target. The target is watched, not owned: once it
// is destroyed the action silently sends nothing, so a control that outlives
// its controller cannot call into freed memory.
template <class Target>
OVAction OVMakeAction(Target* target, void (Target::*member)(QObject* sender))
{
    static_assert(std::is_base_of_v<QObject, Target>, "targets are QObjects");
    if (!target || !member)
        return {};
    QPointer<Target> guard(target);
    return [guard, member](QObject* sender) {
        if (guard)
            (guard.data()->*member)(sender);
    };
}

// Sends the action when there is one; true when it was sent.
inline bool OVSendAction(const OVAction& action, QObject* sender)
{
    if (!action)
        return false;
    action(sender);
    return true;
}

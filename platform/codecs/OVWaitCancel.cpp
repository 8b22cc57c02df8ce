/*
 * Keeps a per-thread chain of nested scopes; requested() asks just the innermost whether a wait
 * should give up.
 */
#include "OVCodecs/OVWaitCancel.h"

namespace {
thread_local OVWaitCancel* t_scope = nullptr;
}

OVWaitCancel::OVWaitCancel(std::function<bool()> giveUp)
    : m_giveUp(std::move(giveUp))
    , m_outer(t_scope)
{
    t_scope = this;
}

OVWaitCancel::~OVWaitCancel()
{
    // Scopes must end in reverse order, on the thread that made them.
    t_scope = m_outer;
}

bool OVWaitCancel::requested()
{
    OVWaitCancel* scope = t_scope;
    if (!scope || !scope->m_giveUp || !scope->m_giveUp())
        return false;
    scope->m_gaveUp = true;
    return true;
}

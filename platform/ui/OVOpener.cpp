/*
 * Opens URLs through a replaceable opener; while none is set, the desktop's own handler takes
 * them.
 */
#include "OVUI/OVOpener.h"

#include <QDesktopServices>

namespace {
OVURLOpener& opener()
{
    static OVURLOpener o;
    return o;
}
} // namespace

bool OVOpenURL(const QUrl& url)
{
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

void OVSetURLOpener(OVURLOpener o)
{
    opener() = std::move(o);
}

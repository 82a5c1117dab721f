// The program-wide closing state and the running drags it ends.
#include "platform/windowing/Closing.h"

#include <QDrag>

namespace vornal::platform::windowSystem {

namespace {

bool g_closing = false;
int g_runningDrags = 0;

} // namespace

void setClosing(bool closing)
{
    g_closing = closing;
    // Only while one runs: platforms without drags complain about a cancel.
    if (closing && g_runningDrags > 0)
        QDrag::cancel();
}

bool isClosing()
{
    return g_closing;
}

RunningDrag::RunningDrag()
{
    ++g_runningDrags;
}
RunningDrag::~RunningDrag()
{
    --g_runningDrags;
}

} // namespace vornal::platform::windowSystem

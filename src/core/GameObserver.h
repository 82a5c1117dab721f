#pragma once

#include "core/Types.h"

#include <cstdint>
#include <string_view>

namespace vornal {

// Told of every change of the game state, synchronously and in the order the
// effects happen, so a view that mirrors it passes through the same states
// (a reset shows its running sums).
class GameObserver {
public:
    virtual ~GameObserver() = default;

    virtual void scoreChanged(std::int32_t /*score*/) { }
    virtual void itemCheckedChanged(HardwareSet /*set*/, int /*n*/, bool /*checked*/) { }
    virtual void itemEnabledChanged(HardwareSet /*set*/, int /*n*/, bool /*enabled*/) { }
    // A profession command asks for the set's window to be shown and raised.
    virtual void windowShowRequested(HardwareSet /*set*/) { }
    // All fifty points of the set were written.
    virtual void pointsLoaded(HardwareSet /*set*/) { }
    virtual void statusChanged(HardwareSet /*set*/, std::string_view /*message*/) { }
};

} // namespace vornal

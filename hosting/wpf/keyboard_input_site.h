// The keyboard input site a hosted control may give its window source: it records that tabbing
// ran past the last stop, so that the host's navigation moves the focus on.
#pragma once

#include "platform/clr/object.h"
#include "platform/export.h"
#include "platform/wpf/keyboard.h"

class WEXO_EXPORT WKeyboardInputSite final : public Platform::Clr::Object,
                                             public Platform::Wpf::IKeyboardInputSite {
public:
    // "WKeyboardInputSite" with the read-write property LastTabStopReached.
    static const Platform::Clr::Type& ClassType();
    WKeyboardInputSite() : Object(ClassType()) {}

    // Backwards: false, nothing changes; else records the last stop reached and answers true.
    bool OnNoMoreTabStops(Platform::Wpf::TraversalRequest& request) override;
    void Unregister() override {}
    Platform::Wpf::IKeyboardInputSink* Sink() override { return m_Sink; }

    bool LastTabStopReached() const noexcept { return m_LastTabStopReached; }
    void SetLastTabStopReached(bool reached) noexcept { m_LastTabStopReached = reached; }

private:
    Platform::Wpf::IKeyboardInputSink* m_Sink = nullptr;
    bool m_LastTabStopReached = false;
};

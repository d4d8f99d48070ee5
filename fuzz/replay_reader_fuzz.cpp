// Feeds arbitrary bytes to the replay reader. A message is a normal outcome; a crash, a
// sanitizer report or a result that breaks the reader's promises is a finding.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "frontend/controls.h"
#include "replay/replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Replay replay;
    const std::string error = parseReplay(std::string_view(reinterpret_cast<const char*>(data), size), replay);
    if (!error.empty()) {
        return 0;
    }
    for (const ReplayMatch& m : replay.matches) {
        // What the game is handed stays within the menu's ranges.
        if (m.settings.gameSpeedSetting < 1 || m.settings.gameSpeedSetting > 90) std::abort();
        for (int p = 1; p <= 2; ++p) {
            const PlayerSettings& player = m.settings.players[p];
            if (player.computerSpeedSetting < 1 || player.computerSpeedSetting > 100) std::abort();
            if (player.robotName.size() > robotNameCapacity) std::abort();
        }
        uint32_t last = 0;
        for (const ReplayCheck& c : m.checks) {
            if (c.frame > m.frames.size() || c.frame < last) std::abort();
            last = c.frame;
        }
        for (const FrameInput& f : m.frames) {
            // No second poll after Escape in the first.
            if (f.polls[0].keyRead && f.polls[0].key == keyEscape && f.polls[1].keyRead) std::abort();
        }
    }
    return 0;
}

// Feeds arbitrary text to the mapping file check, as --controller-db would give it. Any
// verdict is fine; a crash, a hang or a sanitizer report is not.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/padmappings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)checkControllerMappings(text);
    return 0;
}

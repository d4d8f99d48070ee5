/*
 * Keeps typed bytes in a ring that stores the oldest position and the fill count, so the write
 * position is derived from the two. Each push ends in pushKeyChars, which checks room for the
 * whole key before storing its first byte. takeKey hands out one byte per call, so an extended key
 * needs two calls.
 */
#include "platform/keybuffer.h"

#include "platform/system.h"

KeyBuffer keyBuffer;

void clearKeyBuffer(KeyBuffer& buffer)
{
    buffer.head = 0;
    buffer.count = 0;
    buffer.ctrlBreak = false;
}

bool pushKeyChars(KeyBuffer& buffer, const uint8_t* chars, int count)
{
    if (count <= 0 || count > 2 || buffer.count + count > keyBufferBytes) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        // With head 30 and count 3, the next byte goes to index 33 % 32 = 1.
        buffer.bytes[(buffer.head + buffer.count) % keyBufferBytes] = chars[i];
        ++buffer.count;
    }
    return true;
}

bool pushKey(KeyBuffer& buffer, uint8_t character)
{
    return pushKeyChars(buffer, &character, 1);
}

bool pushExtendedKey(KeyBuffer& buffer, uint8_t scanCode)
{
    const uint8_t chars[2] = {0, scanCode};
    return pushKeyChars(buffer, chars, 2);
}

int pushTypedChars(KeyBuffer& buffer, std::string_view chars)
{
    int dropped = 0;
    size_t i = 0;
    while (i < chars.size()) {
        // A 0 at the very end has no partner and goes in as a one-byte key.
        const int count = (chars[i] == '\0' && i + 1 < chars.size()) ? 2 : 1;
        const uint8_t key[2] = {static_cast<uint8_t>(chars[i]),
                                count == 2 ? static_cast<uint8_t>(chars[i + 1]) : uint8_t{0}};
        if (!pushKeyChars(buffer, key, count)) {
            ++dropped;
        }
        i += static_cast<size_t>(count);
    }
    return dropped;
}

bool hasKey(const KeyBuffer& buffer)
{
    return buffer.count > 0;
}

uint8_t popKey(KeyBuffer& buffer)
{
    // This 0 looks like the first byte of an extended key, so takeKey asks hasKey first.
    if (buffer.count == 0) {
        return 0;
    }
    const uint8_t c = buffer.bytes[buffer.head];
    buffer.head = (buffer.head + 1) % keyBufferBytes;
    --buffer.count;
    return c;
}

int bufferedBytes(const KeyBuffer& buffer)
{
    return buffer.count;
}

void pressCtrlBreak(KeyBuffer& buffer)
{
    buffer.ctrlBreak = true;
}

bool keyReady(const KeyBuffer& buffer)
{
    return hasKey(buffer) || buffer.ctrlBreak;
}

bool takeKey(KeyBuffer& buffer, uint8_t& key)
{
    // Tested before the bytes, so Ctrl+Break overtakes keys typed earlier.
    if (buffer.ctrlBreak) {
        clearKeyBuffer(buffer);
        endProgram(255);
    }
    if (!hasKey(buffer)) {
        return false;
    }
    key = popKey(buffer);
    return true;
}

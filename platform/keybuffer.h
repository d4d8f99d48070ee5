#pragma once
// The keyboard buffer shared by the backends: a fixed ring of bytes in typing order.
// A key is one byte, or two (0 then a scan code) for keys without a character; a key
// that does not fit whole is dropped, never split or reordered.

#include <cstdint>
#include <string_view>

// Capacity of the ring in bytes (room for 16 extended keys or 32 plain ones).
constexpr int keyBufferBytes = 32;

// The buffered key bytes and the Ctrl+Break flag.
struct KeyBuffer {
    uint8_t bytes[keyBufferBytes]; // ring storage
    int head;                      // index of the oldest byte
    int count;                     // bytes buffered
    bool ctrlBreak;                // Ctrl+Break pressed and not yet acted upon
};

// The program's one keyboard buffer.
extern KeyBuffer keyBuffer;

// Empties the buffer and clears the Ctrl+Break flag.
void clearKeyBuffer(KeyBuffer& buffer);
// Adds one key of count (1 or 2) bytes; false (and nothing added) when it does not fit.
bool pushKeyChars(KeyBuffer& buffer, const uint8_t* chars, int count);
// Adds a one-byte key; false when the buffer is full.
bool pushKey(KeyBuffer& buffer, uint8_t character);
// Adds an extended key (0, then the scan code) whole; false when both bytes do not fit.
bool pushExtendedKey(KeyBuffer& buffer, uint8_t scanCode);
// Adds raw characters as keys: a 0 and the byte after it form one extended key.
// Returns the number of keys dropped because the buffer was full.
int pushTypedChars(KeyBuffer& buffer, std::string_view chars);
// True when at least one byte is buffered.
bool hasKey(const KeyBuffer& buffer);
// Removes and returns the oldest byte (0 when empty).
uint8_t popKey(KeyBuffer& buffer);
// Number of bytes buffered.
int bufferedBytes(const KeyBuffer& buffer);
// Records a Ctrl+Break press.
void pressCtrlBreak(KeyBuffer& buffer);
// True when a key read would return at once: a byte is buffered or Ctrl+Break is pending.
bool keyReady(const KeyBuffer& buffer);
// Takes the next byte into key (false when none is buffered). A pending Ctrl+Break
// empties the buffer and ends the program with exit status 255 instead.
bool takeKey(KeyBuffer& buffer, uint8_t& key);

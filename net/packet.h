#pragma once
// The packets two machines exchange, and the one bounds-checked decoder that reads them.
// Every packet starts with a kind byte; numbers are little-endian; a text is a length
// byte and that many printable ASCII characters. Nothing else is accepted: a packet
// that is short, long, of an unknown kind or with a field out of range is refused whole.

#include <cstddef>
#include <cstdint>

// Version of this packet set; both machines must speak the same one.
constexpr uint16_t netProtocolVersion = 5;
// The port a host listens on unless told otherwise.
constexpr uint16_t netDefaultPort = 41770;
// Frames of one side's keys a single inputs packet carries at most: every frame the two
// sides can be apart (the input exchange keeps no more unconfirmed keys than this), so
// that one packet brings the other side up to date whatever the round trip.
constexpr uint32_t netInputWindow = 128;
// Bytes of an inputs packet at most: kind, match, received, first frame, count, a bit per
// frame for whether it read a key, a byte per key read, and the sender's advantage.
constexpr size_t netMaxInputsBytes = 1 + 2 + 4 + 4 + 1 + (netInputWindow + 7) / 8 + netInputWindow + 1;
// Largest packet read or written; anything longer is refused before decoding. Kept well
// below a datagram that the path would have to split.
constexpr size_t netMaxPacketBytes = 160;
static_assert(netMaxInputsBytes <= netMaxPacketBytes, "a full inputs packet must fit");
// Longest text field: the program version and each robot name.
constexpr size_t netMaxTextLength = 32;
// Largest input delay in frames.
constexpr uint8_t netMaxDelay = 15;
// A hello's delay when the sender leaves the input delay to the host, which picks it for
// each match from the round trip it measures then.
constexpr uint8_t netPickDelay = 255;
// Largest number of frames a later rollback mode may run ahead.
constexpr uint8_t netMaxRollbackFrames = 30;

// What a packet is.
enum class PacketKind : uint8_t {
    hello = 1,      // handshake: versions, shape file, mode
    matchStart = 2, // the host starts a match: its settings and seed
    inputs = 3,     // a run of one side's keys, and how far the other side's are held
    stateHash = 4,  // the state hash after a frame of play
    matchEnd = 5,   // a match stops for a reason both sides must show
    refuse = 6,     // the host turns a guest away
    alive = 7,      // the sender's game runs on a screen that sends no new keys (help, menu, a wait)
};

// How the two machines keep in step.
enum class NetMode : uint8_t {
    lockstep = 0, // every frame waits for both sides' keys
    rollback = 1, // the other side's keys are predicted and corrected
};

// Why a match stopped, as told to the other side.
enum class MatchEndReason : uint8_t {
    outOfStep = 1, // the state hashes differ
    played = 2,    // the sender has played the match to its end (frame: its frames of play)
};

// Why a host refuses a guest.
enum class RefuseReason : uint8_t {
    busy = 1,     // a guest is already connected
    mismatch = 2, // the handshake differs
};

// A short printable text, without heap.
struct NetText {
    uint8_t length;                 // characters used
    char chars[netMaxTextLength];   // the characters, not terminated
};

// Handshake, sent by both sides on connecting.
struct HelloPacket {
    uint16_t protocol;      // netProtocolVersion of the sender
    NetText programVersion; // the sender's program version
    uint64_t shapeHash;     // hash of the sender's shape file
    NetMode mode;           // lockstep or rollback
    uint8_t delay;          // input delay in frames, 0..netMaxDelay, or netPickDelay
    uint8_t rollbackFrames; // rollback's run-ahead limit, 0 in lockstep
};

// One player's settings in a match start.
struct NetPlayer {
    uint8_t byComputer;     // 1 when the computer plays this robot
    int16_t computerSpeed;  // 1..100
    NetText name;           // the robot's name
};

// The host's settings and seed for a match.
struct MatchStartPacket {
    uint16_t match;         // match number, counted by the host from 1
    uint32_t seed;          // seed of the stars and the match's random numbers
    int16_t gameSpeed;      // 1..90
    NetPlayer players[2];   // robot 1 (host), robot 2 (guest)
    uint8_t delay;          // input delay of the match in frames, 0..netMaxDelay
};

// One side's key for one frame: at most one key per side per frame.
struct SideInput {
    uint8_t keyRead; // 1 when a key was read
    uint8_t key;     // the key, when read
};

// A run of the sender's keys for consecutive frames.
struct InputsPacket {
    uint16_t match;                   // match the keys belong to
    uint32_t received;                // frames of the receiver's keys the sender holds, from 0
    uint32_t firstFrame;              // frame of inputs[0]
    uint8_t count;                    // frames carried, 0..netInputWindow
    SideInput inputs[netInputWindow]; // the keys, frame by frame
    int8_t advantage;                 // quarter frames the sender runs ahead of the receiver, as it
                                      // estimates (rollback), else 0
};

// The sender's state hash after a frame of play.
struct StateHashPacket {
    uint16_t match; // match number
    uint32_t frame; // frames of play stepped
    uint64_t hash;  // the state hash then
};

// A match stopping for a reason.
struct MatchEndPacket {
    uint16_t match;        // match number
    MatchEndReason reason; // why
    uint32_t frame;        // frame it concerns
};

// A refusal.
struct RefusePacket {
    RefuseReason reason; // why
};

// Any packet: kind says which member holds it.
struct NetPacket {
    PacketKind kind;             // which member is valid
    HelloPacket hello;           // kind hello
    MatchStartPacket matchStart; // kind matchStart
    InputsPacket inputs;         // kind inputs
    StateHashPacket stateHash;   // kind stateHash
    MatchEndPacket matchEnd;     // kind matchEnd
    RefusePacket refuse;         // kind refuse
};

// Outcome of decoding one packet.
enum class DecodeResult : uint8_t {
    ok,        // packet filled in
    oversized, // longer than netMaxPacketBytes
    malformed, // short, trailing bytes, unknown kind or a field out of range
};

// Reads a packet from bytes; on anything but ok, packet is left in an unspecified state.
DecodeResult decodePacket(const uint8_t* data, size_t size, NetPacket& packet);
// Writes a packet into buffer; returns the bytes written, 0 when the packet holds a
// value the decoder would refuse or the buffer is too small.
size_t encodePacket(const NetPacket& packet, uint8_t* buffer, size_t capacity);

// Copies a string into a text, keeping at most netMaxTextLength characters and
// replacing characters outside printable ASCII with '?'.
NetText makeNetText(const char* chars, size_t length);
// True when two texts hold the same characters.
bool sameText(const NetText& a, const NetText& b);

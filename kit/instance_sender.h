// The channel between a starting instance and the running one: a per-user local socket
// named after the main window's class. One frame per message:
//   uint32 code, uint32 payload byte count (both little-endian), payload bytes.
// The receiver answers every frame with one acknowledgement byte only after its handler
// has returned, so a sender's Send returns when the command has been carried out.
// Only processes of the same user can talk on it: the socket lives in a folder only the
// user can enter, and the receiver checks each peer's user id.
//
// This is the sending side and what both sides share, in plain POSIX: the forwarding front,
// which loads no GUI library, links it alone. The receiver is in kit/instance_channel.h.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kit {

// Frames announcing more payload than this are malformed.
inline constexpr uint32_t kMaxChannelPayload = 64 * 1024;

// A connection whose sender sends nothing for this long while the receiver waits for its
// bytes is closed, so connections that never speak cannot pile up.
inline constexpr std::chrono::milliseconds kChannelIdleTimeout{5000};

// The acknowledgement byte and the size of a frame's header.
inline constexpr char kChannelAck = 0x06;
inline constexpr size_t kChannelHeaderSize = 8;

// The socket path for `name`: in $XDG_RUNTIME_DIR when that is an absolute folder, else in
// a private folder /tmp/quorvel-<uid> (created with mode 0700; refused when it exists but
// belongs to someone else or others can enter it). Empty when no safe path exists.
std::string InstanceChannelPath(const std::string& name);

// A connected descriptor (close-on-exec) for the socket at `path`, or -1 (errno tells why).
int ConnectToChannel(const std::string& path);
// True when the process at the other end of socket `fd` runs as this process's user.
bool ChannelPeerIsSameUser(int fd);
// A descriptor (close-on-exec) listening on the socket at `path`, or -1 when a live
// instance listens there, something other than a socket is in the way, or no socket can be
// made. A socket nobody answers on, left by an instance that ended without cleaning up, is
// replaced. Senders can connect as soon as it returns; their frames wait in the socket until
// a receiver takes the descriptor over (InstanceReceiver::Listen).
int ListenOnChannel(const std::string& path);

// Little-endian 32-bit numbers of the frame header.
void PutChannelU32(char* out, uint32_t v);
uint32_t GetChannelU32(const char* in);

// The starting instance's side. Blocking, and needs no event loop or Qt application, so it
// runs before anything else of the program is set up. Not thread-safe.
class InstanceSender {
  public:
    InstanceSender() = default;
    InstanceSender(const InstanceSender&) = delete;
    InstanceSender& operator=(const InstanceSender&) = delete;
    ~InstanceSender() { Close(); }

    // True when a running instance of the same user accepted the connection. No socket, a
    // stale socket left by a crashed instance, or a peer of another user all give false.
    bool Connect(const std::string& name);
    // Sends one message and waits, without a time limit, for its acknowledgement. False
    // when the receiver closed the connection (it exited, or refused the frame).
    bool Send(uint32_t code, const void* payload, uint32_t size);
    void Close();

  private:
    int fd_ = -1;
};

}  // namespace kit

// The channel between a starting instance and the running one: a per-user local socket
// named after the main window's class. One frame per message:
//   uint32 code, uint32 payload byte count (both little-endian), payload bytes.
// The receiver answers every frame with one acknowledgement byte only after its handler
// has returned, so a sender's Send returns when the command has been carried out.
// Only processes of the same user can talk on it: the socket lives in a folder only the
// user can enter, and the receiver checks each peer's user id.
#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

class QLocalServer;
class QLocalSocket;
class QTimer;

namespace kit {

// Frames announcing more payload than this are malformed.
inline constexpr uint32_t kMaxChannelPayload = 64 * 1024;

// A connection whose sender sends nothing for this long while the receiver waits for its
// bytes is closed, so connections that never speak cannot pile up.
inline constexpr std::chrono::milliseconds kChannelIdleTimeout{5000};

// The socket path for `name`: in $XDG_RUNTIME_DIR when that is an absolute folder, else in
// a private folder /tmp/quorvel-<uid> (created with mode 0700; refused when it exists but
// belongs to someone else or others can enter it). Empty when no safe path exists.
std::string InstanceChannelPath(const std::string& name);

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

// The running instance's side, served by the Qt event loop of the user-interface thread.
class InstanceReceiver : public QObject {
    Q_OBJECT
  public:
    // Called on the user-interface thread for each complete frame. Returns true when the
    // message was well-formed (carried out or deliberately ignored): the sender is then
    // acknowledged. False drops that connection without an acknowledgement.
    using Handler = std::function<bool(uint32_t code, const std::string& payload)>;
    // Called when a new sender connects (the running instance may come to the front).
    using ConnectHandler = std::function<void()>;

    explicit InstanceReceiver(Handler handler, ConnectHandler onConnect = {});
    ~InstanceReceiver() override;

    // Starts listening. A stale socket from a crashed instance is removed first. False when a
    // live instance already listens or no socket can be created.
    bool Listen(const std::string& name);
    bool IsListening() const;
    const std::string& path() const { return path_; }

    // While held, senders can connect (so they see a running instance) but their frames
    // wait, and the senders with them, until Release. The program listens this way while it
    // is still starting up: a message box shown during start-up must not let a second
    // start become a second instance.
    void Hold() { held_ = true; }
    void Release();
    // A frame with this code is handled even while held, when it is the next frame of its
    // connection: an exit sent while a start-up box waits for the user must still end the
    // program instead of waiting for the box.
    void PassWhileHeld(uint32_t code) { passWhileHeld_ = code; }

    // How long a sender may stay silent (kChannelIdleTimeout unless set); only the time
    // spent waiting for the sender counts, never a frame that is held or being handled.
    void SetIdleTimeout(std::chrono::milliseconds timeout) { idleTimeout_ = timeout; }

  private:
    struct Connection {
        std::string pending;     // bytes of an unfinished frame
        QTimer* idle = nullptr;  // runs while the receiver waits for the sender
    };

    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket);
    void OnIdle(QLocalSocket* socket);
    void Drop(QLocalSocket* socket);
    bool NextFramePasses(QLocalSocket* socket, const Connection& connection) const;

    Handler handler_;
    ConnectHandler onConnect_;
    QLocalServer* server_ = nullptr;
    std::string path_;
    bool held_ = false;
    std::optional<uint32_t> passWhileHeld_;
    std::chrono::milliseconds idleTimeout_ = kChannelIdleTimeout;
    std::map<QLocalSocket*, Connection> connections_;
};

}  // namespace kit

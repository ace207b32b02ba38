// The running instance's side of the channel between a starting instance and the running
// one (frames, acknowledgements and the socket's place are described in
// kit/instance_sender.h, which also holds the sending side).
#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "kit/instance_sender.h"

class QLocalServer;
class QLocalSocket;
class QTimer;

namespace kit {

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
    // live instance already listens or no socket can be created. `listening`, when not -1, is
    // a descriptor already listening on the channel's socket (ListenOnChannel), taken over
    // with the connections waiting on it; the receiver then owns it.
    bool Listen(const std::string& name, int listening = -1);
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

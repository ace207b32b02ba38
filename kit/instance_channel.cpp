/*
 * Accepts starting instances on the channel socket, reads length-prefixed frames from each one,
 * and sends an acknowledgement byte only after the handler returns. OnNewConnection keeps each
 * same-user socket in connections_ with its own single-shot idle timer. OnReadyRead gathers bytes
 * into that connection's pending string and hands complete frames to the handler. OnIdle and Drop
 * close sockets that stay silent or send bad frames. Hold leaves frames in the socket or buffer
 * until Release reads every live socket again; the one exception is a frame whose code is
 * passWhileHeld_.
 */
#include "kit/instance_channel.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <cerrno>
#include <vector>

namespace kit {

InstanceReceiver::InstanceReceiver(Handler handler, ConnectHandler onConnect)
    : handler_(std::move(handler)), onConnect_(std::move(onConnect)) {}

InstanceReceiver::~InstanceReceiver() {
    if (server_) {
        server_->close();  // also removes the socket file
        delete server_;
    }
}

bool InstanceReceiver::IsListening() const {
    return server_ && server_->isListening();
}

// When a server is already listening, a descriptor handed in is closed and true is returned, so
// the caller's descriptor is never leaked.
bool InstanceReceiver::Listen(const std::string& name, int listening) {
    if (IsListening()) {
        if (listening >= 0) ::close(listening);
        return true;
    }
    std::string path = InstanceChannelPath(name);
    if (path.empty()) {
        if (listening >= 0) ::close(listening);
        return false;
    }
    // ListenOnChannel closes anything it created when it fails, so there is nothing to close when
    // it returns -1.
    if (listening < 0) listening = ListenOnChannel(path);
    if (listening < 0) return false;

    server_ = new QLocalServer(this);
    connect(server_, &QLocalServer::newConnection, this, &InstanceReceiver::OnNewConnection);
    // If Qt cannot adopt the descriptor, nothing will serve the path, so the socket file is
    // removed along with the descriptor.
    if (!server_->listen(static_cast<qintptr>(listening))) {
        delete server_;
        server_ = nullptr;
        ::unlink(path.c_str());
        ::close(listening);
        return false;
    }
    path_ = path;
    return true;
}

void InstanceReceiver::OnNewConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // A peer of another user is aborted before any timer or handler is attached, so its bytes
        // never reach the handler.
        if (!ChannelPeerIsSameUser(static_cast<int>(socket->socketDescriptor()))) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* idle = new QTimer(socket);
        idle->setSingleShot(true);
        idle->setInterval(idleTimeout_);
        connect(idle, &QTimer::timeout, this, [this, socket] { OnIdle(socket); });
        connections_[socket].idle = idle;
        idle->start();
        // The map entry is erased when the socket is destroyed, so every way a socket ends,
        // including disconnected followed by deleteLater, removes its key.
        connect(socket, &QObject::destroyed, this, [this, socket] { connections_.erase(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        if (onConnect_) onConnect_();
        // Frames may have arrived together with the connection.
        if (socket->bytesAvailable() > 0) OnReadyRead(socket);
    }
}

void InstanceReceiver::Release() {
    if (!held_) return;
    held_ = false;
    if (!server_) return;
    // The list holds QPointer copies because OnReadyRead may run a handler with a nested event
    // loop that deletes other sockets; those turn null and are skipped.
    std::vector<QPointer<QLocalSocket>> sockets;
    for (QLocalSocket* socket : server_->findChildren<QLocalSocket*>())
        sockets.emplace_back(socket);
    for (const QPointer<QLocalSocket>& socket : sockets)
        if (socket) OnReadyRead(socket);
}

void InstanceReceiver::Drop(QLocalSocket* socket) {
    connections_.erase(socket);
    socket->abort();
    socket->deleteLater();
}

void InstanceReceiver::OnIdle(QLocalSocket* socket) {
    auto it = connections_.find(socket);
    if (it == connections_.end()) return;
    // A sender whose frame waits for Release has spoken; it is the receiver that waits.
    if (held_ && (socket->bytesAvailable() > 0 || !it->second.pending.empty()))
        return it->second.idle->start();
    Drop(socket);
}

bool InstanceReceiver::NextFramePasses(QLocalSocket* socket, const Connection& connection) const {
    if (!passWhileHeld_) return false;
    // The header is taken from pending first and completed by peeking at the socket, which
    // consumes nothing. For example, 3 buffered bytes lead to a 5-byte peek. The frame does not
    // pass until all 8 bytes are present.
    std::string header = connection.pending.substr(0, kChannelHeaderSize);
    if (header.size() < kChannelHeaderSize) {
        QByteArray more = socket->peek(static_cast<qint64>(kChannelHeaderSize - header.size()));
        header.append(more.constData(), static_cast<size_t>(more.size()));
    }
    return header.size() == kChannelHeaderSize && GetChannelU32(header.data()) == *passWhileHeld_;
}

void InstanceReceiver::OnReadyRead(QLocalSocket* socket) {
    auto it = connections_.find(socket);
    if (it == connections_.end()) return;
    // The sender spoke: its silence counts afresh.
    it->second.idle->start();
    QPointer<QLocalSocket> guard(socket);
    for (;;) {
        if (!guard || socket->state() != QLocalSocket::ConnectedState) return;
        auto found = connections_.find(socket);
        if (found == connections_.end()) return;
        Connection& connection = found->second;
        // Held frames wait (in the socket or in `pending`) until Release.
        if (held_ && !NextFramePasses(socket, connection)) return;
        std::string& buffer = connection.pending;
        QByteArray more = socket->readAll();
        buffer.append(more.constData(), static_cast<size_t>(more.size()));
        if (buffer.size() < kChannelHeaderSize) return;
        uint32_t code = GetChannelU32(buffer.data());
        uint32_t size = GetChannelU32(buffer.data() + 4);
        // The announced size is checked before any payload is awaited. A header announcing 65537
        // bytes drops the connection instead of buffering it.
        if (size > kMaxChannelPayload) return Drop(socket);
        // A frame announcing 10 bytes waits until 18 bytes are buffered.
        if (buffer.size() < kChannelHeaderSize + size) return;
        std::string payload = buffer.substr(kChannelHeaderSize, size);
        buffer.erase(0, kChannelHeaderSize + size);

        // While the command is carried out the sender waits for its acknowledgement, not
        // the other way round. The handler may run a nested event loop in which this
        // connection ends.
        QPointer<QTimer> idle = connection.idle;
        idle->stop();
        bool wellFormed = handler_(code, payload);
        // The handler may have ended this connection, so the socket is touched only if it still
        // exists and is connected.
        if (!guard || socket->state() != QLocalSocket::ConnectedState) return;
        if (!wellFormed) return Drop(socket);
        // After the ack the loop continues, so frames that are already buffered are handled
        // without waiting for another readyRead.
        socket->write(&kChannelAck, 1);
        socket->flush();
        if (idle) idle->start();
    }
}

}  // namespace kit

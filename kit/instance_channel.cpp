#include "kit/instance_channel.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kit {

namespace {

constexpr char kAck = 0x06;
constexpr size_t kHeaderSize = 8;

bool FitsSocketAddress(const std::string& path) {
    return !path.empty() && path.size() < sizeof(sockaddr_un{}.sun_path);
}

std::string PrivateFallbackFolder() {
    std::string folder = "/tmp/quorvel-" + std::to_string(::geteuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    // Someone else may have created it first to intercept the channel: use it only when it
    // is a real folder of ours that nobody else can enter.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0)
        return {};
    return folder;
}

bool PeerIsSameUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof(cred);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == ::geteuid();
}

// A connected descriptor for `path`, or -1 (errno tells why).
int ConnectTo(const std::string& path) {
    if (!FitsSocketAddress(path)) return -1;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

bool SendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void PutU32(char* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint32_t GetU32(const char* in) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    return v;
}

}  // namespace

std::string InstanceChannelPath(const std::string& name) {
    std::string folder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (runtime && runtime[0] == '/' && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode))
        folder = runtime;
    else
        folder = PrivateFallbackFolder();
    if (folder.empty()) return {};
    if (folder.back() != '/') folder += '/';
    std::string path = folder + name;
    return FitsSocketAddress(path) ? path : std::string();
}

// ---- sender ---------------------------------------------------------------------------

bool InstanceSender::Connect(const std::string& name) {
    Close();
    int fd = ConnectTo(InstanceChannelPath(name));
    if (fd < 0) return false;
    if (!PeerIsSameUser(fd)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

bool InstanceSender::Send(uint32_t code, const void* payload, uint32_t size) {
    if (fd_ < 0) return false;
    char header[kHeaderSize];
    PutU32(header, code);
    PutU32(header + 4, size);
    if (!SendAll(fd_, header, sizeof(header)) ||
        (size > 0 && !SendAll(fd_, static_cast<const char*>(payload), size))) {
        Close();
        return false;
    }
    char ack = 0;
    ssize_t n;
    do {
        n = ::recv(fd_, &ack, 1, 0);
    } while (n < 0 && errno == EINTR);
    if (n != 1 || ack != kAck) {
        Close();
        return false;
    }
    return true;
}

void InstanceSender::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// ---- receiver -------------------------------------------------------------------------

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

bool InstanceReceiver::Listen(const std::string& name) {
    if (IsListening()) return true;
    std::string path = InstanceChannelPath(name);
    if (path.empty()) return false;

    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        // Never remove something that is not a socket; a socket nobody answers on was left
        // by an instance that ended without cleaning up.
        if (!S_ISSOCK(st.st_mode)) return false;
        int fd = ConnectTo(path);
        if (fd >= 0) {
            ::close(fd);
            return false;
        }
        if (errno != ECONNREFUSED && errno != ENOENT) return false;
        ::unlink(path.c_str());
    }

    server_ = new QLocalServer(this);
    connect(server_, &QLocalServer::newConnection, this, &InstanceReceiver::OnNewConnection);
    if (!server_->listen(QString::fromUtf8(path.c_str()))) {
        delete server_;
        server_ = nullptr;
        return false;
    }
    path_ = path;
    return true;
}

void InstanceReceiver::OnNewConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!PeerIsSameUser(static_cast<int>(socket->socketDescriptor()))) {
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
    std::string header = connection.pending.substr(0, kHeaderSize);
    if (header.size() < kHeaderSize) {
        QByteArray more = socket->peek(static_cast<qint64>(kHeaderSize - header.size()));
        header.append(more.constData(), static_cast<size_t>(more.size()));
    }
    return header.size() == kHeaderSize && GetU32(header.data()) == *passWhileHeld_;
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
        if (buffer.size() < kHeaderSize) return;
        uint32_t code = GetU32(buffer.data());
        uint32_t size = GetU32(buffer.data() + 4);
        if (size > kMaxChannelPayload) return Drop(socket);
        if (buffer.size() < kHeaderSize + size) return;
        std::string payload = buffer.substr(kHeaderSize, size);
        buffer.erase(0, kHeaderSize + size);

        // While the command is carried out the sender waits for its acknowledgement, not
        // the other way round. The handler may run a nested event loop in which this
        // connection ends.
        QPointer<QTimer> idle = connection.idle;
        idle->stop();
        bool wellFormed = handler_(code, payload);
        if (!guard || socket->state() != QLocalSocket::ConnectedState) return;
        if (!wellFormed) return Drop(socket);
        socket->write(&kAck, 1);
        socket->flush();
        if (idle) idle->start();
    }
}

}  // namespace kit

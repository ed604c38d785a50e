/*
 * Relays every PostgreSQL session opened on a Unix socket in its own temporary folder to the real
 * server's socket, on one background thread that polls all sockets at once. The constructor binds
 * the listener under the file name the server uses, so target() only swaps the host folder. The
 * destructor writes a byte to the wake pipe, which ends the poll loop before the thread is joined
 * and the descriptors closed. Client bytes pass through as read. Server bytes are gathered into
 * whole protocol messages, so that once cutAfterNextCommit() has armed the relay, the COMMIT
 * completion can be dropped, the link closed and one cut counted.
 */
#include "support/PgRelay.h"

#include <QFile>

#include <algorithm>
#include <fcntl.h>

#include <cstring>
#include <memory>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace korivano::test {

namespace {

sockaddr_un socketAddress(const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // sun_path was zero-filled by the initializer, so a name shorter than the array stays
    // terminated; a name that fills it throws rather than being truncated.
    if (static_cast<size_t>(name.size()) >= sizeof(address.sun_path))
        throw std::runtime_error("socket path too long: " + name.toStdString());
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    return address;
}

// Loops because send may take only part of the buffer. MSG_NOSIGNAL makes a closed peer return an
// error instead of raising SIGPIPE. Returns false on an error or a zero-byte send, which callers
// treat as the link being gone.
bool sendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// One session: the client's socket, the server's, and what the server sent
// that does not yet make a whole message.
struct Link {
    int client = -1;
    int server = -1;
    std::string fromServer;
    // Closing both sockets here means that dropping a Link ends its session on both sides.
    ~Link() {
        ::close(client);
        ::close(server);
    }
};

} // namespace

PgRelay::PgRelay(const PgTarget& server)
    : m_server(server) {
    if (!m_dir.isValid() || ::pipe2(m_wake, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot prepare the relay");
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Named .s.PGSQL.<port> like the server's own socket, so a client given the relay folder as
    // its host and the same port finds it.
    const sockaddr_un address = socketAddress(m_dir.filePath(QStringLiteral(".s.PGSQL.%1").arg(server.port)));
    if (m_listener < 0 ||
        ::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 16) != 0)
        throw std::runtime_error("cannot listen on the relay's socket");
    // The thread starts last, after every step that can throw, so a failed constructor never
    // leaves a thread running.
    m_thread = std::thread([this] { run(); });
}

PgRelay::~PgRelay() {
    const char stop = 0;
    // Any readable event on the wake pipe makes run() return; the byte's value is never read.
    [[maybe_unused]] const ssize_t written = ::write(m_wake[1], &stop, 1);
    m_thread.join();
    ::close(m_listener);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

PgTarget PgRelay::target() const {
    PgTarget target = m_server;
    target.host = m_dir.path();
    return target;
}

void PgRelay::run() {
    const sockaddr_un serverAddress =
        socketAddress(m_server.host + QStringLiteral("/.s.PGSQL.%1").arg(m_server.port));
    std::vector<std::unique_ptr<Link>> links;
    for (;;) {
        // Rebuilt each round. Index 0 is the wake pipe and 1 the listener; link i takes two slots,
        // its client at 2+2i and its server at 3+2i.
        std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
        for (const auto& link : links) {
            fds.push_back({link->client, POLLIN, 0});
            fds.push_back({link->server, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds[0].revents)
            return;
        // A session is kept only when both sockets exist and the server connection succeeds.
        // Otherwise the Link is dropped, its destructor closes what was opened, and the client
        // sees its connection end.
        if (fds[1].revents & POLLIN) {
            auto link = std::make_unique<Link>();
            link->client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            link->server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (link->client >= 0 && link->server >= 0 &&
                ::connect(link->server, reinterpret_cast<const sockaddr*>(&serverAddress),
                          sizeof serverAddress) == 0)
                links.push_back(std::move(link));
        }
        std::vector<Link*> closed;
        // Links accepted in this round have no slots in fds yet; the size bound skips them until
        // the next poll.
        for (size_t i = 0; i < links.size() && 2 + 2 * i < fds.size(); ++i) {
            Link& link = *links[i];
            char buffer[65536];
            if (fds[2 + 2 * i].revents) {
                const ssize_t n = ::recv(link.client, buffer, sizeof buffer, 0);
                if (n <= 0 || !sendAll(link.server, buffer, static_cast<size_t>(n))) {
                    closed.push_back(&link);
                    continue;
                }
            }
            if (fds[3 + 2 * i].revents) {
                const ssize_t n = ::recv(link.server, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    closed.push_back(&link);
                    continue;
                }
                // The server's messages, each a type byte and a length that counts itself:
                // passed on whole, so that the answer to a COMMIT can be held back.
                link.fromServer.append(buffer, static_cast<size_t>(n));
                size_t done = 0;
                bool cut = false;
                bool gone = false;
                // Five bytes hold the type byte and the big-endian length. For example, the answer
                // "COMMIT" has length 4 + 7 = 11, so the whole message is 12 bytes and body holds
                // "COMMIT" with its zero.
                while (link.fromServer.size() - done >= 5) {
                    const auto* head = reinterpret_cast<const unsigned char*>(link.fromServer.data() + done);
                    const size_t length = (size_t(head[1]) << 24) | (size_t(head[2]) << 16) |
                                          (size_t(head[3]) << 8) | size_t(head[4]);
                    if (link.fromServer.size() - done < 1 + length)
                        break;
                    const std::string_view body(link.fromServer.data() + done + 5, length - 4);
                    // exchange(false) disarms in the same step, so only one COMMIT answer is
                    // withheld per arming. Messages behind it in the buffer are discarded with the
                    // link.
                    if (head[0] == 'C' && body.starts_with(std::string_view("COMMIT\0", 7)) &&
                        m_armed.exchange(false)) {
                        cut = true;
                        break;
                    }
                    if (!sendAll(link.client, link.fromServer.data() + done, 1 + length)) {
                        gone = true;
                        break;
                    }
                    done += 1 + length;
                }
                if (cut)
                    ++m_cuts;
                if (cut || gone) {
                    closed.push_back(&link);
                    continue;
                }
                // Messages already sent are removed; a partial message stays at the front for the
                // next recv to complete.
                link.fromServer.erase(0, done);
            }
        }
        // Links are freed only after the loop, because closed holds raw pointers into them;
        // erasing destroys each Link and closes its sockets.
        std::erase_if(links, [&](const std::unique_ptr<Link>& link) {
            return std::find(closed.begin(), closed.end(), link.get()) != closed.end();
        });
    }
}

} // namespace korivano::test

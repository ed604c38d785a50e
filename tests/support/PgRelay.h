#pragma once

#include "store/pg/PgConnection.h"

#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

namespace korivano::test {

// A relay between the store and a cluster's Unix socket, as a network link
// would be: every session opened on target() goes through it, on a thread of
// its own. Armed with cutAfterNextCommit(), it lets the next COMMIT reach the
// server and cuts the link when the server's answer comes back, before the
// client reads it: the group is stored, and the counter never hears so.
class PgRelay {
public:
    explicit PgRelay(const PgTarget& server);
    ~PgRelay();
    PgRelay(const PgRelay&) = delete;
    PgRelay& operator=(const PgRelay&) = delete;

    // server, reached through the relay.
    PgTarget target() const;
    void cutAfterNextCommit() { m_armed = true; }
    // How many links were cut so far.
    int cuts() const { return m_cuts; }

private:
    void run();

    PgTarget m_server;
    QTemporaryDir m_dir;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_armed{false};
    std::atomic<int> m_cuts{0};
    std::thread m_thread;
};

} // namespace korivano::test

#pragma once

#include "store/Sqlite.h"

#include <array>
#include <compare>
#include <cstdint>
#include <string>

namespace korivano {

// The identity of one write group, made on this counter before the group is
// sent: 128 random bits. A shared database keeps the identity of every group it
// committed, in the same transaction, under a unique key: a group it already
// holds can never be stored a second time, and after a commit whose answer was
// lost the counter can ask whether it went through.
class WriteId {
public:
    static WriteId make();
    // The UUID text form ("1b4e28ba-2fa1-4d2b-883f-0016d3cca427"), as the server stores it.
    std::string text() const;
    auto operator<=>(const WriteId&) const = default;

private:
    std::array<uint8_t, 16> m_bytes{};
};

// A commit sent to a shared database whose answer never came back (the link
// dropped meanwhile): the group may or may not be stored. Run again under the
// same identity, it is found out (AlreadyStored) or stored then.
class CommitInDoubt : public StoreError {
public:
    using StoreError::StoreError;
    bool isConnectionLost() const override { return true; }
};

// The group run again under an identity the database already holds: it was
// stored by the earlier attempt, and nothing was written this time.
class AlreadyStored : public StoreError {
public:
    using StoreError::StoreError;
};

} // namespace korivano

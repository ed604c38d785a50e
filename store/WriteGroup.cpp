#include "store/WriteGroup.h"

#include <QRandomGenerator>

namespace korivano {

WriteId WriteId::make() {
    WriteId id;
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(id.m_bytes.data()),
                                          id.m_bytes.size() / sizeof(quint32));
    // A version 4 (random) UUID, so that the server's uuid type and any tool read it as one.
    id.m_bytes[6] = static_cast<uint8_t>((id.m_bytes[6] & 0x0f) | 0x40);
    id.m_bytes[8] = static_cast<uint8_t>((id.m_bytes[8] & 0x3f) | 0x80);
    return id;
}

std::string WriteId::text() const {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (size_t i = 0; i < m_bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += '-';
        out += kHex[m_bytes[i] >> 4];
        out += kHex[m_bytes[i] & 0x0f];
    }
    return out;
}

} // namespace korivano

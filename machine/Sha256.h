#pragma once
// SHA-256 (FIPS 180-4), for the salted hashes of the service passwords.
#include <array>
#include <cstdint>
#include <string>

using Sha256Digest = std::array<uint8_t, 32>;

class CSha256 {
public:
    CSha256();
    void Update(const void* data, size_t length);
    Sha256Digest Final();

private:
    void Block(const uint8_t* block);
    uint32_t m_state[8];
    uint8_t m_buffer[64];
    size_t m_used = 0;
    uint64_t m_bits = 0;
};

Sha256Digest Sha256(const void* data, size_t length);
// Lower-case hexadecimal.
std::string DigestToHex(const Sha256Digest& digest);

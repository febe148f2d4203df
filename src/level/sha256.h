// SHA-256 of a block of bytes: the name a level's records go by, so that an
// edited level is a new level and an unchanged one keeps its records.
#ifndef ROLLAWAY_SHA256_H
#define ROLLAWAY_SHA256_H

#include <cstddef>
#include <string>

// The 32-byte digest of size bytes at data.
void sha256(const void* data, size_t size, unsigned char out[32]);
// The same digest as 64 lowercase hex digits.
std::string sha256Hex(const void* data, size_t size);
// A digest as 64 lowercase hex digits.
std::string digestHex(const unsigned char digest[32]);

#endif
